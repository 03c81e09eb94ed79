// Big but valid drawings in the window: a stack of copies of one square, a glyph of many
// small squares, a contour of very many nodes. Each frame of the Edit view does bounded work
// (what it hands the toolkit stays within a budget however large the drawing) and the
// drawing can still be edited.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include <GLFW/glfw3.h>
#include <fmt/format.h>
#include <imgui.h>

#include "app/platform/platform.h"
#include "app_test_util.h"
#include "app/app/inspector.h"
#include "support/headless_ui.h"
#include "support/test_support.h"
#include "core/model/glyph.h"

namespace quillery {
namespace {

model::Contour huge_drawings_square(double x, double y, double size) {
    model::Contour c;
    c.closed = true;
    for (auto [dx, dy] : {std::pair{0.0, 0.0}, {size, 0.0}, {size, size}, {0.0, size}})
        c.nodes.push_back(model::Node{x + dx, y + dy, model::NodeKind::Line});
    return c;
}

// The three kinds of big drawing, each large enough to pass every per-frame budget several
// times over and small enough to build quickly.
model::Layer huge_layer(std::string_view kind) {
    model::Layer layer;
    layer.width = 1000;
    if (kind == "identical") {
        for (int i = 0; i < 6000; ++i) layer.contours.push_back(huge_drawings_square(100, 0, 500));
    } else if (kind == "contours") {
        for (int i = 0; i < 30000; ++i) layer.contours.push_back(huge_drawings_square((i % 200) * 4, (i / 200) * 4, 2));
    } else {
        model::Contour c;
        c.closed = true;
        constexpr int n = 150000;
        for (int i = 0; i < n; ++i) {
            const double t = 2.0 * 3.141592653589793 * i / n;
            c.nodes.push_back(model::Node{500 + 400 * std::cos(t), 350 + 400 * std::sin(t), model::NodeKind::Line});
        }
        layer.contours.push_back(std::move(c));
    }
    return layer;
}

// The application drawn whole, frame by frame, on a headless toolkit context.
struct Window {
    test::HeadlessEnv env;
    test::HeadlessEnv::Made made = env.make();
    app::App& app = *made.app;
    test::HeadlessUi ui;
    platform::Frame frame;

