// The Font brush window's computations and its panel.
#include "app/ui/fontbrush/fontbrush.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

#include "app/ui/common/brush_fields.h"
#include "app/ui/common/common.h"
#include "app/ui/draw/draw.h"
#include "core/lang/lang.h"
#include "core/model/layer.h"

namespace quillery::ui::fontbrush {

namespace {

// A NaN `a` yields `b`. `std::max(a, b)` alone would hand the NaN back, because comparisons with
// NaN are false. Callers put the computed value first and the floor second, so the argument order
// matters.
double larger(double a, double b) { return std::isnan(a) ? b : std::max(a, b); }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The label is copied because ImGui needs a null-terminated string, which a string_view does not
// promise. Recording comes straight after the checkbox, while that is still ImGui's last item, and
// `selected` then takes the value as it stands after a click.
bool check_box(std::string_view label, bool& value) {
    const std::string text(label);
    const bool changed = ImGui::Checkbox(text.c_str(), &value);
    common::record_last_item(common::Role::Toggle, label, true, false, true);
    if (common::Element* e = common::registry().latest()) e->selected = value;
    return changed;
}

}  // namespace

// Both widths are whole numbers, with floors of 1 for thin and thin + 1 for thick. A 20–80 brush
// at factor 1.5 gives 30–120; at 0.01 the products 0.2 and 0.8 are lifted to 1 and 2. A zero or
// negative factor ends at the same 1–2 for a brush with positive widths.
std::pair<double, double> scaled_widths(const model::Brush& brush, double factor) {
    const double thin = std::round(larger(brush.min * factor, 1.0));
    const double wide = brush.max * factor;
    const double thick = std::isnan(wide) ? thin + 1 : std::round(larger(wide, thin + 1));
    return {thin, thick};
}

// The comparison is exact, without tolerance, so a width that differs by a fraction makes another
// brush. It decides both how layers are grouped in `most_common_brush` and whether a stroke counts
// as having a brush of its own when the brushes are applied.
bool same_brush(const model::Brush& a, const model::Brush& b) {
    return a.nib == b.nib && a.min == b.min && a.max == b.max && a.gamma == b.gamma && a.taper == b.taper &&
           a.angle == b.angle && a.edge == b.edge && a.soft_pressure == b.soft_pressure;
}

// With `old` at 30–90, `reference` at 20–60 and a target of 40–120, the result is 60–180: thin is
// 30 / 20 * 40 and thick is 90 / 60 * 120. The reference widths are floored at 1 before dividing,
// so a zero width cannot cause a division by zero.
model::Brush proportional_brush(const model::Brush& old, const model::Brush& reference, double thin, double thick,
                                const model::Brush& chosen) {
    model::Brush out = chosen;
    out.min = std::round(larger(old.min / larger(reference.min, 1.0) * thin, 1.0));
    const double wide = old.max / larger(reference.max, 1.0) * thick;
    // The floor is the new thin width plus one, not `thin` plus one, since the result must keep
    // its own two widths apart.
    out.max = std::isnan(wide) ? out.min + 1 : std::round(larger(wide, out.min + 1));
    return out;
}

// No entries gives a default brush.
model::Brush most_common_brush(const std::vector<Entry>& entries) {
    // The groups point into `entries` rather than copying brushes, so the vector must stay
    // unchanged until the winner is copied out by the return.
    std::vector<std::pair<const model::Brush*, std::size_t>> groups;
    for (const Entry& e : entries) {
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return same_brush(*g.first, e.brush); });
        if (it == groups.end()) groups.emplace_back(&e.brush, 1);
        else ++it->second;
    }
    // The stable sort is what makes a tie go to the brush met first: brushes A, B, B, A give two
    // groups of 2, and A stays in front. A plain sort could put either one first.
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return groups.empty() ? model::Brush{} : *groups.front().first;
}

