// The specimen sheet composed as a list of items: the title, the facts line, the alphabets,
// the test sizes and the running paragraph, each block set with the compiled font and
// broken into lines at its spaces.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <unicode/unistr.h>
#include <unicode/locid.h>

#include "app/ui/preview/internal.h"
#include "app/ui/preview/preview.h"
#include "core/lang/lang.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::ui::preview {

// Lays out a page as positioned glyphs, labels and rules, without drawing anything. compose_sheet
// walks down the page with one running y: each set_block call shapes a text, breaks it into lines,
// appends its glyphs and leaves y below the last line, and the fixed steps between calls make the
// gaps. Whether script_samples finds a sample decides the title, the alphabets, the line spacing
// and the test texts. Since all positions hang on y, the order of the calls is the order on the
// page. Coordinates are relative to the page's top left corner.
std::string upper(std::string_view text) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    u.toUpper(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

// On entry y is the top of the block, on return the top of what follows. With `fit` the size may
// shrink so that the text stays on one line. A text that leaves no glyphs adds nothing and does
// not move y.
void set_block(const BlockContext& context, std::string_view text, std::vector<SheetItem>& items, float& y, bool fit,
               float size) {
    if (!context.compiled) return;
    std::vector<sfnt::ShapedGlyph> glyphs = context.compiled->shape_in(text, context.features, context.location);
    // Glyph 0 is the font's missing-glyph shape, so characters it cannot draw vanish instead of
    // showing as boxes.
    std::erase_if(glyphs, [](const sfnt::ShapedGlyph& g) { return g.glyph == 0; });
    if (glyphs.empty()) return;
    double natural = 0.0;
    for (const auto& g : glyphs) natural += g.x_advance + context.tracking;
    const float upm = context.upm > 0.f ? context.upm : 1000.f;
    // Shrinks but never enlarges: 10000 units at 1000 per em and size 112 need 1120, so a content
    // width of 400 brings the size down to 40. The floor of 12 keeps very long text readable, and
    // it then wraps.
    if (fit && natural > 0.0 && context.content_width < size * natural / upm) {
        size = std::max(static_cast<float>(context.content_width * upm / natural), 12.f);
    }
    bool rtl = false;
    // Clusters that fall from first to last mark a right-to-left run. It is turned into reading
    // order here, so that lines fill from the start of the text.
    if (glyphs.size() >= 2 && glyphs.back().cluster < glyphs.front().cluster) {
        std::reverse(glyphs.begin(), glyphs.end());
        rtl = true;
    }
    const float scale = size / upm;
    auto width_of = [&](const sfnt::ShapedGlyph& g) { return static_cast<float>(g.x_advance + context.tracking) * scale; };
    // The cluster is taken as a byte index into the text. Only a plain space allows a break; a
    // no-break space or a line feed does not.
    auto is_space = [&](const sfnt::ShapedGlyph& g) { return g.cluster < text.size() && text[g.cluster] == ' '; };

    struct Entry {
        sfnt::ShapedGlyph glyph;
        float width;
        bool space;
    };
    std::vector<std::vector<Entry>> lines(1);
    float line_width = 0.f;
    std::vector<Entry> word;
    float word_width = 0.f;
    auto place_word = [&] {
        if (word.empty()) return;
        // A word opens a new line only if the current one has something on it, so a word wider
        // than the content stays whole and overflows. With a content width of 400, a line at 380
        // and a word of 30 break.
        if (line_width > 0.f && context.content_width < line_width + word_width) {
            lines.emplace_back();
            line_width = 0.f;
        }
        lines.back().insert(lines.back().end(), word.begin(), word.end());
        line_width += word_width;
        word.clear();
        word_width = 0.f;
    };
    for (const auto& g : glyphs) {
        const float w = width_of(g);
        if (!is_space(g)) {
            word.push_back({g, w, false});
            word_width += w;
            continue;
        }
        place_word();
        // Runs after place_word, so it fails only where no word precedes the space, and leading
        // spaces are dropped.
        if (line_width > 0.f) {
            lines.back().push_back({g, w, true});
            line_width += w;
        }
    }
    // The last word has no space after it and would be lost without this call.
    place_word();

    for (std::vector<Entry>& line : lines) {
        float x = context.margin;
        // For right to left, spaces at the line's end are removed before measuring, or they would
        // push the text off the right edge. The line is then put back in visual order, and one
        // that is too wide starts at the margin.
        if (rtl) {
            while (!line.empty() && line.back().space) line.pop_back();
            float width = 0.f;
            for (const Entry& e : line) width += e.width;
            std::reverse(line.begin(), line.end());
            x = context.margin + std::max(context.content_width - width, 0.f);
        }
        const float baseline = y + context.ascent_factor * size;
        for (const Entry& e : line) {
            SheetItem item;
            item.kind = SheetItem::Kind::Glyph;
            item.glyph = e.glyph.glyph;
            item.x = x + static_cast<float>(e.glyph.x_offset) * scale;
            // Font offsets grow upward and page coordinates downward, hence the subtraction.
            item.y = baseline - static_cast<float>(e.glyph.y_offset) * scale;
            item.size = size;
            items.push_back(std::move(item));
            x += e.width;
        }
        y += context.line_factor * size;
    }
}

namespace {

// The view draws the rules with its own literal 60 at both ends, so the two must change together.
constexpr float sheet_margin = 60.f;
constexpr float test_sizes[6] = {64.f, 48.f, 38.f, 30.f, 24.f, 19.f};

SheetItem label_item(std::string text, float x, float y) {
    SheetItem item;
    item.kind = SheetItem::Kind::Text;
    item.text = upper(text);
    item.x = x;
    item.y = y;
    item.secondary = true;
    return item;
}

// A rule carries only its height; the view derives both ends from the page width.
SheetItem rule_item(float y) {
    SheetItem item;
    item.kind = SheetItem::Kind::Rule;
    item.y = y;
    return item;
}

std::string utf8_of(std::span<const char32_t> chars) {
    std::string out;
    for (char32_t c : chars) detail::append_utf8(out, c);
    return out;
}

// The first `count` words of a text, one space between them.
std::string first_words(const std::string& t, std::size_t count) {
    std::string title;
    std::size_t words = 0;
    std::size_t at = 0;
    // The index is skipped past white space before each word, so repeated spaces do not make empty
    // words. A shorter text is returned with all the words it has.
    while (at < t.size() && words < count) {
        while (at < t.size() && std::isspace(static_cast<unsigned char>(t[at]))) ++at;
        if (at >= t.size()) break;
        std::size_t end = at;
        while (end < t.size() && !std::isspace(static_cast<unsigned char>(t[end]))) ++end;
        if (!title.empty()) title += ' ';
        title += t.substr(at, end - at);
        at = end;
        ++words;
    }
    return title;
}

// The alphabet lines: the script's letters 24 a line (three lines at most) and the figures, or
// the Latin lines.
std::vector<std::string> alphabet_lines(const std::optional<ScriptSample>& sample) {
    std::vector<std::string> alphabet;
    if (sample) {
        // Letters past the 72nd are left out; 60 letters make lines of 24, 24 and 12.
        for (std::size_t i = 0; i < sample->letters.size() && alphabet.size() < 3; i += 24) {
            const std::size_t n = std::min<std::size_t>(24, sample->letters.size() - i);
            alphabet.push_back(utf8_of(std::span(sample->letters).subspan(i, n)));
        }
        alphabet.emplace_back(figures_line);
    } else {
        for (std::string_view line : latin_lines) alphabet.emplace_back(line);
    }
    return alphabet;
}

// The line with only the characters the font has a glyph for, and its spaces.
std::string drawn_only(const model::Font& font, const std::string& line) {
    // Spaces are kept whether or not the font has them, so the result can be spaces alone, which
    // compose_sheet tests for.
    std::string kept;
    for (char32_t ch : detail::decode(line)) {
        if (ch == ' ') kept += ' ';
        else if (font.glyph_for_char(ch)) detail::append_utf8(kept, ch);
    }
    return kept;
}

}  // namespace

Sheet compose_sheet(const SheetInput& input) {
    Sheet sheet;
    const float a = std::isfinite(input.available_width) ? input.available_width : 520.f;
    // The page stays between 520 and 1180 wide, which leaves 400 to 1060 between the margins.
    sheet.page_width = std::min(std::max(a, 520.f), 1180.f);
    const float m = sheet_margin;
    const float c = sheet.page_width - 2 * m;
    // Without a font or a build the sheet has its width but no items.
    if (!input.font || !input.compiled) return sheet;
    const model::Font& font = *input.font;
    const std::optional<ScriptSample> sample = script_samples(font);

    BlockContext block;
    block.compiled = input.compiled;
    block.features = input.features;
    block.location = input.location;
    block.tracking = input.tracking;
    block.upm = static_cast<float>(input.compiled->units_per_em());
    block.content_width = c;
    block.margin = m;
    block.ascent_factor = sample ? 1.0f : 0.82f;
    block.line_factor = sample ? 1.5f : 1.22f;

    auto& items = sheet.items;
    float y = 60.f;
    // Title.
    const std::string title = sample ? first_words(sample->text, 3) : font.info.family;
    set_block(block, title, items, y, true, 112.f);
    y += 6.f;
    // Facts.
    std::string master_name;
    for (const model::Master& master : font.masters) {
        // If no master has this id the name stays empty, and the facts line still shows its
        // separators.
        if (master.id == input.master_id) {
            master_name = master.name;
            break;
        }
    }
    items.push_back(label_item(fmt::format("{} · {} · {} {} · {}", font.info.family, master_name, font.glyphs.size(),
                                           lang::tr(input.english, "glyphes", "glyphs"),
                                           lang::tr(input.english, "spécimen composé par Quillery", "specimen set by Quillery")),
                               m, y));
    y += 22.f;
    items.push_back(rule_item(y));
    y += 28.f;
    // Alphabets.
    const std::vector<std::string> alphabet = alphabet_lines(sample);
    for (const std::string& line : alphabet) {
        const std::string kept = drawn_only(font, line);
        const bool any = kept.find_first_not_of(' ') != std::string::npos;
        // A line with nothing to draw is skipped whole, so it leaves no gap.
        if (!any) continue;
        set_block(block, kept, items, y, true, 42.f);
        y += 6.f;
    }
    y += 18.f;
    items.push_back(rule_item(y));
    y += 26.f;
    // Test sizes.
    auto size_text = [](float s) { return fmt::format("{:.0f}", s); };
    if (sample) {
        const std::string_view label = lang::tr(input.english, sample->french_label.data(), sample->english_label.data());
        for (float s : test_sizes) {
            items.push_back(label_item(fmt::format("{} · {}\u00a0px", label, size_text(s)), m, y + 8.f));
            y += 20.f;
            set_block(block, sample->text, items, y, false, s);
            y += 22.f;
        }
    } else {
        for (std::size_t i = 0; i < history().size(); ++i) {
            // The six sizes repeat over the history: row 5 is set at 19, row 6 at 64 again. A
            // script sample is instead set once at each size.
            const float s = test_sizes[i % 6];
            items.push_back(label_item(fmt::format("{} · {}\u00a0px", history_title(input.english, i), size_text(s)), m, y + 8.f));
            y += 20.f;
            set_block(block, history_text(input.english, i), items, y, false, s);
            y += 22.f;
        }
    }
    items.push_back(rule_item(y));
    y += 26.f;
    items.push_back(label_item(lang::tr(input.english, "Paragraphe courant · 15\u00a0px", "Running paragraph · 15\u00a0px"), m, y + 8.f));
    y += 20.f;
    std::string paragraph;
    if (sample) {
        for (int i = 0; i < 4; ++i) paragraph += (i ? " " : "") + sample->text;
    } else {
        for (std::size_t i = 0; i < history().size(); ++i) {
            if (i) paragraph += ' ';
            paragraph += history_text(input.english, i);
        }
    }
    set_block(block, paragraph, items, y, false, 15.f);
    // Adds the same 60 below the last block as above the title.
    sheet.page_height = y + 60.f;
    return sheet;
}

}  // namespace quillery::ui::preview
