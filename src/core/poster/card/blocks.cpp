// The running-text blocks of the card back: sample paragraphs adapted to the font, cut into
// sentences, and for each text size the start that gives the evenest justified lines without
// repeating a sentence shown at a smaller size.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <unordered_map>

#include "core/poster/card/card.h"
#include "core/poster/card/pages.h"
#include "core/poster/card/unicode.h"

namespace quillery::poster::card {

namespace {

// ASCII is settled without the Unicode lookup, and nothing beyond U+1EBFF counts as lower case.
bool lower_case(char32_t c) {
    if (c < 0x80) return c >= 'a' && c <= 'z';
    return c <= 0x1EBFF && detail::is_lowercase(c);
}

// The first character that can begin a word: a letter or a figure.
std::optional<char32_t> word_start(std::string_view word) {
    // Leading quotes, brackets and dashes are passed over, so a word such as "(und" yields 'u'. A
    // word with no letter or figure yields nothing.
    for (char32_t c : detail::decode(word)) {
        const bool ascii = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (ascii || (c >= 0xAA && detail::is_alphabetic(c)) || (c >= 0xB2 && detail::is_numeric(c))) return c;
    }
    return std::nullopt;
}

// A comma or any other mark makes the answer false, and an empty word gives true.
bool all_letters(std::string_view word) {
    for (char32_t c : detail::decode(word)) {
        const bool ascii = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!ascii && !(c >= 0xAA && detail::is_alphabetic(c))) return false;
    }
    return true;
}

std::span<const std::string_view> paragraph_set(const CardContext& ctx) {
    bool german = true;
    // One missing letter is enough to give up German. A capital counts in place of its small
    // letter, so a font with capitals only can still qualify.
    for (std::string_view c : {"ä", "ö", "ü", "ß"})
        if (!ctx.coverage.has_all(c) && !ctx.coverage.has_all(detail::upper(c))) german = false;
    if (german) return detail::german_paragraphs();
    return ctx.info.english ? detail::english_paragraphs() : detail::french_paragraphs();
}

bool fixed_width(const CardContext& ctx) {
    const std::vector<double> w = char_widths(ctx, "abcdefghijklmnopqrstuvwxyz");
    if (w.size() < 2) return false;
    // Widths are compared with a tiny tolerance because they are computed in floating point. A
    // font covering fewer than two of the letters is not called fixed; for one that is,
    // text_blocks keeps the text flush left.
    return std::all_of(w.begin(), w.end(), [&](double v) { return std::abs(v - w.front()) < 0.000001; });
}

// Greedy lines of words with known widths, stopping once `wanted` lines are closed and another
// has begun (the callers need no more); `more` tells whether words were left over.
struct Breaker {
    // Held by reference, so the vector must outlive the Breaker.
    const std::vector<double>& widths;
    double space, measure;
    std::vector<BrokenLine> lines;
    bool more = false;

    // With widths 10, 10, 10, a space of 2 and a measure of 25, the first line closes at 22
    // because a third word would make 34. It is stored as {0, 2, 22}, `end` being one past its
    // last word. run(1) stops there with `more` set; a higher count goes on to store {2, 3, 10}.
    void run(std::size_t wanted) {
        const std::size_t n = widths.size();
        std::size_t start = 0;
        double current = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // The first word is taken without a test, and a word that opens a later line is not
            // tested either, so one wider than the measure stands on a line of its own instead of
            // stalling the loop.
            if (i == start) {
                current += widths[i];
            } else if (current + space + widths[i] > measure + 0.000001) {
                lines.push_back({start, i, current});
                if (lines.size() == wanted) {
                    more = true;
                    return;
                }
                start = i;
                current = widths[i];
            } else {
                current += space + widths[i];
            }
        }
        // The unfinished last line is stored too, but leaves `more` false: that is how a caller
        // tells words that just fill the wanted lines from words that go beyond them.
        if (start < n) lines.push_back({start, n, current});
    }
};

std::string joined(const std::vector<std::string>& words, std::size_t first, std::size_t end) {
    std::string out;
    for (std::size_t i = first; i < end; ++i) {
        if (i > first) out += ' ';
        out += words[i];
    }
    return out;
}

}  // namespace

std::vector<Sentence> sentences(const CardContext& ctx) {
    std::vector<Sentence> out;
    const auto set = paragraph_set(ctx);
    for (std::size_t p = 0; p < set.size(); ++p) {
        const std::vector<std::string> words = adapt_words(ctx.coverage, set[p]);
        Sentence current{{}, p};
        for (std::size_t i = 0; i < words.size(); ++i) {
            const std::string& w = words[i];
            current.words.push_back(w);
            if (w.empty() || !(w.back() == '.' || w.back() == '!' || w.back() == '?')) continue;
            if (i + 1 < words.size()) {
                const auto start = word_start(words[i + 1]);
                // A full stop before a small letter is taken as an abbreviation, so "etc. and"
                // stays in one sentence. A stop before a capital or a figure does end it.
                if (start && lower_case(*start)) continue;
            }
            out.push_back(std::move(current));
            // The moved-from sentence must be replaced before more words are added, and the new
            // one needs its paragraph number again.
            current = Sentence{{}, p};
        }
        // Words left without an end mark still form a sentence, so none runs across two
        // paragraphs.
        if (!current.words.empty()) out.push_back(std::move(current));
    }
    return out;
}

