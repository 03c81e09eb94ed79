// The metrics, kerning and component commands.
#include "core/align/align.h"
#include "core/batch/internal.h"
#include "core/edit/edit.h"

namespace quillery::batch::detail {

namespace {

Result kern_clean(Command& c) {
    auto threshold = number_arg(c.words, 1, lang::tr("kern-clean seuil", "kern-clean threshold"), 0, 0, c.upm);
    if (!threshold) return std::unexpected(threshold.error());
    const auto r = edit::cleanup_kerning(c.font, c.master, *threshold);
    return say("{} paire(s) retirée(s) ({} à zéro, {} sans glyphe, {} redondantes, {} sous le seuil)",
               "{} pair(s) removed ({} at zero, {} without glyph, {} redundant, {} below the threshold)",
               r.zero + r.missing + r.below_threshold + r.redundant, r.zero, r.missing, r.redundant,
               r.below_threshold);
}

Result components(Command& c) {
    const auto names = composite_target_names(c.font, c.state.targets);
    if (c.word(1) == "resolve") {
        const auto n = align::resolve_all(c.font);
        return say("{} calque(s) replacé(s)", "{} layer(s) repositioned", n);
    }
    if (c.word(1) == "align") {
        const bool on = c.word(2) != "off";
        const auto n = align::set_aligned(c.font, names, on);
        if (on)
            return say("{} composant(s) aligné(s) dans {} glyphe(s)", "{} component(s) aligned in {} glyph(s)", n,
                       names.size());
        return say("{} composant(s) désaligné(s) dans {} glyphe(s)", "{} component(s) unaligned in {} glyph(s)", n,
                   names.size());
    }
    return std::unexpected(say("components : align [off] ou resolve attendu, pas « {} »",
                               "components: align [off] or resolve expected, not \"{}\"", c.word(1)));
}

}  // namespace

std::optional<Result> metrics_command(Command& c) {
    const std::string& w = c.words[0];
    if (w == "kern-clean") return kern_clean(c);
    if (w == "metrics-update") {
        const auto n = edit::apply_metric_keys(c.font, c.master);
        return say("{} métrique(s) mise(s) à jour", "{} metric(s) updated", n);
    }
    if (w == "components") return components(c);
    return std::nullopt;
}

}  // namespace quillery::batch::detail
