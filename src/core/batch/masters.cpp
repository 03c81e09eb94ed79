// The commands that derive masters from the current one and add glyph sets to the font.
#include <cstdint>
#include <vector>

#include "core/batch/internal.h"
#include "core/cursive/cursive.h"
#include "core/derive/derive.h"
#include "core/model/font.h"
#include "core/progress/progress.h"

namespace quillery::batch::detail {

namespace {

std::string join_ids(const std::vector<std::string>& ids) {
    std::string out;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i) out.append(", ");
        out.append(ids[i]);
    }
    return out;
}

// Shared ending of the weight, italic and width commands. A failure is worded here in the language
// of the line and kept as plain text, so asking the error for the other language later gives the
// same words. On success the id comes from the operation and the name is the one that was asked
// for.
Result master_made(const automate::MasterResult& made, std::string_view name, bool english) {
    if (!made) return std::unexpected(Error::worded(made.error().text(english)));
    return say(english, "master {} « {} » créé", "master {} \"{}\" created", *made, name);
}

// Returns an owned string, since `word` gives only a view and the name is used again for the
// message after the master is made.
std::string name_or(const Command& c, std::string_view fallback) {
    return std::string(c.words.size() > 1 ? c.word(1) : fallback);
}

}  // namespace

// The line reads name, wght, dx, dy, but dx and dy are tested before wght, so with several bad
// numbers the error names the first in that order. Nothing touches the font until all three have
// passed.
Result weight_command(Command& c) {
    const std::string name = name_or(c, "Bold");
    const auto dx = number_arg(c.words, 3, "weight dx", 30, -c.upm, c.upm);
    if (!dx) return std::unexpected(dx.error());
    const auto dy = number_arg(c.words, 4, "weight dy", 20, -c.upm, c.upm);
    if (!dy) return std::unexpected(dy.error());
    const bool exact = has_switch(c.words, "exact");
    const auto wght = number_arg(c.words, 2, "weight wght", 700, 1, 1000);
    if (!wght) return std::unexpected(wght.error());
    // The last field is the reverse of the switch: `exact` on the line passes false, its absence
    // true. The two flags before it are fixed and cannot be set from the line.
    const automate::EmboldenParams params{*dx, *dy, true, false, !exact};
    return master_made(automate::weight_master_p(c.font, c.master, name, *wght, params, c.state.backdrop_follows,
                                                                  progress::none()), name, c.english);
}

Result italic_command(Command& c) {
    const std::string name = name_or(c, "Italic");
    // The bounds themselves are refused: 59.9 passes, 60 does not. The label is translated because
    // the error message quotes it as given.
    const auto angle = number_arg_strict(c.words, 2, lang::tr(c.english, "italic degrés", "italic degrees"), 10, -60, 60);
    if (!angle) return std::unexpected(angle.error());
    return master_made(automate::italic_master_p(c.font, c.master, name, *angle, c.state.backdrop_follows,
                                                                  progress::none()), name, c.english);
}

Result width_command(Command& c) {
    const std::string name = name_or(c, "Condensed");
    // The line gives a percentage, the operation takes a factor: the default 80 becomes 0.8, and
    // the largest value, 1000, becomes 10.
    const auto pct = number_arg(c.words, 2, "width pct", 80, 1, 1000);
    if (!pct) return std::unexpected(pct.error());
    // Stems are kept unless the line says `nostems`, hence the negation.
    const bool keep_stems = !has_switch(c.words, "nostems");
    return master_made(
        automate::width_master_p(c.font, c.master, name, *pct / 100.0, keep_stems, c.state.backdrop_follows,
                                 progress::none()), name, c.english);
}

// The two open intervals meet at 1 without containing it, so light < 1 < bold holds for every pair
// that gets through, as with the defaults 0.6 and 1.6. The operation returns a list of ids, so its
// success and failure are worded here and not by `master_made`.
Result weightaxis_command(Command& c) {
    const auto light = number_arg_strict(c.words, 1, "weightaxis light", 0.6, 0, 1);
    if (!light) return std::unexpected(light.error());
    const auto bold = number_arg_strict(c.words, 2, "weightaxis bold", 1.6, 1, 10);
    if (!bold) return std::unexpected(bold.error());
    const auto made = automate::weight_axis_from_brush(c.font, c.master, true, true, *light, *bold,
                                                       c.state.backdrop_follows);
    if (!made) return std::unexpected(Error::worded(made.error().text(c.english)));
    return say(c.english, "axe wght : masters créés {}", "wght axis: masters created {}", join_ids(*made));
}

Result smallcaps_command(Command& c) {
    const auto pct = number_arg(c.words, 1, "smallcaps pct", 0, 0, 100);
    if (!pct) return std::unexpected(pct.error());
    const automate::ScaleParams params{*pct / 100.0, has_switch(c.words, "compensate")};
    const auto made = automate::small_caps_p(c.font, params, c.state.backdrop_follows, progress::none());
    // Set whatever the count, even 0, but only after the percentage was accepted.
    c.font.auto_features = true;
    return say(c.english, "{} petite(s) capitale(s)", "{} small cap(s)", made);
}

// Alone, the command makes all four kinds. With words after it, only the kinds named are made, and
// they add up: `smallforms sups frac` gives superiors, numerators and denominators. The order of
// the kinds is that of the code, not of the line.
Result smallforms_command(Command& c) {
    const bool every = c.words.size() < 2;
    std::vector<std::uint8_t> kinds;
    if (every || has_switch(c.words, "sups")) kinds.push_back(automate::Superior);
    if (every || has_switch(c.words, "subs")) kinds.push_back(automate::Inferior);
    if (every || has_switch(c.words, "frac")) {
        kinds.push_back(automate::Numerator);
        kinds.push_back(automate::Denominator);
    }
    // The factor and the flag are fixed here, where `smallcaps_command` reads both from the line.
    const automate::ScaleParams params{0.6, true};
    const auto made = automate::small_forms_p(c.font, kinds, params, c.state.backdrop_follows, progress::none());
    c.font.auto_features = true;
    return say(c.english, "{} glyphe(s) créé(s)", "{} glyph(s) created", made);
}

// Works on the font as a whole: neither the chosen master nor the selected targets are passed on.
// `forms_command` does the same.
Result tabular_command(Command& c) {
    const auto made = automate::tabular_figures_p(c.font, progress::none());
    c.font.auto_features = true;
    return say(c.english, "{} chiffre(s) tabulaire(s)", "{} tabular figure(s)", made);
}

Result forms_command(Command& c) {
    const auto made = cursive::add_forms(c.font, {"init", "fina"});
    c.font.auto_features = true;
    return say(c.english, "{} forme(s) créée(s)", "{} form(s) created", made);
}

}  // namespace quillery::batch::detail