    Window() {
        ImGui::GetIO().DisplaySize = ImVec2(1400.f, 900.f);
        ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;  // as the window's renderer
    }
    // One frame of `App::update`; the vertices it handed the toolkit.
    std::size_t draw() {
        ImGui::NewFrame();
        app.update(frame);
        ImGui::Render();
        const ImDrawData* data = ImGui::GetDrawData();
        return data != nullptr ? static_cast<std::size_t>(data->TotalVtxCount) : 0;
    }
};

TEST(HugeDrawings, EditViewFramesStayWithinABudgetAndTheDrawingStillEdits) {
    for (const char* kind : {"identical", "contours", "nodes"}) {
        SCOPED_TRACE(kind);
        Window w;
        model::Font font;
        font.info.family = "Huge";
        auto g = model::Glyph::make("A", 0x41);
        g.layers.emplace(font.masters.front().id, huge_layer(kind));
        font.add_glyph(std::move(g));
        font.reindex();
        w.app.install_font(std::move(font), std::nullopt);
        w.app.show_welcome = false;
        w.app.doc().view = app::View::Edit;
        w.app.doc().edit_view.set_glyphs({"A"});
        w.app.touch();
        std::size_t most = 0;
        for (int i = 0; i < 4; ++i) most = std::max(most, w.draw());
        // The interface around the canvas takes a few thousand vertices; the drawing itself
        // (fill, outline, node markers) stays within its budgets.
        EXPECT_LT(most, 250000u);
        const std::size_t metrics_boxes = ui::side::sidebearings_measured();
        for (int i = 0; i < 3; ++i) (void)w.draw();
        EXPECT_EQ(ui::side::sidebearings_measured(), metrics_boxes) << "the side bearings are kept while the layer stays as it is";

        // Editing still works: the first contour's nodes move with an arrow key.
        const std::string m = w.app.doc().master_id;
        const auto& before = w.app.doc().font.glyph("A")->layers.at(m).contours.front().nodes.front();
        const double x = before.x;
        auto& view = w.app.doc().edit_view;
        view.clear_selection();
        for (std::size_t i = 0; i < w.app.doc().font.glyph("A")->layers.at(m).contours.front().nodes.size(); ++i)
            view.selected_nodes.insert(ui::editview::NodeRef{0, i});
        ImGui::GetIO().KeysDown[GLFW_KEY_RIGHT] = true;
        (void)w.draw();
        ImGui::GetIO().KeysDown[GLFW_KEY_RIGHT] = false;
        (void)w.draw();
        EXPECT_EQ(w.app.doc().font.glyph("A")->layers.at(m).contours.front().nodes.front().x, x + 1);
        EXPECT_EQ(w.app.doc().font.glyph("A")->layers.at(m).contours.back().nodes.back().x,
                  huge_layer(kind).contours.back().nodes.back().x + (std::string_view(kind) == "nodes" ? 1 : 0));
        // The side bearings follow the change.
        (void)w.draw();
        EXPECT_GT(ui::side::sidebearings_measured(), metrics_boxes);
    }
}

// A UFO of one glyph "A" holding the layer, as a designer might receive it.
void write_ufo(const std::filesystem::path& ufo, const model::Layer& layer) {
    std::filesystem::create_directories(ufo / "glyphs");
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    test::write_file(ufo / "metainfo.plist", head + "<dict><key>creator</key><string>test</string><key>formatVersion</key>"
                                                    "<integer>3</integer></dict></plist>\n");
    test::write_file(ufo / "fontinfo.plist", head + "<dict><key>familyName</key><string>Huge</string><key>unitsPerEm</key>"
                                                    "<integer>1000</integer></dict></plist>\n");
    test::write_file(ufo / "layercontents.plist", head + "<array><array><string>public.default</string><string>glyphs"
                                                         "</string></array></array></plist>\n");
    test::write_file(ufo / "glyphs" / "contents.plist", head + "<dict><key>A</key><string>A_.glif</string></dict></plist>\n");
    std::string glif = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<glyph name=\"A\" format=\"2\"><advance width=\"1000\"/>"
                       "<unicode hex=\"0041\"/><outline>";
    for (const model::Contour& c : layer.contours) {
        glif += "<contour>";
        for (const model::Node& n : c.nodes) glif += fmt::format("<point x=\"{}\" y=\"{}\" type=\"line\"/>", n.x, n.y);
        glif += "</contour>";
    }
    test::write_file(ufo / "glyphs" / "A_.glif", glif + "</outline></glyph>\n");
}

// Opening a big drawing in the background ends with the font open, or with a message; the
// frames drawn meanwhile and the Edit view's first frames on it do not fail.
TEST(HugeDrawings, OpeningInTheBackgroundEndsWithTheFontOrAMessage) {
    test::TempDir dir;
    for (const char* kind : {"identical", "contours", "nodes"}) {
        SCOPED_TRACE(kind);
        const model::Layer layer = huge_layer(kind);
        const std::filesystem::path ufo = dir.path() / (std::string(kind) + ".ufo");
        write_ufo(ufo, layer);
        Window w;
        w.app.open_path(ufo.string());
        ASSERT_TRUE(w.app.background.opening_task) << "a big file opens in the background";
        // The reader runs on its own thread: frames go on until it hands its answer over.
        for (int i = 0; i < 6000 && w.app.background.opening_task; ++i) {
            (void)w.draw();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(w.app.background.opening_task);
        ASSERT_TRUE(w.made.dialogs->errors.empty()) << w.app.status;
        const model::Glyph* a = w.app.doc().font.glyph("A");
        ASSERT_NE(a, nullptr) << w.app.status;
        EXPECT_EQ(a->layers.at(w.app.doc().master_id).contours.size(), layer.contours.size());
        w.app.doc().view = app::View::Edit;
        w.app.doc().edit_view.set_glyphs({"A"});
        for (int i = 0; i < 3; ++i) EXPECT_LT(w.draw(), 250000u);
    }
}

}  // namespace
}  // namespace quillery
