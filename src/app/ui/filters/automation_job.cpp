// The automation job: one automation of the window on a copy of the font, its outcome
// written in the request's language.
#include <fmt/format.h>

#include "app/lang/lang.h"
#include "app/ui/filters/filters.h"
#include "core/autokern/autokern.h"
#include "core/automate/automate.h"
#include "core/batch/batch.h"
#include "core/derive/derive.h"
#include "core/model/glyph.h"
#include "core/progress/progress.h"

namespace quillery::ui::filters {

namespace {


// Ends the success messages of the Weight, Italic and Width kinds, which add a master; the other
// kinds leave it out.
std::string_view note(bool english) {
    return lang::tr(english, "(le master courant reste affiché)", "(the current master stays displayed)");
}

// The parameters come English first, while lang::tr wants French first, so the call swaps them.
// With n = 3 and `english` set, the spacing texts give "3 glyph(s) spaced".
std::string counted(bool english, std::size_t n, std::string_view english_text, std::string_view french_text) {
    return fmt::format("{} {}", n, lang::tr(english, french_text, english_text));
}

// A master at another weight; an inked master keeps its skeletons and widens its brush.
void weight_master(model::Font& font, const AutomationRequest& request, progress::Progress& progress,
                   AutomationOutcome& out) {
    const bool english = request.english;
    const AutomationForm& f = request.form;
    // The count is taken before the new master is made and looks at the source master's layers
    // alone.
    std::size_t inked = 0;
    for (const auto& g : font.glyphs) {
        auto it = g.layers.find(request.master);
        // The end() test comes first, so a glyph without a layer for this master adds 0 and the
        // iterator is not dereferenced.
        inked += it != g.layers.end() && it->second.ink ? 1 : 0;
    }
    const automate::EmboldenParams params{f.dx, f.dy, f.keep_height, f.round_corners, f.keep_structure};
    auto id = automate::weight_master_p(font, request.master, f.name, f.wght, params, request.backdrop_follows, progress);
    // A failure ends here with the error's own text in the request's language; the caller still
    // hands the font back alongside the flag.
    if (!id) {
        out.failed = true;
        out.message = id.error().text(english);
        return;
    }
    // Looked up after the call that makes the master, so no pointer into the font has to survive
    // that call. A null result gives an empty quoted name.
    const model::Master* source = font.master(request.master);
    std::string message = fmt::format("Master {} {} wght {} ({} {}) {}", lang::in_quotes(english, f.name),
                                      lang::tr(english, "créé à", "created at"), batch::shortest_text(f.wght),
                                      lang::tr(english, "depuis", "from"),
                                      lang::in_quotes(english, source ? source->name : ""), note(english));
    if (inked > 0) {
        message += fmt::format(" · {} {}", inked,
                               lang::tr(english, "calque(s) encré(s) : pinceau élargi, squelette inchangé",
                                        "inked layer(s): brush widened, skeleton unchanged"));
    }
    // A warning is not a failure: `failed` stays false and the new master is delivered. The whole
    // message moves between a leading "!" and the warning text, as in "! Master … · Warning: …".
    if (auto warning = automate::weight_warning(font, *id)) {
        message = fmt::format("! {} · {} {}", message, lang::tr(english, "Attention\u00a0:", "Warning:"),
                              warning->text(english));
    }
    out.message = std::move(message);
}

// Automatic kerning of the master; the message counts the pairs.
std::string kern_font(model::Font& font, const AutomationRequest& request, progress::Progress& progress) {
    const AutomationForm& f = request.form;
    autokern::AutoKernParams params;
    // Depth, smallest gap and largest kern are fixed here; the other parameters come from the
    // form.
    params.depth = 15;
    // The form holds a percentage and the engine takes a ratio: 80 becomes 0.8.
    params.strength = f.strength_percent / 100.0;
    params.min_gap = 25;
    params.min_kern = f.min_kern;
    params.max_kern = 200;
    params.upper_upper = f.upper_upper;
    params.lower_lower = f.lower_lower;
    params.upper_lower = f.upper_lower;
    params.all_letters = f.all_letters;
    params.replace = f.replace;
    // Works on the font passed by reference; what comes back is the counts for the message. This
    // kind has no failure branch.
    const auto r = autokern::auto_kern_p(font, request.master, params, progress);
    return lang::tr(request.english,
                    fmt::format("{} paires mesurées · {} écrites · {} laissées", r.measured, r.written, r.kept),
                    fmt::format("{} pairs measured · {} written · {} kept", r.measured, r.written, r.kept));
}

}  // namespace

// Owns its font: the caller moves a copy in, the chosen case changes it in place, and it is moved
// out again at the end. Failures travel in `failed` and `message`, so a caller has to read the
// flag before using the font.
AutomationOutcome automation_thread(model::Font font, const AutomationRequest& request, progress::Progress& progress) {
    const bool english = request.english;
    const AutomationForm& f = request.form;
    AutomationOutcome out;
    auto fail = [&](std::string text) {
        out.failed = true;
        out.message = std::move(text);
    };
    switch (request.kind) {
    // The one case whose helper fills the outcome itself, because it can fail and also builds a
    // message with optional parts.
    case AutomationKind::Weight: weight_master(font, request, progress, out); break;
    case AutomationKind::Italic: {
        auto id = automate::italic_master_p(font, request.master, f.name, f.slant, request.backdrop_follows,
                                            progress);
        // Leaves the switch instead of returning, so a failure goes through the shared tail that
        // puts the font in the outcome.
        if (!id) {
            fail(id.error().text(english));
            break;
        }
        out.message = fmt::format("Master {} {} {}° {}", lang::in_quotes(english, f.name),
                                  lang::tr(english, "créé, pente", "created, slant"), batch::shortest_text(f.slant),
                                  note(english));
        break;
    }
    case AutomationKind::Width: {
        // The engine gets a factor and the message keeps the percentage: 80 is passed as 0.8 and
        // shown as "80%".
        auto id = automate::width_master_p(font, request.master, f.name, f.width_percent / 100.0, f.keep_stems,
                                           request.backdrop_follows, progress);
        if (!id) {
            fail(id.error().text(english));
            break;
        }
        // French puts a no-break space before the percent sign, English nothing, hence the
        // translated separator between number and sign.
        out.message = fmt::format("Master {} {} {}{}% {}", lang::in_quotes(english, f.name),
                                  lang::tr(english, "créé à", "created at"), batch::shortest_text(f.width_percent),
                                  lang::tr(english, "\u00a0", ""), note(english));
        break;
    }
    case AutomationKind::SmallCaps: {
        const auto n = automate::small_caps_p(font, {f.caps_height_percent / 100.0, f.compensate},
                                              request.backdrop_follows, progress);
        // Switched on whatever the count, even when no small cap was created.
        font.auto_features = true;
        out.message = counted(english, n, "small cap(s) created", "petite(s) capitale(s) créée(s)");
        break;
    }
    case AutomationKind::TabularFigures: {
        const auto n = automate::tabular_figures_p(font, progress);
        font.auto_features = true;
        out.message = counted(english, n, "tabular figure(s) created", "chiffre(s) tabulaire(s) créé(s)");
        break;
    }
    case AutomationKind::SmallForms: {
        // One checkbox can add two kinds: fractions need numerators and denominators. Superiors
        // and fractions ticked give three entries; with nothing ticked the empty list is still
        // passed on.
        std::vector<std::uint8_t> kinds;
        if (f.superiors) kinds.push_back(automate::Superior);
        if (f.inferiors) kinds.push_back(automate::Inferior);
        if (f.fractions) {
            kinds.push_back(automate::Numerator);
            kinds.push_back(automate::Denominator);
        }
        const auto n = automate::small_forms_p(font, kinds, {f.scale_percent / 100.0, f.compensate},
                                               request.backdrop_follows, progress);
        font.auto_features = true;
        out.message = counted(english, n, "glyph(s) created", "glyphe(s) créé(s)");
        break;
    }
    case AutomationKind::Spacing: {
        const automate::SpacingParams params{f.space, f.depth};
        // The values are stored in the font as well as used for this run. live_spacing in
        // automation_window.cpp does nothing on a font that has none stored.
        font.spacing = params;
        // apply fills `request.glyphs` in the Font view alone; from another view the list arrives
        // here empty.
        const auto n = automate::auto_space_p(font, request.master, request.glyphs, params, request.backdrop_follows,
                                              progress);
        out.message = counted(english, n, "glyph(s) spaced", "glyphe(s) espacé(s)");
        break;
    }
    case AutomationKind::Kerning: out.message = kern_font(font, request, progress); break;
    // No work: the font goes back unchanged with an empty message.
    case AutomationKind::Closed: break;
    }
    // Reached by success and failure alike. `font` is moved from after this line, so messages that
    // read it must be built earlier.
    out.font = std::move(font);
    return out;
}

}  // namespace quillery::ui::filters