// Words may come in any order. Two name words with 1.2, apply and 1.5 among them give the two
// names joined by a space, the factor 1.5 and `apply` set. The word apply is matched in lower case
// exactly.
Words read_words(const std::vector<std::string>& words) {
    Words out;
    std::vector<std::string_view> name;
    for (const std::string& w : words) {
        if (w == "apply") {
            out.apply = true;
            continue;
        }
        double v = 0;
        const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
        // The whole word must be a number. One such as 12pt stops the parse early and becomes part
        // of the preset name, as does +2, because `from_chars` accepts no leading plus sign.
        if (!w.empty() && ec == std::errc() && end == w.data() + w.size()) {
            // A factor must be a finite number: "nan" and "inf" read as numbers and are refused.
            if (std::isfinite(v)) out.factor = v;
            continue;
        }
        name.push_back(w);
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (i) out.preset += ' ';
        out.preset += name[i];
    }
    return out;
}

// Comparison is byte by byte after the length check, so accented letters in UTF-8 must match in
// case too. The preset is returned as a copy, which the caller may edit.
std::optional<model::Brush> preset_named(std::string_view name) {
    for (const model::Brush& b : model::Brush::presets()) {
        if (b.name.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i) same = ascii_lower(b.name[i]) == ascii_lower(name[i]);
        if (same) return b;
    }
    return std::nullopt;
}

namespace {

// The sample text set with the trial brush, 120 points high.
void preview(const View& view, const theme::Palette& p) {
    const float width = std::max(ImGui::GetContentRegionAvail().x, 400.f);
    const ImVec2 top = ImGui::GetCursorScreenPos();
    // The empty item reserves the area in the window's layout; the drawing that follows goes
    // through the draw list, which takes no layout space by itself.
    ImGui::Dummy(ImVec2(width, 120));
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const ImVec2 bottom(top.x + width, top.y + 120);
    painter->AddRectFilled(top, bottom, p.u32(theme::Field), 3.f);
    painter->AddRect(top, bottom, p.u32(theme::Border), 3.f, 0, 1.f);
    if (view.preview.empty()) {
        const char* message = lang::tr(view.english, "Aucun glyphe dessiné dans le texte d'essai", "No drawn glyph in the sample text");
        ImFont* font = ImGui::GetFont();
        const ImVec2 size = font->CalcTextSizeA(11.5f, FLT_MAX, 0.f, message);
        painter->AddText(font, 11.5f, ImVec2(top.x + (width - size.x) / 2, top.y + (120 - size.y) / 2),
                         p.u32(theme::FaintMark), message);
    } else {
        double advance = 0;
        for (const model::Layer& l : view.preview) advance += l.width;
        const double em = view.ascender - view.descender;
        // The smaller of two scales wins, one fitting the height with 8 points above and below,
        // the other the width with 10 on either side. With an em of 1000, an advance of 8000 and a
        // width of 540 they are 0.104 and 0.065, so 0.065 is used. An em that is not positive
        // counts as 1000, and the advance is at least 1, which keeps both divisions defined.
        const double scale = std::min((120.0 - 16.0) / (em > 0 ? em : 1000.0), (width - 20.0) / std::max(advance, 1.0));
        float x = top.x + 10.f;
        // Font units run upwards and screen coordinates downwards, so the baseline lies below the
        // top margin by the scaled ascender: 800 at 0.065 puts it 8 + 52 = 60 points down.
        const float baseline = top.y + 8.f + static_cast<float>(view.ascender * scale);
        for (const model::Layer& l : view.preview) {
            draw::fill_path(painter, l.outline(), p.u32(theme::StrongText), x, baseline, static_cast<float>(scale));
            x += static_cast<float>(l.width * scale);
        }
    }
}

}  // namespace

