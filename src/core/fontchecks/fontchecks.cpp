// The table of font checks and the words of their findings.
#include "core/fontchecks/fontchecks.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "core/compile/compile.h"
#include "core/cursive/cursive.h"
#include "core/interp/interp.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::fontchecks {
namespace {

// The first `limit` names, space-separated, with " …" when there are more than `limit`.
std::string listed(const std::vector<std::string>& names, std::size_t limit) {
    std::string out;
    for (std::size_t i = 0; i < names.size() && i < limit; ++i) out += (i > 0 ? " " : "") + names[i];
    // The mark appears only when something was left out: names a, b and c with a limit of 2 give
    // "a b …", while exactly two names give "a b".
    if (names.size() > limit) out += " …";
    return out;
}

// `count` adds up contours while `glyphs` gets one name for each row of the report, so the two
// differ: rows of 2 and 1 contours give a count of 3 and two names. The message quotes both
// numbers.
std::optional<Finding> open_contours(const model::Font& font) {
    const auto report = compile::open_contour_glyphs(font.glyphs);
    if (report.empty()) return std::nullopt;
    Finding out;
    for (const auto& r : report) {
        out.count += r.count;
        out.glyphs.push_back(r.glyph);
    }
    return out;
}

// The place is left unnamed because the words are the same everywhere.
std::string open_contours_words(const Finding& f, Place, bool english) {
    if (english)
        return fmt::format("{} open contour(s) without ink in {} glyph(s) ({}): they will not be filled at export. "
                           "Close the contour (Edit › Close) or ink the layer.",
                           f.count, f.glyphs.size(), listed(f.glyphs, 8));
    return fmt::format("{} contour(s) ouvert(s) non encré(s) dans {} glyphe(s) ({}) : ils ne seront pas remplis à l'export. "
                       "Fermer le contour (Édition › Fermer) ou encrer le calque.",
                       f.count, f.glyphs.size(), listed(f.glyphs, 8));
}

std::optional<Finding> stale_anchors(const model::Font& font) {
    std::vector<std::string> names = cursive::stale_connection_anchors(font);
    if (names.empty()) return std::nullopt;
    Finding out;
    // The count must be taken before the next line moves `names` away. Here it equals the number
    // of glyphs, which is why the words quote only `count`.
    out.count = names.size();
    out.glyphs = std::move(names);
    return out;
}

std::string stale_anchors_words(const Finding& f, Place place, bool english) {
    // The test is for equality, not for a shared bit, so every place other than INSPECT alone gets
    // the window's words below.
    if (place == INSPECT) {
        // The report names the batch lines that mend them.
        if (english)
            return fmt::format("stale connection anchors on {} glyph(s) ({}): the curs feature will misplace the letters. "
                               "`--batch \"anchors refresh\"` recomputes them, `--batch \"anchors off\"` removes them "
                               "(unjoined letters).",
                               f.count, listed(f.glyphs, 12));
        return fmt::format("ancres de liaison périmées sur {} glyphe(s) ({}) : la feature curs placera mal les lettres. "
                           "`--batch \"anchors refresh\"` les recalcule, `--batch \"anchors off\"` les retire "
                           "(lettres détachées).",
                           f.count, listed(f.glyphs, 12));
    }
    // The window shows its buttons below the words.
    const bool one = f.count == 1;
    if (english)
        return fmt::format("{}\u00a0{} ({}): when compiled, each letter would be attached too far from (or too close to) "
                           "the previous one.",
                           f.count, one ? "glyph has stale connection anchors" : "glyphs have stale connection anchors",
                           listed(f.glyphs, 8));
    return fmt::format("{}\u00a0{} ({})\u00a0: à la compilation, chaque lettre serait accrochée trop loin (ou trop près) "
                       "de la précédente.",
                       f.count, one ? "glyphe a des ancres de liaison périmées" : "glyphes ont des ancres de liaison périmées",
                       listed(f.glyphs, 8));
}

std::optional<Finding> interpolation(const model::Font& font) {
    // With fewer than two masters there is nothing to interpolate between, so the check has no
    // finding.
    if (font.masters.size() < 2) return std::nullopt;
    auto issues = interp::glyph_issues(font);
    if (issues.empty()) return std::nullopt;
    Finding out;
    out.count = issues.size();
    for (auto& [name, why] : issues) out.glyphs.push_back(name);
    // Only the first glyph's reason is kept, as the example the report quotes. It is moved out
    // after the loop has copied the names, and `issues` is not read again.
    out.first_reason = std::move(issues.front().second);
    // The reason in English is worked out anew for that one glyph; if none comes back, the first
    // reason serves for both languages.
    if (const model::Glyph* g = font.glyph(out.glyphs.front()))
        out.first_reason_en = interp::glyph_issue_in(font, *g, false).value_or(out.first_reason);
    return out;
}

std::string interpolation_words(const Finding& f, Place place, bool english) {
    // Only the report names an example. `front()` needs at least one glyph, which `interpolation`
    // ensures by returning nothing when there are no issues; a finding built by hand must do the
    // same.
    if (place == INSPECT) {
        if (english)
            return fmt::format("{} glyph(s) not interpolable, for example {}: {}", f.count, f.glyphs.front(), f.first_reason_en);
        return fmt::format("{} glyphe(s) non interpolable(s), par ex. {} : {}", f.count, f.glyphs.front(), f.first_reason);
    }
    if (english)
        return fmt::format("{} glyph(s) not interpolable: the variable font and the instances cannot be generated until they "
                           "are fixed (\"Not interpolable\" filter in the Font view).",
                           f.count);
    return fmt::format("{} glyphe(s) non interpolable(s) : la fonte variable et les instances ne peuvent pas être générées "
                       "tant qu'ils ne sont pas corrigés (filtre « Non interpolables » de la vue Fonte).",
                       f.count);
}

// Components are counted in every layer, so one missing base used in two layers of a glyph counts
// 2, while the glyph is listed once.
std::optional<Finding> missing_bases(const model::Font& font) {
    Finding out;
    for (const model::Glyph& g : font.glyphs) {
        std::size_t count = 0;
        for (const auto& [id, layer] : g.layers)
            for (const model::Component& c : layer.components) count += font.glyph(c.base) ? 0 : 1;
        if (count == 0) continue;
        out.count += count;
        out.glyphs.push_back(g.name);
    }
    if (out.glyphs.empty()) return std::nullopt;
    return out;
}

std::string missing_bases_words(const Finding& f, Place, bool english) {
    if (english)
        return fmt::format("{} component(s) whose base glyph is not in the font, in {} glyph(s) ({}): they will draw nothing "
                           "at export. Add the base glyph or remove the component.",
                           f.count, f.glyphs.size(), listed(f.glyphs, 8));
    return fmt::format("{} composant(s) dont le glyphe de base n'est pas dans la fonte, dans {} glyphe(s) ({}) : ils ne "
                       "dessineront rien à l'export. Ajouter le glyphe de base ou retirer le composant.",
                       f.count, f.glyphs.size(), listed(f.glyphs, 8));
}

// The table: a new check is one entry here (README: "How to add a font check").
constexpr std::array CHECKS{
    Check{"interpolation", "glyphs whose layers do not interpolate between the masters", INSPECT | EXPORT_WINDOW | SCRIPTS,
          interpolation, interpolation_words},
    Check{"stale-anchors", "joined letters whose connection anchors sit off the drawn outline",
          INSPECT | EXPORT_WINDOW | SCRIPTS, stale_anchors, stale_anchors_words},
    Check{"open-contours", "open contours without ink, which the export cannot fill", INSPECT | EXPORT_WINDOW | SCRIPTS,
          open_contours, open_contours_words},
    Check{"missing-bases", "components whose base glyph is not in the font, which draw nothing at export",
          INSPECT | EXPORT_WINDOW | SCRIPTS, missing_bases, missing_bases_words},
};

}  // namespace

