// The metrics, kerning and component commands.
#include <cmath>
#include <vector>

#include "core/align/align.h"
#include "core/autokern/autokern.h"
#include "core/automate/automate.h"
#include "core/batch/internal.h"
#include "core/cursive/cursive.h"
#include "core/edit/edit.h"
#include "core/kern/kern.h"
#include "core/model/font.h"
#include "core/progress/progress.h"
#include "core/redraw/redraw.h"
#include "core/rules/rules.h"
#include "core/sideclass/sideclass.h"

namespace quillery::batch::detail {

namespace {

// Caps the edges in `zones_command` and the stems in `rules_command`. Both messages take their
// count from the full report: with 40 issues, 24 are written out and the count reads 40.
constexpr std::size_t LISTED = 24;

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out.append(separator);
        out.append(parts[i]);
    }
    return out;
}

}  // namespace

// The first number of the message is the sum of the four after it: 2 at zero, 1 without glyph, 3
// redundant and 4 below the threshold read as 10 removed. The arguments must stay in the order of
// the words in both formats.
Result kern_clean_command(Command& c) {
    auto threshold = number_arg(c.words, 1, lang::tr(c.english, "kern-clean seuil", "kern-clean threshold"), 0, 0, c.upm);
    if (!threshold) return std::unexpected(threshold.error());
    const auto r = edit::cleanup_kerning(c.font, c.master, *threshold);
    return say(c.english, "{} paire(s) retirée(s) ({} à zéro, {} sans glyphe, {} redondantes, {} sous le seuil)",
               "{} pair(s) removed ({} at zero, {} without glyph, {} redundant, {} below the threshold)",
               r.zero + r.missing + r.below_threshold + r.redundant, r.zero, r.missing, r.redundant,
               r.below_threshold);
}

// At most this many off-zone edges and off-rule stems are written out; the count says how many.
Result zones_command(Command& c) {
    // The default grows with the em: 5 units at 1000 per em, 10.24 at 2048. `upm` is a double, so
    // the division keeps the fraction.
    auto tolerance = number_arg(c.words, 1, lang::tr(c.english, "zones tolérance", "zones tolerance"), c.upm * 5 / 1000, 0, c.upm);
    if (!tolerance) return std::unexpected(tolerance.error());
    const auto report = redraw::check_zones(c.font, c.master, *tolerance);
    std::vector<std::string> zones;
    for (const auto& z : report.zones)
        zones.push_back(fmt::format("{} {}/{}", z.name, number_text(z.flat), number_text(z.round)));
    std::vector<std::string> edges;
    // The `+` in the format writes the sign of positive deltas too, so an edge above and one below
    // its zone cannot be confused: 3 gives "+3".
    for (std::size_t i = 0; i < report.issues.size() && i < LISTED; ++i)
        edges.push_back(fmt::format("{} {:+}", report.issues[i].glyph, report.issues[i].delta));
    return say(c.english, "zones (plat/rond) : {} ; {} bord(s) hors zone : {}", "zones (flat/round): {}; {} edge(s) off zone: {}",
               joined(zones, " · "), report.issues.size(), joined(edges, " "));
}

// Only reports: the stems are corrected by `rule_stems_command`, which has its own, wider default
// tolerance (12 units at 1000 per em against 4 here).
Result rules_command(Command& c) {
    auto tolerance = number_arg(c.words, 1, lang::tr(c.english, "rules tolérance", "rules tolerance"), c.upm * 4 / 1000, 0, c.upm);
    if (!tolerance) return std::unexpected(tolerance.error());
    const auto report = rules::check(c.font, c.master, *tolerance, 0.93);
    std::vector<std::string> stems;
    // Adding 0.0 after rounding turns a negative zero into a positive one: a delta of -0.3 rounds
    // to -0.0 and would otherwise be written "-0" where "+0" is meant.
    for (std::size_t i = 0; i < report.stems.size() && i < LISTED; ++i)
        stems.push_back(fmt::format("{} {:+}", report.stems[i].glyph, std::round(report.stems[i].delta) + 0.0));
    std::vector<std::string> shapes;
    // Unlike the stems, the shapes are all listed, without a cap. The agreement is a fraction
    // shown as a percentage with one decimal: 0.873 gives "87.3 %".
    for (const auto& s : report.shapes) shapes.push_back(fmt::format("{} {:.1f} %", s.glyph, s.agreement * 100.0));
    // The two reference stems are optional, and one that is absent is shown as a dash.
    return say(c.english, "fût des minuscules {}, des capitales {} ; {} fût(s) hors règle : {} ; panses et arches à revoir : {}",
               "lowercase stem {}, capital stem {}; {} stem(s) off rule: {}; bowls and arches to review: {}",
               optional_number_text(report.lower), optional_number_text(report.upper), report.stems.size(),
               joined(stems, " "), joined(shapes, " · "));
}

