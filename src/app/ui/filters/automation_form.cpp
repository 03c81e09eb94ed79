// The automation window's form: titles, the presets of opening it, and the body with the
// fields of each kind, its help text and its two buttons.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/filters/filters.h"
#include "core/derive/derive.h"
#include "core/model/glyph.h"

namespace quillery::ui::filters {

namespace {

using common::Role;

// Draws the automation window and keeps its settings in an AutomationForm owned by the caller.
// open_presets prepares the form for a kind; then automation_window, called in each frame, wraps
// automation_body, which shows the fields of that kind, its help and the two buttons. The fields
// edit the form in place, but the font is only read here: Apply, Close and live spacing changes go
// back to the caller in the reply. Titles and help are found by the numeric value of the kind, so
// both tables must keep the enum's order.
struct Texts {
    const char* en;
    const char* fr;
    // The languages are stored English first, but lang::tr takes French first, hence the swapped
    // arguments.
    const char* operator()(bool english) const { return lang::tr(english, fr, en); }
};

// Indexed by the number of the AutomationKind. A new kind needs its title at the matching place,
// otherwise the titles after it move to the wrong kinds.
constexpr Texts TITLES[] = {
    {"Bolder or lighter master", "Master plus gras ou plus maigre"},
    {"Italic master", "Master italique"},
    {"Condensed or extended master", "Master condensé ou étendu"},
    {"Small caps", "Petites capitales"},
    {"Tabular figures", "Chiffres tabulaires"},
    {"Superiors, inferiors, fractions", "Exposants, indices, fractions"},
    {"Automatic spacing", "Espacement automatique"},
    {"Automatic kerning", "Crénage automatique"},
};

// Same index as TITLES, so the two tables must grow together.
constexpr Texts HELP[] = {
    {"The copied master gets every drawing offset; components follow their base. A starting point: joins and "
     "counters need rework.",
     "Le master copié reçoit chaque dessin décalé ; les composants suivent leur base. Un point de départ : les "
     "jonctions et les contreformes sont à reprendre."},
    {"Slant around the baseline, mid x-height stays put; ital axis 0 → 1 created if needed. Rounds and diagonals "
     "need manual correction (a true italic is not an oblique).",
     "Inclinaison autour de la ligne de base, la mi-hauteur d'x reste en place ; axe ital 0 → 1 créé au besoin. Les "
     "ronds et les diagonales demandent une correction à la main (une vraie italique n'est pas une oblique)."},
    {"Drawings, widths and kerning scaled; wdth axis created if needed.",
     "Dessins, chasses et crénage à l'échelle ; axe wdth créé au besoin."},
    {"Creates a.sc, b.sc… from each capital, in all masters; the smcp and c2sc features follow.",
     "Crée a.sc, b.sc… depuis chaque capitale, dans tous les masters ; les features smcp et c2sc suivent."},
    {"Creates zero.tf… nine.tf at the widest figure's width, drawings centred; the tnum feature follows.",
     "Crée zero.tf… nine.tf à la chasse du chiffre le plus large, dessins centrés ; la feature tnum suit."},
    {"From the figures, in all masters; the sups, subs, numr, dnom and frac features follow.",
     "Depuis les chiffres, dans tous les masters ; les features sups, subs, numr, dnom et frac suivent."},
    {"In the spirit of HT Letterspacer: over the x-height (lowercase) or cap height, the white between the "
     "sidebearing line and the drawing, counters included up to the given depth, averages the target. Targets the "
     "glyphs selected in the Font view, else every letter and figure of the current master. Kerning is untouched.",
     "Dans l'esprit de HT Letterspacer : sur la hauteur d'x (bas de casse) ou de capitales, le blanc entre la ligne "
     "d'approche et le dessin, creux compris jusqu'à la profondeur donnée, vaut en moyenne le blanc visé. Vise les "
     "glyphes sélectionnés dans la vue Fonte, sinon toutes les lettres et tous les chiffres du master courant. Le "
     "crénage n'est pas touché."},
    {"For each pair, measures the white that spacing does not see (an A before a V, a T before an o) and removes "
     "it; two stems or two curves get nothing, and touching glyphs are loosened. Writes group pairs when both "
     "letters have one. Run it after spacing, in the current master. A starting point to rework: on free fonts, a "
     "little over half of the hand-kerned pairs are found, with extra pairs.",
     "Pour chaque paire, mesure le blanc que l'espacement ne voit pas (un A devant un V, un T devant un o) et le "
     "retire ; deux fûts ou deux courbes ne reçoivent rien, et deux glyphes qui se touchent sont desserrés. Écrit "
     "des paires de groupes quand les deux lettres en ont. À lancer après l'espacement, dans le master courant. Un "
     "point de départ à retravailler : sur des polices libres, un peu plus de la moitié des paires crénées à la "
     "main sont retrouvées, avec des paires en trop."},
};

constexpr Texts NEW_NAME{"New master name", "Nom du nouveau master"};

// The kinds that create a new master. Both open_presets and automation_body use this test, so the
// kinds given a source and a name when opened are the ones that show those fields.
bool is_master_kind(AutomationKind k) {
    return k == AutomationKind::Weight || k == AutomationKind::Italic || k == AutomationKind::Width;
}

// A slider bounded to [lo, hi] that moves in `step`; the dim label above it.
bool slider(bool english, const theme::Palette& p, const Texts& label, double& value, double lo, double hi,
            double step, bool* active = nullptr, bool* activated = nullptr) {
    const char* text = label(english);
    // The label is drawn as its own line; the slider below gets the same text behind "##", which
    // hides it and leaves it as the identity. Two sliders with the same label in one window would
    // therefore clash.
    common::colored_label(p[theme::SecondaryText], text);
    ImGui::SetNextItemWidth(-1.f);
    // Steps under 1 need a decimal: with a step of 0.5, "%.0f" could not show 12.5.
    const char* format = step < 1.0 ? "%.1f" : "%.0f";
    const bool moved = ImGui::SliderScalar(fmt::format("##{}", text).c_str(), ImGuiDataType_Double, &value, &lo, &hi,
                                           format, ImGuiSliderFlags_AlwaysClamp);
    // Read straight after the slider, because these ImGui queries are about the last item.
    // `active` means held in this frame, `activated` means that the hold began in this frame.
    if (active) *active = ImGui::IsItemActive();
    if (activated) *activated = ImGui::IsItemActivated();
    common::record_last_item(Role::TextField, text, true, true, true);
    // ImGui moves the value freely, so it is brought to the nearest step: 12.3 with a step of 0.5
    // is 24.6 steps, rounded to 25, which gives 12.5. The clamp comes last because rounding could
    // pass a bound that is not a multiple of the step. A value the user has not moved is left as
    // it is.
    if (moved) value = std::clamp(std::round(value / step) * step, lo, hi);
    // True when ImGui reported a move, even if the rounding brought the value back to where it
    // was.
    return moved;
}

// The visible label is also the ImGui identity, so the labels within one kind must differ.
bool checkbox(bool english, const Texts& label, bool& value) {
    const char* text = label(english);
    const bool changed = ImGui::Checkbox(text, &value);
    common::record_last_item(Role::Toggle, text, true, false, true);
    return changed;
}


// Names the master the new one derives from and, when the font has several, lets the user pick
// another.
void source_lines(bool english, AutomationForm& form, const model::Font& font, const theme::Palette& p) {
    // The stored id may belong to a master that is no longer in the font, so it is checked in each
    // frame and replaced by the default source.
    if (!font.master(form.source)) form.source = automate::automation_source(font);
    const model::Master* source = font.master(form.source);
    // The lookup can still find nothing, in which case the name is left empty rather than read
    // through a null pointer.
    const std::string name = source ? source->name : std::string();
    common::colored_label(p[theme::Text], fmt::format("{} {}", lang::tr(english, "Dérivé de", "Derived from"),
                                                      lang::in_quotes(english, name)));
    // With fewer than two masters there is nothing to choose, so the list is left out.
    if (font.masters.size() < 2) return;
    common::colored_label(p[theme::SecondaryText], lang::tr(english, "Master source", "Source master"));
    ImGui::SetNextItemWidth(200.f);
    if (ImGui::BeginCombo("##automation-source", name.c_str())) {
        for (const auto& m : font.masters) {
            // The id after "##" is not shown but keeps two masters of the same name apart as ImGui
            // items.
            if (ImGui::Selectable(fmt::format("{}##{}", m.name, m.id).c_str(), m.id == form.source)) {
                form.source = m.id;
            }
        }
        ImGui::EndCombo();
    }
}

}  // namespace

std::string_view automation_title(bool english, AutomationKind kind) {
    const auto i = static_cast<std::size_t>(kind);
    // A kind beyond the table, one without a title, gives an empty text instead of a read past the
    // end.
    return i < std::size(TITLES) ? TITLES[i](english) : std::string_view();
}

// Turns a word into a kind. The match is exact, capitals included.
AutomationKind automation_kind_named(std::string_view word) {
    static constexpr std::pair<std::string_view, AutomationKind> words[] = {
        {"weight", AutomationKind::Weight},        {"italic", AutomationKind::Italic},
        {"width", AutomationKind::Width},          {"smallcaps", AutomationKind::SmallCaps},
        {"tabular", AutomationKind::TabularFigures}, {"smallforms", AutomationKind::SmallForms},
        {"kerning", AutomationKind::Kerning},
    };
    for (const auto& [w, k] : words) {
        if (word == w) return k;
    }
    // "spacing" needs no entry of its own: it arrives here like an empty or unknown word.
    return AutomationKind::Spacing;
}

// Fills in the fields whose starting values depend on the font or on the form's earlier settings,
// then switches the form to `kind`. The other fields keep what the user last set.
void open_presets(AutomationForm& form, const model::Font& font, AutomationKind kind) {
    if (is_master_kind(kind)) {
        form.source = automate::automation_source(font);
        switch (kind) {
        // The name follows the offset already in the form: 20 gives "Bold", -20 gives "Light", and
        // 0 counts as "Bold". Moving the slider later does not rename the master.
        case AutomationKind::Weight: form.name = form.dx >= 0 ? "Bold" : "Light"; break;
        case AutomationKind::Italic: form.name = "Italic"; break;
        // The default branch is Width, the one master kind left. Exactly 100 % gives "Extended".
        default: form.name = form.width_percent < 100 ? "Condensed" : "Extended"; break;
        }
    } else if (kind == AutomationKind::Spacing) {
        // Settings stored in the font come before the built-in ones, so the sliders open on the
        // values this font was spaced with.
        const automate::SpacingParams params = font.spacing.value_or(automate::SpacingParams{});
        form.space = params.space;
        form.depth = params.depth;
    }
    form.kind = kind;
}

// Draws the fields for the form's current kind and reports what was clicked. It applies nothing to
// the font, so the caller must act on the reply.
AutomationBodyReply automation_body(bool english, AutomationForm& form, const model::Font& font,
                                    const theme::Palette& p) {
    AutomationBodyReply reply;
    const AutomationKind kind = form.kind;
    if (is_master_kind(kind)) {
        source_lines(english, form, font, p);
        common::text_row(p, NEW_NAME(english), form.name);
    }
    switch (kind) {
    case AutomationKind::Weight: {
        // The bounds, 100 to 900, are the usual range of the wght axis.
        slider(english, p, {"Position on the wght axis (created if needed)", "Position sur l'axe wght (créé au besoin)"},
               form.wght, 100, 900, 1);
        slider(english, p, {"Horizontal offset (negative: lighter)", "Décalage horizontal (négatif : plus maigre)"}, form.dx, -100, 150, 1);
        slider(english, p, {"Vertical offset", "Décalage vertical"}, form.dy, 0, 150, 1);
        checkbox(english, {"Keep the drawings' height", "Conserver la hauteur des dessins"}, form.keep_height);
        checkbox(english, {"Keep the outline structure (interpolable master)",
                  "Garder la structure des contours (master interpolable)"},
                 form.keep_structure);
        // Rounded corners are offered only when the outline structure may change. The box is
        // greyed out but its value is kept, so code that reads the form must look at
        // keep_structure as well.
        ImGui::BeginDisabled(form.keep_structure);
        checkbox(english, {"Round corners", "Angles ronds"}, form.round_corners);
        ImGui::EndDisabled();
        // True as soon as one glyph has an inked layer in the source master. It is worked out
        // again in each frame, so the note follows a change of source.
        const bool inked = std::any_of(font.glyphs.begin(), font.glyphs.end(), [&](const model::Glyph& g) {
            auto it = g.layers.find(form.source);
            return it != g.layers.end() && it->second.ink;
        });
        if (inked) {
            common::paragraph(p, lang::tr(english, "Calques encrés : le pinceau s'élargit de deux fois le décalage "
                                                   "horizontal, le squelette garde ses nœuds (master interpolable).",
                                          "Inked layers: the brush widens by twice the horizontal offset, the "
                                          "skeleton keeps its nodes (interpolable master)."));
        }
        break;
    }
    // The half-degree step makes the slider show one decimal.
    case AutomationKind::Italic: slider(english, p, {"Slant (°)", "Pente (°)"}, form.slant, -30, 30, 0.5); break;
    case AutomationKind::Width:
        slider(english, p, {"Width (%)", "Chasse (%)"}, form.width_percent, 50, 150, 1);
        checkbox(english, {"Keep stem thickness", "Conserver l'épaisseur des fûts"}, form.keep_stems);
        break;
    case AutomationKind::SmallCaps:
        // 0 is not a height of zero but asks for the automatic one, the x-height plus 5 %, as the
        // label says.
        slider(english, p, {"Height (% of cap height, 0: x-height + 5%)",
                   "Hauteur (% de la hauteur de capitales, 0 : hauteur d'x + 5 %)"},
               form.caps_height_percent, 0, 95, 1);
        checkbox(english, {"Compensate weight (recover the stem)", "Compenser la graisse (retrouver le fût)"}, form.compensate);
        break;
    // Nothing to set for this kind: only the help text and the buttons are shown.
    case AutomationKind::TabularFigures: break;
    case AutomationKind::SmallForms:
        checkbox(english, {"Superiors (.sups)", "Exposants (.sups)"}, form.superiors);
        checkbox(english, {"Inferiors (.subs)", "Indices (.subs)"}, form.inferiors);
        checkbox(english, {"Numerators, denominators and fraction bar (.numr, .dnom, fraction)",
                  "Numérateurs, dénominateurs et barre de fraction (.numr, .dnom, fraction)"},
                 form.fractions);
        slider(english, p, {"Scale (%)", "Échelle (%)"}, form.scale_percent, 40, 80, 1);
        checkbox(english, {"Compensate weight", "Compenser la graisse"}, form.compensate);
        break;
    case AutomationKind::Spacing: {
        // Tracked for each slider so that the reply can tell the start of a drag from the frames
        // that follow.
        bool active_a = false, active_b = false, started_a = false, started_b = false;
        const bool a = slider(english, p, {"Target average white on each side (units)", "Blanc moyen visé de chaque côté (unités)"},
                              form.space, 10, 200, 1, &active_a, &started_a);
        const bool b = slider(english, p, {"Counted depth of counters (% of the band)",
                                  "Profondeur des creux comptée (% de la bande)"},
                              form.depth, 0, 50, 1, &active_b, &started_b);
        // Both sliders have been drawn by now; calling them inside this condition would skip the
        // second whenever the first had moved.
        if (a || b) {
            const bool dragging = active_a || active_b;
            // Both values are sent even if one changed. The last one is true when a slider was
            // taken hold of in this frame or when neither is held. In the later frames of a drag
            // from 40 to 60 it is false, so the caller can tell them from a fresh change.
            reply.spacing = AutomationBodyReply::Spacing{form.space, form.depth, started_a || started_b || !dragging};
        }
        checkbox(english, {"Keep up to date (=auto key)", "Garder à jour (clé =auto)"}, form.keep_up_to_date);
        // Refers to the check box just drawn, so nothing may be drawn between the two.
        if (ImGui::IsItemHovered()) {
            ImGui::SetTooltip("%s", lang::tr(english, "Pose la clé =auto aux deux approches : elles suivent chaque "
                                                      "modification du dessin, avec ces réglages. Pour un glyphe seul, tapez "
                                                      "=auto dans les champs Clés du panneau Propriétés.",
                                             "Sets the =auto key on both sidebearings: they follow every drawing "
                                             "change, with these settings. For a single glyph, type =auto in the "
                                             "Keys fields of the Properties panel."));
        }
        break;
    }
    case AutomationKind::Kerning:
        // With a step of 5, a move to 83 is 16.6 steps, rounded to 17, and gives 85.
        slider(english, p, {"Strength (%)", "Force (%)"}, form.strength_percent, 10, 150, 5);
        // The bound is in font units, while the strength above is a percentage.
        slider(english, p, {"Do not write below (units)", "Ne pas écrire en dessous de (unités)"}, form.min_kern, 0,
               40, 1);
        checkbox(english, {"Capital then capital (AV, TA)", "Capitale puis capitale (AV, TA)"}, form.upper_upper);
        checkbox(english, {"Lowercase then lowercase (rv, ky)", "Bas de casse puis bas de casse (rv, ky)"}, form.lower_lower);
        checkbox(english, {"Capital then lowercase (To, Yo)", "Capitale puis bas de casse (To, Yo)"}, form.upper_lower);
        checkbox(english, {"Include accented letters", "Lettres accentuées comprises"}, form.all_letters);
        checkbox(english, {"Replace kerning already set on these pairs", "Remplacer le crénage déjà posé sur ces paires"},
                 form.replace);
        break;
    // Leaves before the help and the buttons, with an empty reply.
    case AutomationKind::Closed: return reply;
    }
    const auto i = static_cast<std::size_t>(kind);
    // The check keeps a kind without a help text from reading past the table.
    if (i < std::size(HELP)) common::paragraph(p, HELP[i](english));
    ImGui::Dummy(ImVec2(0.f, 4.f));
    // Apply only reports the click. The form stays as it is and the window stays open unless the
    // caller closes it.
    reply.apply = common::accent_button(p, lang::tr(english, "Appliquer", "Apply")).clicked;
    ImGui::SameLine();
    reply.close = common::palette_button(p, lang::tr(english, "Fermer", "Close")).clicked;
    return reply;
}

// Wraps the body in its window. `context.font` and `context.palette` are dereferenced without a
// test, so both must be set.
AutomationBodyReply automation_window(const AutomationContext& context, AutomationForm& form) {
    bool open = true;
    AutomationBodyReply reply;
    // 360 points wide; the height follows the fields of the kind shown, so Apply stays in view
    // when the kind changes.
    ImGui::SetNextWindowSize(ImVec2(360.f, 0.f), ImGuiCond_Always);
    // One identity for every kind, so the window stays where it was left.
    const std::string title = fmt::format("{}###automation-window", automation_title(context.english, form.kind));
    // Begin returns false for a collapsed window; the body is then skipped and the reply stays
    // empty.
    if (ImGui::Begin(title.c_str(), &open)) {
        // A default width for items that set none of their own; the sliders and the list of source
        // masters override it.
        ImGui::PushItemWidth(340.f);
        reply = automation_body(context.english, form, *context.font, *context.palette);
        ImGui::PopItemWidth();
    }
    ImGui::End();
    // Must come after the body, whose reply replaces the whole object: set earlier, a click on the
    // title bar's close button would be lost. It has the same effect as the Close button.
    if (!open) reply.close = true;
    return reply;
}

}  // namespace quillery::ui::filters