// The span looks into a constant table that lives as long as the program, so callers may keep it.
std::span<const Check> all() { return CHECKS; }

// Names are compared exactly, and an unknown one gives null, which the caller must test. The
// pointer leads into the table and is not to be freed.
const Check* find(std::string_view name) {
    auto it = std::find_if(CHECKS.begin(), CHECKS.end(), [&](const Check& c) { return c.name == name; });
    return it == CHECKS.end() ? nullptr : &*it;
}

// Findings come out in the order of the table, at most one for each check; an empty result means
// that no check meant for this place found anything.
std::vector<Finding> run(const model::Font& font, Place place) {
    std::vector<Finding> out;
    for (const Check& check : CHECKS) {
        // `places` is a set of bits: a check runs when it shares at least one with `place`.
        if (!(check.places & place)) continue;
        if (auto found = check.run(font)) {
            // The checks do not name themselves. The name is set here because `words` uses it to
            // find the check again, so a finding obtained by calling a check directly needs it set
            // by hand.
            found->check = check.name;
            out.push_back(std::move(*found));
        }
    }
    return out;
}

std::string words(const Finding& finding, Place place, bool english) {
    const Check* check = find(finding.check);
    // A finding whose check is not in the table is shown by its bare check name instead of
    // failing.
    return check ? check->words(finding, place, english) : std::string(finding.check);
}

}  // namespace quillery::fontchecks