std::vector<std::pair<std::size_t, std::size_t>> start_points(const std::vector<Sentence>& sentences) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (std::size_t s = 0; s < sentences.size(); ++s) {
        const auto& words = sentences[s].words;
        for (std::size_t j = 0; j < words.size(); ++j) {
            if (j == 0) {
                out.emplace_back(s, j);
                continue;
            }
            const std::string& prev = words[j - 1];
            // After a colon or semicolon a block may begin only with a bare word: in "two things:
            // ink, paper" the word "ink," is refused for its comma. Points come out in reading
            // order, which decides ties in text_blocks.
            if (!prev.empty() && (prev.back() == ':' || prev.back() == ';') && all_letters(words[j])) out.emplace_back(s, j);
        }
    }
    return out;
}

std::vector<BrokenLine> break_words(const CardContext& ctx, const std::vector<std::string>& words, double size, double measure) {
    std::vector<double> widths;
    widths.reserve(words.size());
    for (const std::string& w : words) widths.push_back(text_width(ctx, Face::Font, w, size));
    Breaker b{widths, text_width(ctx, Face::Font, " ", size), measure, {}};
    // No count is reached in practice, so every line is kept, unlike in text_blocks, which stops
    // early.
    b.run(std::numeric_limits<std::size_t>::max());
    return std::move(b.lines);
}

namespace {

// The words of the sentences from word `j0` of sentence `s0` on, round the list once, with the
// sentence of each; a start inside a sentence takes a capital when the font has it.
void words_from(const CardContext& ctx, const std::vector<Sentence>& S, std::size_t s0, std::size_t j0, std::vector<std::string>& words,
                std::vector<std::size_t>& owner) {
    // At least 1, so the modulo below is defined even for an empty list. With four sentences and
    // s0 = 2 the order is 2, 3, 0, 1; the words before j0 are not added at the end.
    const std::size_t C = std::max<std::size_t>(S.size(), 1);
    for (std::size_t t = 0; t < C && t < S.size(); ++t) {
        const std::size_t si = (s0 + t) % C;
        for (std::size_t j = t == 0 ? j0 : 0; j < S[si].words.size(); ++j) {
            words.push_back(S[si].words[j]);
            owner.push_back(si);
        }
    }
    if (words.empty() || j0 == 0) return;
    const std::u32string first = detail::decode(words[0]);
    if (!first.empty()) {
        // The first character is taken as a code point, as it may be several bytes long. Its upper
        // case can be more than one character, hence has_all; if any is missing the word keeps its
        // small letter.
        const std::string cap = detail::upper(detail::encode(first.substr(0, 1)));
        if (ctx.coverage.has_all(cap)) words[0] = cap + detail::encode(first.substr(1));
    }
}

}  // namespace

