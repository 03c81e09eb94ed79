// The Font view's options bar texts and its summary line.
#include "app/ui/fontview/options.h"

#include <cfloat>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

#include "app/lang/lang.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace quillery::ui::fontview {

namespace {

// English and French share the plural; French keeps the singular for 0 as well.
bool singular(bool english, std::size_t n) { return lang::tr(english, n < 2, n == 1); }

}  // namespace

// The count is redone on each call by looking up master_id in every glyph, so it follows the
// current master.
std::string summary_text(bool english, double units_per_em, const std::vector<model::Master>& masters,
                         const std::vector<model::Glyph>& glyphs, std::string_view master_id) {
    std::size_t empty = 0;
    for (const model::Glyph& g : glyphs) {
        const auto layer = g.layers.find(master_id);
        if (layer == g.layers.end() || (layer->second.contours.empty() && layer->second.components.empty())) ++empty;
    }
    const std::size_t n = glyphs.size(), m = masters.size();
    // With 0 glyphs French reads "0 glyphe" and English "0 glyphs"; from 2 on both take the
    // plural.
    const std::string glyph_noun =
        singular(english, n) ? lang::tr(english, "glyphe", "glyph") : lang::tr(english, "glyphes", "glyphs");
    // Only the French word agrees with its count, so what singular returns is lost when english is
    // true.
    const std::string empty_word = lang::tr(english, singular(english, empty) ? "vide" : "vides", "empty");
    return fmt::format("{}\u00a0{} · {} {} · {} {} · UPM\u00a0{}", n, glyph_noun, empty, empty_word, m,
                       singular(english, m) ? "master" : "masters", units_per_em);
}

void summary_line(bool english, double units_per_em, const std::vector<model::Master>& masters,
                  const std::vector<model::Glyph>& glyphs, std::string_view master_id, const theme::Palette& palette) {
    const std::string text = summary_text(english, units_per_em, masters, glyphs, master_id);
    ImFont* font = theme::font(theme::Family::Proportional, 11.f);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // AddText places the top of the text, so half of the height left over goes above it: a row 18
    // high would start the text 3.5 lower.
    const float lift = (theme::interact_height - 11.f) / 2.f;
    ImGui::GetWindowDrawList()->AddText(font, 11.f, ImVec2(at.x, at.y + lift), palette.u32(theme::SecondaryText),
                                        text.c_str());
    // Text put on the draw list takes no room in the layout; the dummy reserves its width and the
    // row's height for whatever comes next.
    ImGui::Dummy(ImVec2(font->CalcTextSizeA(11.f, FLT_MAX, 0.f, text.c_str()).x, theme::interact_height));
}

std::string selected_text(bool english, std::size_t count) {
    return lang::tr(english, fmt::format("{}\u00a0{}", count, count < 2 ? "sélectionné" : "sélectionnés"),
                    fmt::format("{}\u00a0selected", count));
}

// The bound is strict: a cell of 48.9 matches a chip of 48, a cell of 49 does not. Chips less than
// 2 points apart could both match, as 49 and 50 would for a cell of 49.5.
bool size_chip_selected(float cell, float value) { return std::abs(cell - value) < 1.f; }

}  // namespace quillery::ui::fontview