Result rule_stems_command(Command& c) {
    auto tolerance = number_arg(c.words, 1, lang::tr(c.english, "rule-stems tolérance", "rule-stems tolerance"),
                                c.upm * 12 / 1000, 0, c.upm);
    if (!tolerance) return std::unexpected(tolerance.error());
    // The tolerance is the only value taken from the line; the two flags and the two zeros are
    // fixed. The three counts returned fill the message in the order done, already right, skipped.
    const auto counts = rules::apply_stems(c.font, c.master, false, false, 0, 0, *tolerance);
    return say(c.english, "{} fût(s) ramené(s) à la règle, {} déjà justes, {} laissé(s)",
               "{} stem(s) brought to the rule, {} already right, {} left", counts.done, counts.ok, counts.skipped);
}

// `align` works on the selected glyphs that have a component in some layer, while `resolve`
// ignores the selection and goes through the whole font.
Result components_command(Command& c) {
    const auto names = composite_target_names(c.font, c.state.targets);
    if (c.word(1) == "resolve") {
        const auto n = align::resolve_all(c.font);
        return say(c.english, "{} calque(s) replacé(s)", "{} layer(s) repositioned", n);
    }
    if (c.word(1) == "align") {
        // Only the exact word `off` unaligns. A missing second word, or any other, aligns.
        const bool on = c.word(2) != "off";
        const auto n = align::set_aligned(c.font, names, on);
        if (on)
            return say(c.english, "{} composant(s) aligné(s) dans {} glyphe(s)", "{} component(s) aligned in {} glyph(s)", n,
                       names.size());
        return say(c.english, "{} composant(s) désaligné(s) dans {} glyphe(s)", "{} component(s) unaligned in {} glyph(s)", n,
                   names.size());
    }
    // Also reached when `components` stands alone: `word` then gives an empty text, which is what
    // the message quotes.
    return std::unexpected(refuse("components : align [off] ou resolve attendu, pas « {} »",
                               "components: align [off] or resolve expected, not \"{}\"", lang::quote(c.word(1))));
}

Result autokern_command(Command& c) {
    auto strength = number_arg(c.words, 1, lang::tr(c.english, "autokern force", "autokern strength"), 0.7, 0, 100);
    if (!strength) return std::unexpected(strength.error());
    // 70 and 0.7 mean the same: only values above 1 are percentages.
    const double share = *strength > 1 ? *strength / 100 : *strength;
    // The fields are filled by position. Only the share and the last two flags, `all` and
    // `replace`, come from the line, so inserting a field or changing the order would silently
    // shift the values.
    autokern::AutoKernParams params{15, share, 25, 12, 200, true, true, true,
                                    has_switch(c.words, "all"), has_switch(c.words, "replace")};
    const auto r = autokern::auto_kern_p(c.font, c.master, params, progress::none());
    return say(c.english, "{} paire(s) mesurée(s), {} écrite(s), {} laissée(s), {} effacée(s)",
               "{} pair(s) measured, {} written, {} kept, {} cleared", r.measured, r.written, r.kept, r.cleared);
}

// Both numbers are checked before the selection is looked at, so a bad number is refused even when
// no glyph would be spaced.
Result autospace_command(Command& c) {
    auto space = number_arg(c.words, 1, lang::tr(c.english, "autospace blanc", "autospace space"), 60, 0, c.upm);
    if (!space) return std::unexpected(space.error());
    auto depth = number_arg(c.words, 2, lang::tr(c.english, "autospace profondeur", "autospace depth"), 15, 0, 100);
    if (!depth) return std::unexpected(depth.error());
    std::vector<std::size_t> glyphs;
    // Without a selection the list stays empty, which the operation takes as every letter. With
    // one, the names that exist become indices, in the order they were selected and with
    // duplicates kept. The two cases must therefore be told apart here, before the call.
    if (c.state.targets) {
        glyphs = target_indices(c.font, c.state.targets);
        // A selection that names no glyph of the font spaces nothing: the operation would read
        // the empty list as "every letter".
        if (glyphs.empty()) return say(c.english, "{} glyphe(s) espacé(s)", "{} glyph(s) spaced", 0);
    }
    const auto n = automate::auto_space_p(c.font, c.master, glyphs, automate::SpacingParams{*space, *depth},
                                          c.state.backdrop_follows, progress::none());
    return say(c.english, "{} glyphe(s) espacé(s)", "{} glyph(s) spaced", n);
}