// Sizes are handled in the order given, and each one's sentences count as used for those after it,
// so reordering them changes the texts.
std::vector<TextBlock> text_blocks(const CardContext& ctx, const std::vector<TextSize>& sizes, double measure) {
    const std::vector<Sentence> S = sentences(ctx);
    const auto starts = start_points(S);
    const bool fixed = fixed_width(ctx);
    std::vector<std::size_t> used;
    std::vector<TextBlock> out;
    for (const TextSize& ts : sizes) {
        const double z = ts.size;
        // 1.3 times the size, rounded to the half point: 7 pt gives 9.1 and so 9.
        const double leading = std::round(z * 1.3 * 2) / 2;
        // One line is set aside for the capitals that close the block, so six lines leave five of
        // running text. The floor of 1 keeps lines[k - 1] valid.
        const std::size_t k = std::max<std::size_t>(ts.lines > 0 ? ts.lines - 1 : 0, 1);
        const double z_mm = z * MM_PER_PT;
        const double space = text_width(ctx, Face::Font, " ", z);
        // Word widths at this size, measured once per distinct word.
        std::unordered_map<std::string, double> width_memo;
        auto width = [&](const std::string& w) {
            auto it = width_memo.find(w);
            if (it == width_memo.end()) it = width_memo.emplace(w, text_width(ctx, Face::Font, w, z)).first;
            return it->second;
        };

        bool kept = false;
        double best_score = 9;
        std::string best_text;
        std::vector<std::size_t> best_ids;
        for (const auto& [s0, j0] : starts) {
            std::vector<std::string> words;
            std::vector<std::size_t> owner;  // the sentence of each word
            words_from(ctx, S, s0, j0, words, owner);
            if (words.empty()) continue;
            std::vector<double> widths;
            widths.reserve(words.size());
            for (const std::string& w : words) widths.push_back(width(w));
            Breaker lines{widths, space, measure, {}};
            lines.run(k);
            if (!lines.more) continue;  // k lines or fewer
            const std::size_t e = lines.lines[k - 1].end;
            std::vector<std::string> capitals;
            for (std::size_t i = e; i < words.size(); ++i) {
                auto c = upper_covered(ctx.coverage, words[i]);
                // Stopping at the first word without covered capitals, rather than skipping it,
                // keeps the sentence intact. When the very first one fails, the block has no line
                // of capitals.
                if (!c) break;
                capitals.push_back(std::move(*c));
            }
            std::vector<double> cap_widths;
            for (const std::string& c : capitals) cap_widths.push_back(width(c));
            Breaker caps{cap_widths, space, measure, {}};
            caps.run(1);
            const BrokenLine* cap_line = caps.lines.empty() ? nullptr : &caps.lines[0];

            double stretch = 0;
            auto consider = [&](const BrokenLine& l) {
                const std::size_t m = l.end - l.first;
                // The space justification would add at each word gap: a line of 7 words, 57 wide
                // in a measure of 60, gets 3 / 6 = 0.5. Divided by the size in mm it becomes a
                // share of the em, comparable between sizes. A single word counts all the space
                // left.
                const double gap = m >= 2 ? (measure - l.width) / static_cast<double>(m - 1) : measure - l.width;
                stretch = std::max(stretch, gap / z_mm);
            };
            for (std::size_t i = 0; i < k; ++i) consider(lines.lines[i]);
            if (cap_line) consider(*cap_line);

            // cap_line counts from the start of `capitals`, which begins at word e, so adding e
            // turns its end into an index into `words`.
            const std::size_t q = std::min(e + (cap_line ? cap_line->end : 0), words.size());
            std::vector<std::size_t> ids;
            for (std::size_t i = 0; i < q; ++i)
                if (ids.empty() || ids.back() != owner[i]) ids.push_back(owner[i]);
            // While the stretch stays below 5 the penalties rank the candidates: with 0.3, a fresh
            // text from one paragraph scores 0.3, one across paragraphs 5.3, a repeated one 10.3,
            // and both together 15.3.
            double score = stretch;
            if (std::any_of(ids.begin(), ids.end(), [&](std::size_t id) { return std::find(used.begin(), used.end(), id) != used.end(); }))
                score += 10;
            if (!ids.empty() &&
                std::any_of(ids.begin(), ids.end(), [&](std::size_t id) { return S[id].paragraph != S[ids.front()].paragraph; }))
                score += 5;
            // `kept` lets the first candidate in even when its penalties put it above the initial
            // 9. Equal scores keep the earlier start.
            if (kept && !(score < best_score)) continue;
            kept = true;
            best_score = score;
            best_ids = std::move(ids);
            best_text = joined(words, 0, e);
            if (cap_line) best_text += "\n" + joined(capitals, cap_line->first, cap_line->end);
        }
        if (!kept) {
            best_score = 9;
            best_text.clear();
            best_ids.clear();
        }
        used.insert(used.end(), best_ids.begin(), best_ids.end());
        // Either penalty alone exceeds 0.75, so a repeated or mixed text is set flush left however
        // even its lines are.
        const Align align = best_score <= 0.75 && !fixed ? Align::JustifyAll : Align::Left;
        // Setting the variable is enough; its value is not read.
        if (std::getenv("QUILLERY_CARD_TRACE"))
            std::fprintf(stderr, "bloc %s pt : étirement %.2f cadratin, %s\n", shortest(z).c_str(), best_score,
                         align == Align::JustifyAll ? "JustifyAll" : "Left");
        TextBlock block;
        block.caption = number_text(ctx, z) + " pt   " + (ctx.info.english ? "leading" : "interligne") + " " +
                        number_text(ctx, leading) + " pt";
        block.text = std::move(best_text);
        block.size = z;
        block.leading = leading;
        // The nominal count, even if the text found has fewer lines, so the heights from
        // block_extent don't depend on which text was chosen.
        block.lines = ts.lines;
        block.align = align;
        out.push_back(std::move(block));
    }
    return out;
}

std::pair<double, double> block_extent(const CardContext& ctx, const TextBlock& block) {
    const double z_mm = block.size * MM_PER_PT;
    const double first = detail::cap_ratio(ctx.info) * z_mm + 1.8 * ctx.scale;
    const auto [asc, desc] = ctx.font.vertical_metrics();
    double depth = -desc * z_mm / std::max(ctx.font.units_per_em(), 1.0);
    // The descent is negative in font units, hence the sign change above. Depth is capped at a
    // quarter of the em: -300 in an em of 1000 gives 0.3 and is cut to 0.25. The NaN test is
    // needed because a comparison with NaN is false and would let it through.
    if (std::isnan(depth) || depth > z_mm / 4) depth = z_mm / 4;
    // The count becomes a double before 1 is taken off, so zero lines cannot wrap round to a huge
    // number.
    const double height = first + (static_cast<double>(block.lines) - 1) * block.leading * MM_PER_PT + depth;
    return {first, height};
}

}  // namespace quillery::poster::card
