// The glyph canvas's view of the application: its undo steps, touch, status line and the
// system clipboard; and the Edit view's area, the tool rail beside the canvas.
#include <fmt/format.h>
#include <imgui.h>

#include "app/app/app.h"
#include "app/app/brush_tool.h"
#include "app/ui/editview/brush.h"
#include "app/app/panels.h"
#include "app/ui/svgimport/glue.h"
#include "app/app/commands/commands.h"
#include "app/app/frame_parts.h"
#include "app/ghosts/ghosts.h"
#include "app/ui/liquidtool/liquidtool.h"
#include "app/app/seams.h"
#include "app/ui/editview/seam_tools.h"
#include "app/ui/editview/shaping.h"
#include "app/plantage/plantage.h"
#include "app/platform/platform.h"
#include "core/model/glyph.h"

namespace quillery::app {

namespace {

class Host final : public ui::editview::CanvasHost {
public:
    explicit Host(App& app) : app_(app) {}

    model::Font& font() override { return app_.doc().font; }
    void checkpoint_glyph(std::size_t glyph, std::string label) override { app_.checkpoint_glyph_as(glyph, std::move(label)); }
    void commit_glyph_step(std::size_t glyph, model::Layer before, std::string label) override {
        const model::Font& f = app_.doc().font;
        if (glyph >= f.glyphs.size()) return;
        const std::string& name = f.glyphs[glyph].name;
        app_.push_undo(fmt::format("{} · {}", label, name), LayerSnapshot{std::make_unique<model::Layer>(std::move(before)), name, app_.edit_layer_id()});
    }
    void checkpoint_font(std::string label) override { app_.checkpoint_font(std::move(label)); }
    void touch() override { app_.touch(); }
    void touch_glyph(std::size_t glyph) override { app_.touch_glyphs({glyph}); }
    void set_status(std::string text) override { app_.status = std::move(text); }
    void record_action(std::string text) override { plantage::set_last_action(text); }
    void slide_node(double distance) override { fire("path.slide_node", distance); }
    bool set_clipboard(std::string text) override {
        if (ImGui::GetCurrentContext() == nullptr) return false;
        ImGui::SetClipboardText(text.c_str());
        return true;
    }
    std::optional<std::string> clipboard() override {
        if (ImGui::GetCurrentContext() == nullptr) return std::nullopt;
        const char* text = ImGui::GetClipboardText();
        if (text == nullptr) return std::nullopt;
        return std::string(text);
    }
    void paste_svg(std::string_view text) override {
        ui::svgimport::open(app_, app_.svg_paste, text, ui::editview::clipboard_source_label(app_.english));
    }
    void show_guides() override { app_.settings.show_guides = true; }
    settings::Settings& settings() override { return app_.settings; }
    void rotate_selection(double radians) override { fire("path.rotate_selection", radians); }
    void scale_selection(double factor) override { fire("path.scale_selection", factor); }
    void checkpoint_last_action() override { app_.checkpoint(); }
    void align_nodes(std::uint8_t mode) override {
        commands::fire(app_, commands::align_nodes_id(mode), Params{.source = Source::Canvas});
    }
    void join_touching_strokes() override {
        commands::fire(app_, "path.join_strokes", Params{.source = Source::Canvas});
    }
    void sew(const ui::editview::SeamRequest& r) override {
        using Kind = ui::editview::SeamRequest::Kind;
        switch (r.kind) {
            case Kind::Bridge:
                apply_sew_request(app_, SewRequest{SewRequest::Bridge{r.first.first, r.first.second, r.second.first,
                                                                      r.second.second}});
                break;
            case Kind::Tangent:
                apply_sew_request(app_, SewRequest{SewRequest::Tangent{r.second.first, r.first.first, r.first.second}});
                break;
            case Kind::EdgeToEdge:
                apply_sew_request(app_, SewRequest{SewRequest::EdgeToEdge{r.first.first, r.second.first}});
                break;
        }
    }
    void save_settings() override {
        app_.session().save_settings();
    }

private:
    // The canvas's commands are those of the table, with the value of its gesture.
    void fire(std::string_view id, double value) {
        commands::fire(app_, id, Params{.source = Source::Canvas, .number = value});
    }

