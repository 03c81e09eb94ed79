// The feature code that makes the recorded fixes take effect, and its place in the font's text.
#include <algorithm>
#include <map>

#include "core/collide/collide.h"
#include "core/model/font.h"

namespace quillery::collide {

namespace {

// Counts the parts joined by underscores: "f" gives 1 and "f_f" gives 2.
std::size_t pieces(std::string_view name) { return static_cast<std::size_t>(std::ranges::count(name, '_')) + 1; }

bool exists(const model::Font& font, std::string_view name) { return font.glyph_index(name).has_value(); }

// Used both for the languagesystem lines and for the language blocks of "liga", so the two stay in
// step.
constexpr std::string_view TURKIC[] = {"TRK", "AZE", "CRT", "KAZ", "TAT"};

}  // namespace

bool involves_i(std::string_view name) {
    // Whole pieces are compared, not letters: "f_i" and "f_i.sc" match, "fi" does not. After the
    // last piece `start` becomes size + 1, which ends the loop.
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('_', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view piece = name.substr(start, end - start);
        if (piece == "i" || piece.starts_with("i.")) return true;
        start = end + 1;
    }
    return false;
}

std::string user_features(const model::Font& font) {
    const std::string& text = font.features;
    // The older marker pair takes precedence when its opening line is present; one block at most
    // is cut.
    const bool old = text.find(OLD_BLOCK_BEGIN) != std::string::npos;
    const std::string_view begin = old ? OLD_BLOCK_BEGIN : BLOCK_BEGIN, end = old ? OLD_BLOCK_END : BLOCK_END;
    const std::size_t b = text.find(begin), e = text.find(end);
    // With a marker missing, or the closing one ahead of the opening one, the text comes back
    // whole rather than cut at a guess.
    if (b == std::string::npos || e == std::string::npos || e < b) return text;
    std::size_t after = e + end.size();
    std::size_t start = b;
    // One line feed goes with the block, so "A\n", block, "\nB" becomes "A\nB" with no blank line
    // left behind.
    if (after < text.size() && text[after] == '\n') ++after;
    else if (after == text.size() && b > 0 && text[b - 1] == '\n') --start;  // the block closes a code without a last line feed
    return text.substr(0, start) + text.substr(after);
}

std::string feature_code(const model::Font& font) {
    std::vector<const Fix*> ligatures;
    std::map<std::string, std::vector<std::string>, std::less<>> alternates;
    for (const Fix& f : font.fixes) {
        // A rule naming a glyph the font lacks would keep the feature code from compiling, so a
        // fix is left out until both its glyphs and the glyph it produces exist.
        if (!exists(font, f.first) || !exists(font, f.second) || !exists(font, fix_glyph_name(f))) continue;
        if (f.kind == FixKind::Ligature) ligatures.push_back(&f);
        else alternates[f.first].push_back(f.second);
    }
    if (ligatures.empty() && alternates.empty()) return {};

    std::vector<std::string> lines;
    const std::string user = user_features(font);
    std::vector<std::string> systems = {"DFLT dflt", "latn dflt"};
    const bool turkic = std::ranges::any_of(ligatures, [](const Fix* f) { return involves_i(f->first) || involves_i(f->second); });
    if (turkic)
        for (auto lang : TURKIC) systems.push_back("latn " + std::string(lang));
    // The designer's own "languagesystem DFLT dflt;" must stay the first language system of the
    // text: the designer's declarations then govern alone. This block stands after the
    // designer's language systems, so it declares DFLT only when the designer declares none.
    const bool user_dflt = user.find("languagesystem DFLT dflt;") != std::string::npos;
    const bool user_systems = user.find("languagesystem") != std::string::npos;
    // The tests are plain text searches in the designer's code. With no languagesystem there, DFLT
    // and latn are both declared; with only "languagesystem latn dflt;", DFLT is skipped, latn is
    // already present and just the TURKIC lines can be added; with "languagesystem DFLT dflt;",
    // nothing is added.
    for (const auto& s : systems) {
        std::string line = "languagesystem " + s + ";";
        if (s == "DFLT dflt" && user_systems) continue;
        if (!user_dflt && user.find(line) == std::string::npos) lines.push_back(std::move(line));
    }

    if (!ligatures.empty()) {
        // Pairs with more pieces come first: "f_f" with "i" counts 3 and precedes "f" with "f",
        // which counts 2. Ties go by name, so the text does not depend on the order in which fixes
        // were recorded.
        std::ranges::stable_sort(ligatures, [](const Fix* a, const Fix* b) {
            const std::size_t na = pieces(a->first) + pieces(a->second), nb = pieces(b->first) + pieces(b->second);
            if (na != nb) return na > nb;
            if (a->first != b->first) return a->first < b->first;
            return a->second < b->second;
        });
        auto rule = [](const Fix* f) { return "        sub " + f->first + " " + f->second + " by " + fix_glyph_name(*f) + ";"; };
        lines.insert(lines.end(), {"", "feature liga {", "    lookup liga_collisions {"});
        for (const Fix* f : ligatures) lines.push_back(rule(f));
        lines.push_back("    } liga_collisions;");
        if (turkic) {
            lines.push_back("    # i et ı sont deux lettres dans ces langues : pas de ligature avec i");
            std::vector<const Fix*> dotless;
            for (const Fix* f : ligatures)
                if (!involves_i(f->first) && !involves_i(f->second)) dotless.push_back(f);
            // This lookup repeats the rules without i under its own name. It is defined ahead of
            // the script statement because the language blocks below refer to it.
            if (!dotless.empty()) {
                lines.push_back("    lookup liga_collisions_dotless {");
                for (const Fix* f : dotless) lines.push_back(rule(f));
                lines.push_back("    } liga_collisions_dotless;");
            }
            lines.push_back("    script latn;");
            for (auto lang : TURKIC) {
                // exclude_dflt drops the default rules for the language, so ligatures without i
                // have to be called back by name. With fixes f + i and f + t, these languages keep
                // only f + t.
                lines.push_back("    language " + std::string(lang) + " exclude_dflt;");
                if (!dotless.empty()) lines.push_back("    lookup liga_collisions_dotless;");
            }
        }
        lines.push_back("} liga;");
    }

    if (!alternates.empty()) {
        lines.insert(lines.end(), {"", "feature calt {"});
        // One rule is written per first glyph. The quote marks the glyph to replace and the
        // bracketed class is only the context after it: f before b or h gives "sub f' [b h] by
        // f.short;".
        for (const auto& [first, seconds] : alternates) {
            std::string joined;
            for (const auto& s : seconds) joined += (joined.empty() ? "" : " ") + s;
            lines.push_back("    sub " + first + "' [" + joined + "] by " + first + ".short;");
        }
        lines.push_back("} calt;");
    }

    std::string out;
    // Line feeds go between lines only, so the text has none at its end. When no languagesystem
    // line was added, the first entry is the empty one before a feature, and the text opens with a
    // line feed.
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

}  // namespace quillery::collide
