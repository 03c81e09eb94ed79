// The Preview view: the build rule, the waiting label, the glyph caches that follow the
// location, and the three display modes (text, waterfall, specimen sheet) with the raster
// panel along the bottom.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/ui/common/common.h"
#include "app/ui/preview/internal.h"
#include "app/ui/preview/preview.h"
#include "core/lang/lang.h"
#include "core/model/glyph.h"

namespace quillery::ui::preview {

namespace {

// Draws the preview each frame from the state it is given. view first lets follow_build update the
// build, then drops the cached meshes if the axis location changed, and hands over to one mode.
// Each mode lays out its text, fetches glyph meshes from its own cache or builds them, and places
// them at a scale from font units to the screen. The text and waterfall modes also keep their line
// breaks under a key of all that affects them. The caches live in PreviewState, so the location
// check must come before any drawing.
float tolerance_for(float scale) {
    // Turns a fifth of a screen unit into font units: at size 72 and 1000 units per em the scale
    // is 0.072 and the result about 2.78. The limits are 0.01 and 4, and a scale that is zero,
    // negative or NaN gives 4.
    const float t = scale > 0.f ? 0.2f / scale : 4.f;
    return std::isfinite(t) ? std::min(std::max(t, 0.01f), 4.f) : 4.f;
}

void place_shapes(ImDrawList* painter, const draw::ColouredList& shapes, ImU32 ink, float x, float y, float scale) {
    if (!shapes) return;
    for (const draw::ColouredMesh& m : *shapes) {
        if (m.mesh.empty()) continue;
        // A layer without a colour of its own takes the ink, so plain glyphs follow the palette
        // while coloured layers keep their colours.
        draw::place_mesh(painter, m.mesh, m.colour.value_or(ink), x, y, scale);
    }
}

// Adds the tracking after each glyph, the last one included, just as the drawing loops advance x,
// so right-aligned lines end where this width says.
float line_width(const sfnt::ShapedLine& line, float tracking, float scale) {
    double sum = 0.0;
    for (const auto& g : line.glyphs) sum += g.x_advance + tracking;
    return static_cast<float>(sum) * scale;
}

// An override wins even when it is an empty text. The result is a view into the state or the
// context, so it must not outlive a change to either.
std::string_view sample_text(const Context& context, const PreviewState& state) {
    return state.sample_override ? std::string_view(*state.sample_override) : context.sample;
}

void waiting(const Context& context, const PreviewState& state) {
    const theme::Palette& p = *context.palette;
    const std::string text = waiting_label(context.english, state.build_error);
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    ImFont* font = theme::font(theme::Family::Proportional, 13.f);
    // Without the font the width counts as 0, so the label starts at the middle instead of being
    // centred.
    const ImVec2 size = font ? font->CalcTextSizeA(13.f, FLT_MAX, 0.f, text.c_str()) : ImVec2(0.f, 13.f);
    const ImVec2 cursor = ImGui::GetCursorPos();
    ImGui::SetCursorPos(ImVec2(cursor.x + std::max((avail.x - size.x) * 0.5f, 0.f),
                               cursor.y + std::max((avail.y - size.y) * 0.5f, 0.f)));
    common::colored_label(p[theme::SecondaryText], text);
}

// ---- Text mode ----

void text_mode(const Context& context, PreviewState& state, std::span<const sfnt::FeatureSetting> features,
               std::span<const sfnt::VariationSetting> location, float size, float line_height) {
    const sfnt::Compiled& compiled = *state.compiled;
    const float scale = size / static_cast<float>(compiled.units_per_em());
    const float avail_w = ImGui::GetContentRegionAvail().x;
    // Leaves 40 on each side, but never wraps narrower than 80 however small the window is.
    const float wrap = std::max(avail_w - 80.f, 80.f);
    const std::string_view text = sample_text(context, state);
    // The key names each input of the line breaking, the build revision included; an input added
    // to the layout must be added here too, or old lines stay on screen. The text comes last, so a
    // | inside it cannot shift the other fields.
    const std::string key = fmt::format("{}|{}|{}|{}|{}|{}|{}|{}", state.compiled_revision, wrap, size, state.tracking,
                                        features_key(features), location_key(location), dir_name(state.direction), text);
    if (key != state.text_key) {
        MeasureContext measure{{}, &compiled, features, location, state.direction, state.tracking, scale};
        const float space = measure_word(measure, " ");
        state.text_lines = layout_lines(
            text, state.direction, [&](std::string_view run) { return measure_word(measure, run); }, wrap, space);
        state.text_key = key;
    }
    std::vector<sfnt::ShapedLine> shaped;
    float widest = 0.f;
    for (const Line& line : state.text_lines) {
        // Shaping runs every frame; only the line breaks are cached. The widest shaped line then
        // sets the canvas, so a line longer than the wrap width can be scrolled to.
        shaped.push_back(compiled.shape_line(line.text, features, location, std::nullopt, line.dir));
        widest = std::max(widest, line_width(shaped.back(), state.tracking, scale));
    }
    const float canvas_w = shaped.empty() ? 80.f : widest + 80.f;
    const float canvas_h = static_cast<float>(shaped.size()) * line_height + 80.f;

    // Applies to the next window begun, so it has to come right before BeginChild.
    ImGui::SetNextWindowContentSize(ImVec2(std::max(canvas_w, 64.f), std::max(canvas_h, 64.f)));
    if (ImGui::BeginChild("##preview-text", ImVec2(0.f, 0.f), false, ImGuiWindowFlags_HorizontalScrollbar)) {
        // The cursor position moves with the scrolling, so everything placed from this origin
        // scrolls too.
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        const ImVec2 inner = ImGui::GetContentRegionAvail();
        const ImVec2 r(std::max(canvas_w, inner.x), std::max(canvas_h, inner.y));
        ImDrawList* painter = ImGui::GetWindowDrawList();
        const ImU32 ink = context.palette->u32(theme::StrongText);
        float baseline = origin.y + 40.f + size * 0.85f;
        for (const sfnt::ShapedLine& line : shaped) {
            float x = origin.x + 40.f;
            // A right-to-left line ends 40 before the right edge of the view; if it is too long
            // for that, it starts at the left margin.
            if (line.rtl) x = std::max(origin.x + 40.f, origin.x + avail_w - 40.f - line_width(line, state.tracking, scale));
            for (const auto& g : line.glyphs) {
                auto& shapes = state.text_meshes[g.glyph];
                // The mesh is built the first time a glyph is needed and found by glyph id alone.
                // That holds for one location only, which is why view clears the cache when the
                // location changes.
                if (!shapes) shapes = compiled_glyph_shapes(compiled, g.glyph, location, tolerance_for(scale));
                place_shapes(painter, shapes, ink, x + static_cast<float>(g.x_offset) * scale,
                             baseline - static_cast<float>(g.y_offset) * scale, scale);
                x += static_cast<float>(g.x_advance + state.tracking) * scale;
            }
            baseline += line_height;
        }
        // Claims the whole canvas as one item. It gives the child its scroll area and is the item
        // that record_last_item registers, so it must stay directly before that call.
        ImGui::Dummy(r);
        common::record_last_item(common::Role::Canvas, lang::tr(context.english, "Texte d’aperçu", "Preview text"), false, false, false);
        // The registry lists the glyphs drawn, line after line, by glyph id and offset from
        // the line's start in font units: "glyphs=12@0,0 40@560,0 | 7@0,0".
        if (common::Element* e = common::registry().latest()) {
            std::string drawn;
            for (const sfnt::ShapedLine& line : shaped) {
                if (!drawn.empty()) drawn += " |";
                // The pen restarts at 0 on each line and stays in unscaled font units, so the
                // listed offsets do not depend on the preview size.
                double pen = 0.0;
                for (const auto& g : line.glyphs) {
                    drawn += fmt::format(" {}@{},{}", g.glyph, std::lround(pen + g.x_offset), std::lround(g.y_offset));
                    pen += g.x_advance + state.tracking;
                }
            }
            e->values = "glyphs=" + drawn;
        }
    }
    // ImGui wants EndChild after BeginChild even when that returned false, so it stands outside
    // the block.
    ImGui::EndChild();
}

// ---- Waterfall ----

void waterfall_mode(const Context& context, PreviewState& state, std::span<const sfnt::FeatureSetting> features,
                    std::span<const sfnt::VariationSetting> location, float size, float line_height) {
    const sfnt::Compiled& compiled = *state.compiled;
    // front() needs at least one axis; view checks that before it picks this mode.
    const sfnt::CompiledAxis& axis = compiled.axes().front();
    const float scale = size / static_cast<float>(compiled.units_per_em());
    const float avail_w = ImGui::GetContentRegionAvail().x;
    // The 110 is the gutter of 70 for the labels plus the right margin of 40.
    const float wrap = std::max(avail_w - 110.f, 80.f);
    const std::string_view text = sample_text(context, state);
    // Only the first paragraph is shown, and further down only its first wrapped line, because
    // each row has room for one line.
    const std::string first = paragraphs(text).empty() ? std::string() : paragraphs(text).front();
    const std::string key = fmt::format("{}|{}|{}|{}|{}|{}|{}|{}", state.compiled_revision, wrap, size, state.tracking,
                                        features_key(features), location_key(location), dir_name(state.direction), first);
    const auto locations = waterfall_locations(state.axis_values, axis);
    if (key != state.waterfall_key) {
        const Dir dir = paragraph_direction(first, state.direction);
        // Words are measured with all the row locations, not just the current one, so that a
        // single line break can serve every row.
        WidestContext widest{locations, &compiled, features, dir, state.tracking, scale};
        const float space = measure_word_widest(widest, " ");
        const auto lines = wrap_paragraph(first, [&](std::string_view run) { return measure_word_widest(widest, run); },
                                          wrap, space);
        state.waterfall_line = lines.empty() ? std::string() : lines.front();
        state.waterfall_dir = dir;
        state.waterfall_key = key;
    }
    // Seven rows, for steps 0 to 6, plus 40 above and below.
    const float canvas_h = 7.f * line_height + 80.f;
    ImGui::SetNextWindowContentSize(ImVec2(std::max(avail_w, 400.f), canvas_h));
    if (ImGui::BeginChild("##preview-waterfall", ImVec2(0.f, 0.f), false, ImGuiWindowFlags_HorizontalScrollbar)) {
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        ImDrawList* painter = ImGui::GetWindowDrawList();
        const ImU32 ink = context.palette->u32(theme::StrongText);
        ImFont* mono = theme::font(theme::Family::Monospace, 10.f);
        for (int i = 0; i <= 6; ++i) {
            const float value = waterfall_value(axis, i);
            // At size 72 the line height is 93.6, so row 0 has its baseline 101.2 below the origin
            // and row 2 at 288.4.
            const float baseline = origin.y + 40.f + size * 0.85f + static_cast<float>(i) * line_height;
            const std::string label = fmt::format("{:.0f}", value);
            if (mono) {
                // The label's top is set 10, its own size, above the baseline, which lines it up
                // with the foot of the row in the left gutter.
                painter->AddText(mono, 10.f, ImVec2(origin.x + 16.f, baseline - 10.f),
                                 context.palette->u32(theme::SecondaryText), label.c_str());
            }
            const sfnt::ShapedLine line =
                compiled.shape_line(state.waterfall_line, features, locations[static_cast<std::size_t>(i)], std::nullopt,
                                    state.waterfall_dir);
            float x = origin.x + 70.f;
            if (line.rtl) x = std::max(origin.x + 70.f, origin.x + avail_w - 40.f - line_width(line, state.tracking, scale));
            for (const auto& g : line.glyphs) {
                // Each row has its own location and so its own outlines, hence the row number in
                // the key beside the glyph.
                auto& shapes = state.waterfall_meshes[{g.glyph, i}];
                if (!shapes) {
                    shapes = compiled_glyph_shapes(compiled, g.glyph, locations[static_cast<std::size_t>(i)],
                                                   tolerance_for(scale));
                }
                place_shapes(painter, shapes, ink, x + static_cast<float>(g.x_offset) * scale,
                             baseline - static_cast<float>(g.y_offset) * scale, scale);
                x += static_cast<float>(g.x_advance + state.tracking) * scale;
            }
        }
        ImGui::Dummy(ImVec2(std::max(avail_w, 400.f), canvas_h));
        common::record_last_item(common::Role::Canvas, lang::tr(context.english, "Cascade", "Waterfall"), false, false, false);
    }
    ImGui::EndChild();
}

// ---- Specimen sheet ----

struct SheetColours {
    ImU32 paper, ink, secondary, rule;
};

// The fixed set is dark ink on light paper and stays the same in every theme; the other takes its
// colours from the current palette.
SheetColours sheet_colours(const theme::Palette& p, bool interface_colours) {
    if (interface_colours) return {p.u32(theme::Field), p.u32(theme::StrongText), p.u32(theme::SecondaryText), p.u32(theme::Border)};
    return {IM_COL32(245, 242, 235, 255), IM_COL32(22, 22, 22, 255), IM_COL32(124, 120, 112, 255),
            IM_COL32(217, 212, 201, 255)};
}

void sheet_mode(const Context& context, PreviewState& state, std::span<const sfnt::FeatureSetting> features,
                std::span<const sfnt::VariationSetting> location) {
    const sfnt::Compiled& compiled = *state.compiled;
    const float avail_w = ImGui::GetContentRegionAvail().x;
    SheetInput input{context.font, context.master_id, &compiled, features, location, state.tracking, avail_w, context.english};
    // The sheet is composed anew each frame; only the glyph meshes are kept between frames.
    const Sheet sheet = compose_sheet(input);
    const SheetColours colours = sheet_colours(*context.palette, state.interface_colours);
    const float upm = static_cast<float>(compiled.units_per_em());
    if (ImGui::BeginChild("##preview-sheet", ImVec2(0.f, 0.f), false, 0)) {
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        const ImVec2 inner = ImGui::GetContentRegionAvail();
        // Centres the page, and starts it at the left edge when the view is narrower than the
        // page.
        const float left = origin.x + std::max((avail_w - sheet.page_width) * 0.5f, 0.f);
        const float top = origin.y;
        ImDrawList* painter = ImGui::GetWindowDrawList();
        painter->AddRectFilled(ImVec2(left, top), ImVec2(left + sheet.page_width, top + sheet.page_height), colours.paper);
        ImFont* label_font = theme::font(theme::Family::MonoBold, 9.5f);
        for (const SheetItem& item : sheet.items) {
            switch (item.kind) {
                case SheetItem::Kind::Glyph: {
                    const float scale = item.size / upm;
                    // Converting a float outside the range of a 16-bit integer is undefined, so it
                    // is clamped before the cast.
                    const float clamped = std::min(std::max(item.size, 0.f), 65535.f);
                    const auto size_key = static_cast<std::uint16_t>(clamped);
                    // The sheet shows one glyph at many sizes, each with its own tolerance, so the
                    // size is part of the key. The cast drops the fraction: 37.4 and 37.9 share
                    // one mesh, which still gets its exact scale when placed.
                    auto& shapes = state.sheet_meshes[{item.glyph, size_key}];
                    if (!shapes) shapes = compiled_glyph_shapes(compiled, item.glyph, location, tolerance_for(scale));
                    place_shapes(painter, shapes, colours.ink, left + item.x, top + item.y, scale);
                    break;
                }
                case SheetItem::Kind::Text:
                    // A missing label font leaves out the labels but not the glyphs or rules.
                    if (label_font) {
                        painter->AddText(label_font, 9.5f, ImVec2(left + item.x, top + item.y),
                                         item.secondary ? colours.secondary : colours.ink, item.text.c_str());
                    }
                    break;
                case SheetItem::Kind::Rule:
                    // The inset of 60 repeats the margin that compose_sheet uses for its blocks.
                    painter->AddLine(ImVec2(left + 60.f, top + item.y), ImVec2(left + sheet.page_width - 60.f, top + item.y),
                                     colours.rule, 1.f);
                    break;
            }
        }
        ImGui::Dummy(ImVec2(std::max(inner.x, sheet.page_width), std::max(sheet.page_height, inner.y)));
        common::record_last_item(common::Role::Canvas, lang::tr(context.english, "Planche typographique", "Specimen sheet"), false, false,
                                 false);
    }
    ImGui::EndChild();
}

}  // namespace

void view(const Context& context, PreviewState& state) {
    if (!context.palette || !context.font) return;
    // Comes before the test of state.compiled, so that the test sees the state this call leaves.
    // The waiting label shows only while there is no build at all; an error beside an existing
    // build does not hide the preview.
    follow_build(context.english, state, *context.font, context.revision, context.repaint, context.compile);
    if (!state.compiled) {
        waiting(context, state);
        return;
    }
    const std::vector<sfnt::FeatureSetting> features = feature_list(state);
    const std::vector<sfnt::VariationSetting> location = location_of(state.axis_values);
    const std::string key = location_key(location);
    // The meshes hold outlines of one location, and their keys do not name it. All three caches go
    // at once, including those of modes not on screen, so that switching modes later cannot bring
    // back old shapes.
    if (key != state.variation_key) {
        state.text_meshes.clear();
        state.waterfall_meshes.clear();
        state.sheet_meshes.clear();
        state.variation_key = key;
    }
    // The sheet takes the whole view; this return skips the raster panel and its splitter.
    if (state.specimen_sheet) {
        sheet_mode(context, state, features, location);
        return;
    }
    // 0 stands for no raster panel, and the code below tests it in place of the two conditions.
    float raster_height = 0.f;
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    if (state.screen_rendering && context.raster_panel) {
        // A panel along the bottom, its height dragged by the bar above it.
        ImGuiStorage* storage = ImGui::GetStateStorage();
        const ImGuiID id = ImGui::GetID("##preview-raster-height");
        // The stored height starts at 55% of the view and at least 160: a view 400 high begins
        // with 220. Later frames get the value the splitter left.
        float& height = *storage->GetFloatRef(id, std::max(avail.y * 0.55f, 160.f));
        // Writes through the reference, so a smaller window also shrinks the stored height. At 400
        // the panel may range from 20 to 376.
        height = std::min(std::max(height, 20.f), std::max(avail.y - 24.f, 20.f));
        raster_height = height;
    }
    // A size that is zero, negative or not finite falls back to 72.
    const float size = std::isfinite(context.size) && context.size > 0.f ? context.size : 72.f;
    const float line_height = size * 1.3f;
    // The 6 is the height of the splitter: 400 - 220 - 6 leaves 174. The floor of 1 matters
    // because BeginChild reads a height of 0 as all the space left, which is what is wanted only
    // without the panel.
    const float upper_height = raster_height > 0.f ? std::max(avail.y - raster_height - 6.f, 1.f) : 0.f;
    if (ImGui::BeginChild("##preview-modes", ImVec2(0.f, upper_height), false, ImGuiWindowFlags_NoScrollbar)) {
        // A font without axes has nothing to step through, so it gets the text mode even with the
        // waterfall switched on.
        if (state.waterfall && !state.compiled->axes().empty()) {
            waterfall_mode(context, state, features, location, size, line_height);
        } else {
            text_mode(context, state, features, location, size, line_height);
        }
    }
    ImGui::EndChild();
    if (raster_height > 0.f) {
        // The splitter: dragging it moves the top edge of the panel.
        ImGui::InvisibleButton("##preview-raster-splitter", ImVec2(std::max(avail.x, 1.f), 6.f));
        if (ImGui::IsItemActive()) {
            ImGuiStorage* storage = ImGui::GetStateStorage();
            // The reference is fetched again because ImGui's storage may move its values when a
            // new one is added. The code is back in the parent window here, so the storage and the
            // ID match those used above.
            float& height = *storage->GetFloatRef(ImGui::GetID("##preview-raster-height"), raster_height);
            // The mouse delta is positive downward, so dragging up by 5 turns 220 into 225. Only
            // the lower limit applies here; the upper one follows on the next frame, before the
            // height is used.
            height = std::max(height - ImGui::GetIO().MouseDelta.y, 20.f);
        }
        // A quick drag can leave the thin bar while the button is held, so the active state keeps
        // the resize cursor too.
        if (ImGui::IsItemHovered() || ImGui::IsItemActive()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
        const ImVec2 a = ImGui::GetItemRectMin();
        const ImVec2 b = ImGui::GetItemRectMax();
        ImGui::GetWindowDrawList()->AddLine(ImVec2(a.x, (a.y + b.y) * 0.5f), ImVec2(b.x, (a.y + b.y) * 0.5f),
                                            context.palette->u32(theme::Border));
        if (ImGui::BeginChild("##preview-raster", ImVec2(0.f, 0.f), false, ImGuiWindowFlags_NoScrollbar)) {
            // The callback is set whenever this runs, since the height is above 0 only if it was.
            // It gets the same features and location as the preview above.
            context.raster_panel(features, location);
        }
        ImGui::EndChild();
    }
}

}  // namespace quillery::ui::preview