    App& app_;
};

// The display layers and Bake, lent to the canvas and its strip while they draw.
ui::editview::BrushServices brush_services(Session& session) {
    ui::editview::BrushServices s;
    s.display_layer = [&session](std::size_t glyph, std::string_view layer_id) -> std::shared_ptr<const model::Layer> {
        if (layer_id != session.edit_layer_id()) return nullptr;
        return session.display_layer(glyph);
    };
    s.bake_ink = [&session] { ink_targets(session, false); };
    return s;
}

}  // namespace

void edit_tool_options(App& app, ui::editview::CanvasContext context) {
    Host host(app);
    context.host = &host;
    const ui::editview::LentBrushServices lent(brush_services(app));
    ui::editview::options_row(app.doc().edit_view, context);
}

void edit_view_area(App& app, ui::editview::CanvasContext context) {
    Host host(app);
    context.host = &host;
    const ui::editview::LentBrushServices lent(brush_services(app));
    ui::editview::EditView& view = app.doc().edit_view;
    // Arabic letters of the line wait for a compiled font: the build is collected, started
    // once when there is none, and the line shaped as soon as a compiled font is there.
    if (view.awaiting_shaping) {
        ui::preview::PreviewState& preview = app.doc().preview;
        ui::preview::follow_build_once(app.english, preview, app.doc().font, app.revision, [] { platform::wake(); });
        if (preview.compiled) ui::editview::shape_edit_text(view, app.doc().font, preview.compiled.get());
    }
    ui::editview::AreaContext area;
    area.canvas = &context;
    // The Liquid view's glyph follows the edit line before its panes draw, and leads it after.
    area.liquid_side = [&app] {
        ui::editview::sync_liquid_glyph(app);
        ui::liquid::matter_frame(app);
    };
    area.liquid_area = [&app] {
        ui::liquid::canvas_frame(app, app.liquid_cache,
                                 [&app](std::size_t glyph, bool drawn) { return ghost_of(app, glyph, drawn); });
        ui::editview::sync_liquid_glyph(app);
    };
    const ui::editview::AreaActions actions = ui::editview::view_area(view, area);
    if (actions.layer_changed) app.touch();
    if (actions.leave_liquid) app.doc().edit_view.tool = ui::editview::Tool::Select;
}

void ensure_liquid_glyph_open(App& app) {
    Document& doc = app.doc();
    const model::Font& font = doc.font;
    ui::editview::EditView& view = doc.edit_view;
    const bool open = view.current < view.edit_line.size() && font.glyph_index(view.edit_line[view.current]);
    if (!open) {
        const std::size_t n = font.glyphs.size();
        const ui::fontview::State& fv = doc.fontview_state;
        std::optional<std::size_t> g;
        if (fv.focused_glyph && *fv.focused_glyph < n) g = fv.focused_glyph;
        else if (!fv.grid_selection.empty() && *fv.grid_selection.begin() < n) g = *fv.grid_selection.begin();
        else if (n > 0) {
            g = 0;
            for (std::size_t i = 0; i < n; ++i) {
                if (!font.glyphs[i].liquid.empty()) {
                    g = i;
                    break;
                }
            }
        }
        if (g) view.set_glyphs({font.glyphs[*g].name});
    }
    doc.view = View::Edit;
    view.board_mode = false;
    // Through the tool switch, so that a contour in progress is finished as a click would.
    Host host(app);
    ui::editview::CanvasContext context;
    context.font = &doc.font;
    context.master_id = doc.master_id;
    context.layer_id = app.edit_layer_id();
    context.host = &host;
    context.english = app.english;
    ui::editview::select_tool(view, context, ui::editview::Tool::Liquid);
}

}  // namespace quillery::app