// Both forms take their threshold from the word after the subcommand, but on different scales:
// `compress` reads font units from 0 to the em, 5 by default, and `propose` a value from 0 to 1,
// 0.1 by default. `kerngroups propose 5` is thus refused as out of range.
Result kerngroups_command(Command& c) {
    if (c.word(1) == "compress") {
        auto threshold = number_arg(c.words, 2, lang::tr(c.english, "kerngroups compress seuil", "kerngroups compress threshold"),
                                    5, 0, c.upm);
        if (!threshold) return std::unexpected(threshold.error());
        const auto r = kern::compress_kerning(c.font, c.master, *threshold);
        return say(c.english, "{} paire(s) → {} paire(s) de groupes + {} exception(s), {} retirée(s), {} après",
                   "{} pair(s) → {} group pair(s) + {} exception(s), {} removed, {} after", r.before, r.classes,
                   r.exceptions, r.removed, r.after);
    }
    if (c.word(1) == "propose") {
        auto threshold = number_arg(c.words, 2, lang::tr(c.english, "kerngroups propose seuil", "kerngroups propose threshold"),
                                    0.1, 0, 1);
        if (!threshold) return std::unexpected(threshold.error());
        const auto groups = kern::propose_groups_p(c.font, c.master, *threshold, progress::none());
        // Despite its name, `propose` also assigns: the groups found are applied to the font at
        // once. The message gives the number of groups from the proposal and the number of glyphs
        // from this call.
        const auto assigned = kern::apply_groups(c.font, groups);
        return say(c.english, "{} groupe(s) proposé(s), {} glyphe(s) rangé(s)", "{} group(s) proposed, {} glyph(s) assigned",
                   groups.size(), assigned);
    }
    // Reached when the subcommand is missing or unknown. The text is the usage itself and quotes
    // nothing from the line.
    return std::unexpected(refuse("kerngroups propose [seuil]|compress [seuil]", "kerngroups propose [threshold]|compress [threshold]"));
}

Result space_classes_command(Command& c) {
    const auto r = sideclass::space_classes(c.font, c.master, {}, {});
    std::vector<std::string> parts;
    for (const auto& [name, value] : r.lines) parts.push_back(fmt::format("{} {}", name, number_text(value)));
    // From here to the end of the function this string hides the helper function `joined`, so a
    // call to the helper would not compile. The loop below builds the same kind of list, with the
    // same middle dot between the parts.
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) joined += " \u00b7 ";
        joined += parts[i];
    }
    return say(c.english, "{} glyphe(s) espacé(s) : {}", "{} glyph(s) spaced: {}", r.spaced, joined);
}

// The words `refresh` and `off` must be tested before the height is read, since `number_arg` would
// refuse them or replace them by its default. Both act on the whole font, while setting a height
// works in the current master.
Result anchors_command(Command& c) {
    if (c.word(1) == "refresh") {
        const auto n = cursive::refresh_connection_anchors(c.font);
        return say(c.english, "{} glyphe(s) dont les ancres de liaison ont changé", "{} glyph(s) whose connection anchors changed",
                   n);
    }
    if (c.word(1) == "off") {
        const auto n = cursive::remove_connection_anchors(c.font);
        return say(c.english, "{} glyphe(s) sans ancres de liaison", "{} glyph(s) without connection anchors", n);
    }
    double height = 0;
    // The height is worked out from the master only when nothing follows the command. A height
    // given on the line may be negative, down to minus the em, and 0 is a real height, not a
    // request for the computed one.
    if (c.words.size() < 2) {
        height = cursive::connect_height(c.font, c.master);
    } else {
        auto h = number_arg(c.words, 1, lang::tr(c.english, "anchors hauteur", "anchors height"), 0, -c.upm, c.upm);
        if (!h) return std::unexpected(h.error());
        height = *h;
    }
    const auto n = cursive::connection_anchors(c.font, c.master, height);
    return say(c.english, "{} glyphe(s) avec ancres de liaison à {}", "{} glyph(s) with connection anchors at {}", n,
               shortest_text(height));
}

// Takes no argument and ignores the selection: the metric keys are applied in the current master,
// with backdrops following the layers or not as the caller has set.
Result metrics_update_command(Command& c) {
    const auto n = edit::apply_metric_keys(c.font, c.master, c.state.backdrop_follows);
    return say(c.english, "{} métrique(s) mise(s) à jour", "{} metric(s) updated", n);
}

}  // namespace quillery::batch::detail