// The panel changes nothing but `state` and reports the buttons through the returned action; the
// caller commits or cancels.
Action window(State& state, const View& view, const theme::Palette& p) {
    Action action;
    if (!state.open) return action;
    bool keep_open = true;
    // ImGui takes the window's identity from the part after ###, so switching language changes the
    // title but keeps the same window, with its position and size.
    const std::string title = fmt::format("{}###fontbrush", lang::tr(view.english, "Pinceau de la fonte", "Font brush"));
    ImGui::SetNextWindowSize(ImVec2(560, 0), ImGuiCond_FirstUseEver);
    if (!ImGui::Begin(title.c_str(), &keep_open, ImGuiWindowFlags_NoCollapse)) {
        // `End` must follow `Begin` even when `Begin` returns false, as it does for a collapsed or
        // fully clipped window. The close button is still honoured on this path.
        ImGui::End();
        if (!keep_open) action.cancel = true;
        return action;
    }
    common::tinted_label(p, fmt::format("{} {} {}", view.inked_layers,
                                        lang::tr(view.english, "calque(s) encré(s) dans le master", "inked layer(s) in master"),
                                        view.layer_id));

    // Style: a preset, then the brush's own numbers.
    common::row_tinted_label(p, lang::tr(view.english, "Style", "Style"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(150);
    if (ImGui::BeginCombo("##fontbrush-preset", state.brush.name.c_str())) {
        for (const model::Brush& preset : model::Brush::presets()) {
            // A preset replaces the whole brush, widths included, while the factor stays and goes
            // on multiplying the new widths.
            if (common::selectable_button(preset.name == state.brush.name, preset.name).clicked) state.brush = preset;
        }
        ImGui::EndCombo();
    }
    common::record_last_item(common::Role::Button,
                             fmt::format("{} {}", lang::tr(view.english, "Pinceau d’essai\u00a0:", "Trial brush:"), state.brush.name),
                             true, false, true);
    // The brush's own fields, the same as the Brush tool's without smoothing, on a line of
    // their own: the window is too narrow for them beside the preset.
    model::Brush edited = state.brush;
    if (common::brush_fields(view.english, p, edited, false).changed) state.brush = edited;

    // Size.
    common::row_tinted_label(p, lang::tr(view.english, "Taille", "Size"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(theme::slider_width);
    const double lo = 0.3, hi = 3.0;
    ImGui::SliderScalar("##fontbrush-factor", ImGuiDataType_Double, &state.factor, &lo, &hi, "%.2f ×");
    common::record_last_item(common::Role::TextField, lang::tr(view.english, "Taille", "Size"), true, true, true);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", lang::tr(view.english, "Multiplie les largeurs fine et épaisse : plus gras ou plus fin partout.",
                                         "Multiplies the thin and thick widths: heavier or lighter everywhere."));
    ImGui::SameLine();
    // Computed after the brush fields and the slider, so the label shows the widths that belong to
    // this frame's edits.
    const auto [thin, thick] = scaled_widths(state.brush, state.factor);
    common::row_tinted_label(p, fmt::format("{:.0f}–{:.0f} {}", thin, thick, lang::tr(view.english, "unités", "units")));

    // This choice has no effect on the live application; it is read when Apply commits.
    check_box(lang::tr(view.english, "Tous les masters, en proportion de leur pinceau (l'axe de graisse tient)",
                       "All masters, in proportion to their brush (the weight axis holds)"),
              state.all_masters);
    check_box(lang::tr(view.english, "Conserver les écarts des traits qui ont leur propre pinceau",
                       "Keep the differences of strokes that carry their own brush"),
              state.keep_own);

    common::row_tinted_label(p, lang::tr(view.english, "Essai", "Sample"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(260);
    char buffer[256];
    // One byte is kept for the terminator, so up to 255 bytes of the sample are shown. The state's
    // text is replaced only once the user edits the field.
    const std::size_t n = std::min(state.sample.size(), sizeof buffer - 1);
    std::copy_n(state.sample.data(), n, buffer);
    buffer[n] = '\0';
    if (ImGui::InputText("##fontbrush-sample", buffer, sizeof buffer)) state.sample = buffer;
    common::record_last_item(common::Role::TextField, lang::tr(view.english, "Essai", "Sample"), true, false, true);

    preview(view, p);
    ImGui::Dummy(ImVec2(0, 6));

    const theme::Rgba accent = p[theme::Accent];
    const common::StyledText apply_text{lang::tr(view.english, "Appliquer", "Apply"), p[theme::OnAccent]};
    if (common::custom_button(apply_text, accent, accent, accent.scaled(0.85f)).clicked) action.apply = true;
    ImGui::SameLine();
    if (common::palette_button(p, lang::tr(view.english, "Annuler", "Cancel")).clicked) action.cancel = true;
    ImGui::SameLine();
    common::row_tinted_label(p, lang::tr(view.english, "Le glyphe actif de la vue Édition suit le réglage en direct.",
                                         "The active glyph in the Edit view follows the setting live."));
    ImGui::End();
    // Closing the window counts as Cancel, so the brushes go back to what they were at opening.
    if (!keep_open) action.cancel = true;
    return action;
}

}  // namespace quillery::ui::fontbrush
