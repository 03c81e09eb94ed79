// Joining strokes and ends, stroke caps and guides through the application, the layer
// lookups of the editor, the family commands of open documents and the name/character
// lookups: statuses in both languages, byte for byte, and the pending step (a kept step
// undoes to the project text before and redoes to the text after; an idle or refused
// command leaves both histories as they were). Whole-font work above the threshold runs
// as the current task: one undo step, or nothing at all when cancelled.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

#include "app/app/automation_hooks.h"
#include "app/app/fonts.h"
#include "app/app/glyph_commands.h"
#include "app_test_util.h"
#include "app/app/lookups.h"
#include <fmt/format.h>

#include "core/curvature/curvature.h"
#include "core/edit/edit.h"
#include "core/model/glyph.h"
#include "core/open/open.h"
#include "core/project/project.h"
#include "support/headless_ui.h"

namespace quillery {
namespace {

using test::HeadlessEnv;
using Selection = std::set<std::pair<std::size_t, std::size_t>>;

model::Node node(double x, double y, model::NodeKind kind = model::NodeKind::Line) {
    model::Node n;
    n.x = x;
    n.y = y;
    n.kind = kind;
    return n;
}

model::Contour stroke(std::vector<model::Node> nodes) {
    model::Contour c;
    c.closed = false;
    nodes.front().kind = model::NodeKind::Move;
    c.nodes = std::move(nodes);
    return c;
}

// Two strokes whose ends touch (3 units apart) and a third far away: one join.
model::Layer touching_strokes() {
    model::Layer layer;
    layer.width = 600;
    layer.contours.push_back(stroke({node(0, 0), node(100, 0)}));
    layer.contours.push_back(stroke({node(103, 0), node(200, 50)}));
    layer.contours.push_back(stroke({node(400, 400), node(500, 400)}));
    return layer;
}

// Two strokes far apart, one of them curved (an off-curve handle at node 1).
model::Layer apart_strokes() {
    model::Layer layer;
    layer.width = 600;
    layer.contours.push_back(stroke({node(0, 0), node(30, 60, model::NodeKind::Off), node(100, 0, model::NodeKind::Curve)}));
    layer.contours.push_back(stroke({node(300, 0), node(400, 0)}));
    model::Layer square = test::square_layer();
    square.transform(model::Affine::translate(0, 300));
    layer.contours.push_back(square.contours[0]);
    return layer;
}

model::Font joins_lookups_sample_font() {
    model::Font font;
    const std::string m = font.masters.front().id;
    for (const char* name : {"A", "B", "C"}) {
        auto g = model::Glyph::make(name, static_cast<std::uint32_t>(name[0]));
        g.layers.emplace(m, touching_strokes());
        font.add_glyph(std::move(g));
    }
    auto apart = model::Glyph::make("D", 'D');
    apart.layers.emplace(m, apart_strokes());
    font.add_glyph(std::move(apart));
    font.add_glyph(model::Glyph::make("empty"));  // no layer at all
    font.reindex();
    return font;
}

std::string joins_lookups_text_of(const model::Font& font) {
    auto text = project::to_json(font);
    EXPECT_TRUE(text.has_value());
    return text ? *text : std::string();
}

struct JoinsLookupsBench {
    HeadlessEnv env;
    HeadlessEnv::Made made = env.make();
    app::App& app = *made.app;

    explicit JoinsLookupsBench(bool english = true, model::Font font = joins_lookups_sample_font()) {
        app.english = english;
        app.doc().font = std::move(font);
        app.doc().master_id = app.doc().font.masters.front().id;
        // Earlier history on both sides, which an idle command must leave alone.
        const std::string master = app.doc().master_id;
        app.checkpoint_layer(0, master, "earlier");
        app.checkpoint_layer(0, master, "undone");
        EXPECT_TRUE(app.undo_step());
    }
    void open(const std::string& glyph, Selection selection = {}) {
        app.doc().view = app::View::Edit;
        app.doc().edit_view.set_glyphs({glyph});
        app.doc().edit_view.selected_nodes = std::move(selection);
    }
    void overview(const std::vector<std::string>& names) {
        app.doc().view = app::View::Font;
        app.doc().fontview_state.grid_selection = app::glyph_index_set(app.doc().font, names);
    }
    const model::Layer& layer(const char* glyph) const {
        return app.doc().font.glyph(glyph)->layers.at(app.doc().master_id);
    }
};

std::vector<std::string> labels(const std::vector<app::UndoEntry>& list) {
    std::vector<std::string> out;
    for (const app::UndoEntry& e : list) out.push_back(e.label);
    return out;
}

// Runs `command` and checks the road: a step undoing to the text before and redoing to
// the text after when `changed`, otherwise both lists and the font untouched.
void joins_lookups_expect_road(JoinsLookupsBench& b, bool changed, const std::function<void()>& command) {
    const std::string before = joins_lookups_text_of(b.app.doc().font);
    const std::size_t undo = b.app.doc().undo.size();
    const std::vector<std::string> undo_labels = labels(b.app.doc().undo);
    const std::vector<std::string> redo_labels = labels(b.app.doc().redo);
    command();
    const std::string after = joins_lookups_text_of(b.app.doc().font);
    if (!changed) {
        EXPECT_EQ(after, before);
        EXPECT_EQ(labels(b.app.doc().undo), undo_labels);
        EXPECT_EQ(labels(b.app.doc().redo), redo_labels);
        return;
    }
    EXPECT_NE(after, before);
    ASSERT_EQ(b.app.doc().undo.size(), undo + 1);
    EXPECT_TRUE(b.app.doc().redo.empty());
    const std::string status = b.app.status;
    ASSERT_TRUE(b.app.undo_step());
    EXPECT_EQ(joins_lookups_text_of(b.app.doc().font), before);
    ASSERT_TRUE(b.app.redo_step());
    EXPECT_EQ(joins_lookups_text_of(b.app.doc().font), after);
    b.app.status = status;
}

TEST(JoinCommands, JoiningTouchingStrokes) {
    struct Case {
        const char* what;
        std::function<void(JoinsLookupsBench&)> setup;
        bool changed;
        std::size_t contours_of_a;
        const char* english;
        const char* french;
    };
    const std::vector<Case> cases = {
        {"open glyph: one join", [](JoinsLookupsBench& b) { b.open("A", {{0, 1}}); }, true, 2, "1\u00a0stroke join",
         "1\u00a0fusion de traits"},
        {"three glyphs of the overview under one step", [](JoinsLookupsBench& b) { b.overview({"A", "B", "C", "D"}); }, true, 2,
         "3\u00a0stroke joins", "3\u00a0fusions de traits"},
        {"nothing touches: no step", [](JoinsLookupsBench& b) { b.open("D", {{0, 0}}); }, false, 3,
         "No end touches another end.", "Aucun bout ne touche un autre bout."},
        {"no target at all", [](JoinsLookupsBench& b) { b.overview({}); }, false, 3, "No end touches another end.",
         "Aucun bout ne touche un autre bout."},
        {"glyph without the edited layer", [](JoinsLookupsBench& b) { b.open("empty"); }, false, 3, "No end touches another end.",
         "Aucun bout ne touche un autre bout."},
    };
    for (const Case& c : cases) {
        for (bool english : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (english ? " (en)" : " (fr)"));
            JoinsLookupsBench b(english);
            c.setup(b);
            b.app.doc().edit_view.join_hint = true;
            joins_lookups_expect_road(b, c.changed, [&] { app::join_touching_strokes(b.app); });
            EXPECT_EQ(b.app.status, english ? c.english : c.french);
            EXPECT_FALSE(b.app.doc().edit_view.join_hint) << "every run clears the canvas's hint";
            EXPECT_TRUE(b.app.doc().edit_view.selected_nodes.empty());
            EXPECT_EQ(b.layer("A").contours.size(), c.contours_of_a);
        }
    }
}

TEST(JoinCommands, JoiningTheTwoSelectedEnds) {
    const std::string joined_en = "Ends joined by a straight segment.";
    struct Case {
        const char* what;
        const char* glyph;
        Selection selection;
        app::View view;
        bool changed;
        const char* english;
        const char* french;
    };
    const std::vector<Case> cases = {
        {"two strokes far apart", "D", {{0, 2}, {1, 0}}, app::View::Edit, true, "Ends joined by a straight segment.",
         "Bouts joints par un segment droit."},
        {"the two ends of one stroke close it", "D", {{0, 0}, {0, 2}}, app::View::Edit, true,
         "Ends joined by a straight segment.", "Bouts joints par un segment droit."},
        {"an end and a handle: falls through, nothing touches", "D", {{0, 1}, {1, 0}}, app::View::Edit, false,
         "No end touches another end.", "Aucun bout ne touche un autre bout."},
        {"a node beyond the layer: falls through, touching strokes join", "A", {{1, 1}, {1, 5}}, app::View::Edit, true,
         "1\u00a0stroke join", "1\u00a0fusion de traits"},
        {"three nodes: touching strokes only", "A", {{0, 0}, {1, 0}, {2, 0}}, app::View::Edit, true,
         "1\u00a0stroke join", "1\u00a0fusion de traits"},
        {"a closed contour refuses", "D", {{2, 0}, {1, 0}}, app::View::Edit, false, "No end touches another end.",
         "Aucun bout ne touche un autre bout."},
        {"the Font view joins touching strokes of its targets", "D", {{0, 2}, {1, 0}}, app::View::Font, false,
         "No end touches another end.", "Aucun bout ne touche un autre bout."},
    };
    for (const Case& c : cases) {
        for (bool english : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (english ? " (en)" : " (fr)"));
            JoinsLookupsBench b(english);
            b.open(c.glyph, c.selection);
            if (c.view == app::View::Font) b.overview({c.glyph});
            joins_lookups_expect_road(b, c.changed, [&] { app::join_selected_ends(b.app); });
            EXPECT_EQ(b.app.status, english ? c.english : c.french);
            EXPECT_TRUE(b.app.doc().edit_view.selected_nodes.empty());
            if (std::string(c.english) == joined_en) {
                model::Layer expected = apart_strokes();
                auto it = c.selection.begin();
                ASSERT_TRUE(edit::join_ends(expected, *it, *std::next(it)));
                EXPECT_EQ(b.layer(c.glyph), expected);
            }
        }
    }
}

// Ctrl+J, one frame of the shortcut handler: the two selected ends are joined, and
// without two selected ends the touching strokes are; one step either way, the press taken.
TEST(JoinCommands, TheJoinKeyJoinsTheSelectedEndsElseTheTouchingStrokes) {
    struct Case {
        const char* what;
        const char* glyph;
        Selection selection;
        const char* status;
        std::size_t contours;
    };
    const Case cases[] = {
        {"two selected ends far apart", "D", {{0, 2}, {1, 0}}, "Ends joined by a straight segment.", 2},
        {"no selection, two ends touch", "A", {}, "1\u00a0stroke join", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JoinsLookupsBench b;
        b.open(c.glyph, c.selection);
        bool left = true;
        joins_lookups_expect_road(b, true, [&] {
            test::HeadlessUi ui;
            ImGuiIO& io = ImGui::GetIO();
            io.KeyCtrl = true;
            io.KeysDown[GLFW_KEY_J] = true;
            ui.frame([&] {
                b.app.handle_shortcuts();
                left = ImGui::IsKeyPressed(GLFW_KEY_J, false);
            });
        });
        EXPECT_FALSE(left);
        EXPECT_EQ(b.app.status, c.status);
        EXPECT_EQ(b.layer(c.glyph).contours.size(), c.contours);
    }
}

TEST(JoinCommands, TheJoinLineOfScriptsJoinsEveryTargetAsTheCoreOperationDoes) {
    JoinsLookupsBench b;
    b.overview({"A", "B", "C", "D", "empty"});
    app::scenario_step(b.app, "join");
    model::Layer expected = touching_strokes();
    EXPECT_EQ(edit::join_touching(expected, app::touching_tolerance), 1u);
    for (const char* name : {"A", "B", "C"}) EXPECT_EQ(b.layer(name), expected) << name;
    EXPECT_EQ(b.layer("D"), apart_strokes());
    EXPECT_EQ(b.app.doc().undo.size(), 2u);
}

TEST(LayerCommands, StrokeCapsAndGuidesFromScriptLines) {
    struct Case {
        const char* line;
        Selection selection;
        bool changed;
        std::optional<double> cap;  // of node (1, 0), an open stroke's end
        const char* refusal;
    };
    const std::vector<Case> cases = {
        {"cap cut 30", {{1, 0}, {2, 0}}, true, 30.0, nullptr},
        {"cap cut", {{1, 0}}, true, 0.0, nullptr},
        {"cap cut word", {{1, 0}}, true, 0.0, nullptr},
        {"cap cut nan", {{1, 0}}, false, std::nullopt, "The angle is not a number."},
        {"cap cut -inf", {{1, 0}}, false, std::nullopt, "The angle is not a number."},
        {"cap cut 12", {{2, 0}, {7, 0}, {1, 9}}, false, std::nullopt, "Nothing changed."},  // closed, beyond the layer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        JoinsLookupsBench b;
        b.app.status = "kept";
        b.open("D", c.selection);
        joins_lookups_expect_road(b, c.changed, [&] { app::scenario_step(b.app, c.line); });
        EXPECT_EQ(b.layer("D").contours[1].nodes[0].cap, c.cap);
        EXPECT_FALSE(b.layer("D").contours[2].nodes[0].cap) << "closed contours keep round ends";
        EXPECT_EQ(b.app.status, c.refusal ? c.refusal : "kept") << "the command has no message of its own";
        if (c.changed) { EXPECT_TRUE(b.app.doc().edit_view.selected_nodes.empty()); }
    }
    {
        SCOPED_TRACE("cap alone removes, in French the refusal too");
        JoinsLookupsBench b(false);
        b.open("D", {{1, 0}});
        app::scenario_step(b.app, "cap cut 45");
        b.open("D", {{1, 0}});
        joins_lookups_expect_road(b, true, [&] { app::scenario_step(b.app, "cap"); });
        EXPECT_FALSE(b.layer("D").contours[1].nodes[0].cap);
        b.open("D", {{1, 0}});
        app::scenario_step(b.app, "cap cut nan");
        EXPECT_EQ(b.app.status, "L’angle n’est pas un nombre.");
    }
    struct GuideCase {
        const char* line;
        double angle;
        bool global;
    };
    for (const GuideCase& g : {GuideCase{"guide", 0, false}, GuideCase{"guide v", 0, false},
                               GuideCase{"guide local v", 90, false}, GuideCase{"guide global v", 90, true}}) {
        SCOPED_TRACE(g.line);
        JoinsLookupsBench b;
        b.app.settings.show_guides = false;
        b.open("D");
        joins_lookups_expect_road(b, true, [&] { app::scenario_step(b.app, g.line); });
        const auto& guides = g.global ? b.app.doc().font.masters.front().guides : b.layer("D").guides;
        ASSERT_EQ(guides.size(), 1u);
        EXPECT_EQ(guides[0].angle, g.angle);
        EXPECT_EQ(guides[0].x, 300);  // half the advance
        EXPECT_TRUE(b.app.settings.show_guides);
    }
}

TEST(LayerLookups, BoundsOfTheDrawingAndTheSelectedSeam) {
    JoinsLookupsBench b;
    model::Font& font = b.app.doc().font;
    const std::string m = b.app.doc().master_id;
    // Components only: no box.
    auto composite = model::Glyph::make("composite");
    model::Layer only_components;
    only_components.components.push_back(model::Component{"A", {}, false});
    composite.layers.emplace(m, only_components);
    font.add_glyph(std::move(composite));
    // A curve whose control points reach y = 100: the box is the curve's (y up to 75).
    auto arch = model::Glyph::make("arch");
    model::Layer curve;
    curve.contours.push_back(stroke({node(0, 0), node(0, 100, model::NodeKind::Off), node(100, 100, model::NodeKind::Off),
                                     node(100, 0, model::NodeKind::Curve)}));
    arch.layers.emplace(m, curve);
    model::Layer alternate = curve;
    alternate.transform(model::Affine::translate(1000, 0));
    arch.layers.emplace("alternate", alternate);
    font.add_glyph(std::move(arch));
    font.reindex();
    EXPECT_FALSE(app::layer_bounds(b.app, *font.glyph_index("composite")));
    EXPECT_FALSE(app::layer_bounds(b.app, *font.glyph_index("empty")));
    EXPECT_FALSE(app::layer_bounds(b.app, 9999));
    const std::size_t arch_index = *font.glyph_index("arch");
    auto box = app::layer_bounds(b.app, arch_index);
    ASSERT_TRUE(box);
    EXPECT_DOUBLE_EQ(box->y1, 75.0);
    EXPECT_DOUBLE_EQ(box->x0, 0.0);
    b.open("arch");
    b.app.doc().layer_override = "alternate";
    box = app::layer_bounds(b.app, arch_index);
    ASSERT_TRUE(box);
    EXPECT_DOUBLE_EQ(box->x0, 1000.0) << "the edited layer under the override";

    // Seams: nodes (0, 0) carries id 7 that the list lacks, (1, 0) id 5 that it has.
    model::Layer& d = font.glyphs[*font.glyph_index("D")].layers.at(m);
    d.seams.push_back(model::Seam{5});
    d.contours[1].nodes[0].seam = 5;
    struct Case {
        const char* what;
        Selection selection;
        std::optional<std::uint32_t> seam;
    };
    for (const Case& c : {Case{"listed seam", {{1, 0}}, 5u}, Case{"nothing selected", {}, std::nullopt},
                          Case{"out of range skipped", {{0, 99}, {1, 0}, {9, 0}}, 5u},
                          Case{"unsewn node skipped", {{0, 0}, {1, 0}}, 5u}}) {
        SCOPED_TRACE(c.what);
        b.open("D", c.selection);
        const auto seam = app::selected_seam(b.app);
        EXPECT_EQ(seam ? std::optional<std::uint32_t>(seam->id) : std::nullopt, c.seam);
    }
    d.contours[0].nodes[0].seam = 7;
    b.open("D", {{0, 0}, {1, 0}});
    EXPECT_FALSE(app::selected_seam(b.app)) << "the first sewn node's seam is missing: later nodes are not looked at";
    b.open("D", {{1, 0}});
    b.app.doc().layer_override = "absent";
    ASSERT_TRUE(app::selected_seam(b.app)) << "an override the glyph lacks: the master's layer is searched";
    b.app.doc().edit_view.set_glyphs({});
    EXPECT_FALSE(app::selected_seam(b.app));
}

TEST(DocumentCommands, FamilyKeysVerticalMetricsAndLossyPaths) {
    EXPECT_EQ(app::family_key("Noto Sans-Display 2"), "notosansdisplay2");
    EXPECT_EQ(app::family_key("ÉCOLE · Ⅻ"), "écoleⅻ");
    EXPECT_EQ(app::family_key(" -·- "), "");
    EXPECT_EQ(app::lossy_string("a\xff" "b"), "a\uFFFD" "b");
    EXPECT_EQ(app::lossy_string("été"), "été");

    JoinsLookupsBench b;
    b.app.doc().font.info.family = "Quill Sans";
    const std::string key = app::family_key("quill sans");
    EXPECT_TRUE(b.app.document_has_family_key(key, b.app.active_index()));
    EXPECT_FALSE(b.app.document_has_family_key(key, 99));
    model::Font other = joins_lookups_sample_font();
    other.info.family = "QUILL SANS";  // differs only in case
    b.app.add_document(std::move(other), std::nullopt);
    const std::size_t parked = b.app.active_index();
    EXPECT_TRUE(b.app.document_has_family_key(key, parked)) << "the key ignores case";
    b.app.switch_document(0);
    b.app.status.clear();
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        joins_lookups_expect_road(b, false, [&] { EXPECT_EQ(ui::info::set_line_values(b.app, 900, bad, 0), 0u); });
        EXPECT_EQ(b.app.status, "The vertical metrics must be finite numbers: nothing changed.");
    }
    joins_lookups_expect_road(b, true, [&] { EXPECT_EQ(ui::info::set_line_values(b.app, 900, -250, 0), 1u); });
    EXPECT_TRUE(b.app.documents[parked].undo.empty()) << "another family name byte for byte: untouched";
    b.app.english = false;
    joins_lookups_expect_road(b, false, [&] { EXPECT_EQ(ui::info::set_line_values(b.app, std::numeric_limits<double>::quiet_NaN(), 0, 0), 0u); });
    EXPECT_EQ(b.app.status, "Les métriques verticales doivent être des nombres finis\u00a0: rien n’a changé.");
}

TEST(DocumentCommands, OpeningAPathInAnAutomationRunThatIsOpenOnlyBringsItForward) {
    HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app::automation_mode.store(true);
    const auto file = test::write_sample(env.dir / "s.quillery");
    app.open_path(file.string());
    ASSERT_EQ(app.doc().path, std::filesystem::canonical(file).string());
    const std::size_t count = app.documents.size();
    app.new_document();
    app.open_path(file.string());
    EXPECT_EQ(app.documents.size(), count + 1) << "the new document stays, no copy of the file is opened";
    EXPECT_EQ(app.doc().path, std::filesystem::canonical(file).string());
}

TEST(Lookups, NamesCharactersAndIndices) {
    model::Font font = joins_lookups_sample_font();
    const auto index = [&](const char* name) { return *font.glyph_index(name); };
    EXPECT_EQ(app::glyphs_for_text(font, "ABAé?"), (std::vector<std::string>{"A", "B", "A"}));
    EXPECT_EQ(app::glyphs_for_chars(font, {'C', 'x', 'A'}), (std::vector<std::size_t>{index("C"), index("A")}));
    EXPECT_EQ(app::glyph_names_of(font, {index("D"), 999, index("A")}), (std::vector<std::string>{"D", "A"}));
    EXPECT_EQ(app::codepoints_of(font, {index("empty"), index("B")}), (std::vector<std::uint32_t>{0, 'B'}));
    // By name, else by the code point when it is not 0; found neither way: skipped.
    EXPECT_EQ(app::request_glyphs(font, {"B", "Z", "Y", "X"}, {0, 'A', 0}),
              (std::vector<std::size_t>{index("B"), index("A")}));
    EXPECT_EQ(app::missing_charset_codepoints(font, {"A", "eacute", "notaname", "dieresiscomb"}),
              (std::vector<std::uint32_t>{0xE9, 0x308}));
    EXPECT_EQ(app::glyph_index_set(font, {"D", "A", "D", "nope"}), (std::set<std::size_t>{index("A"), index("D")}));
    const auto stems = app::stem_widths_by_master(font, {font.masters.front().id, "absent"});
    EXPECT_EQ(stems.size(), 2u);
    EXPECT_FALSE(stems.at("absent"));

    std::vector<model::Component> components(3);
    components[1].aligned = true;
    EXPECT_EQ(app::align_components_collect(components, std::nullopt, true), (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(app::align_components_collect(components, 1, true), (std::vector<std::size_t>{}));
    EXPECT_EQ(app::align_components_collect(components, 1, false), (std::vector<std::size_t>{1}));
    EXPECT_EQ(app::align_components_collect(components, 7, false), (std::vector<std::size_t>{}));

    const model::Layer d = apart_strokes();
    EXPECT_EQ(app::contour_node_pairs(d.contours[0], 0, 0, 99), (Selection{{0, 0}, {0, 2}})) << "handles left out";
    EXPECT_EQ(app::contour_node_pairs(d.contours[0], 4, 1, 2), (Selection{}));
    EXPECT_EQ(app::all_node_pairs(d).size(), 3u + 2u + 4u);
}

void joins_lookups_wait_for_task(app::App& app) {
    for (int i = 0; i < 6000 && app.background.task; ++i) {
        app.poll_current();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(app.background.task);
}

// Above the threshold a target command is the current task: its result equals the core
// operation on every layer, as one undo step; cancelled, it changes nothing.
TEST(WholeFontWork, ATargetCommandOnEveryGlyphOfMulishRunsAsOneCancellableTask) {
    const auto file = test::corpus_dir() / "mulish/Mulish.glyphs";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "corpus absent";
    auto opened = open::open_font(file.string());
    ASSERT_TRUE(opened.has_value()) << opened.error();
    ASSERT_GE(opened->glyphs.size(), app::App::target_task_threshold);
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "finished");
        JoinsLookupsBench b(true, *opened);
        b.app.doc().undo.clear();
        b.app.doc().redo.clear();
        const std::string before = joins_lookups_text_of(b.app.doc().font);
        b.app.doc().view = app::View::Font;
        for (std::size_t i = 0; i < b.app.doc().font.glyphs.size(); ++i) b.app.doc().fontview_state.grid_selection.insert(i);
        app::balance_handles(b.app);
        ASSERT_TRUE(b.app.background.task.has_value());
        if (cancel) b.app.cancel_task();
        joins_lookups_wait_for_task(b.app);
        if (cancel) {
            EXPECT_EQ(joins_lookups_text_of(b.app.doc().font), before);
            EXPECT_TRUE(b.app.doc().undo.empty());
            EXPECT_EQ(b.app.status, "Balance handles: cancelled, the font is untouched.");
            continue;
        }
        ASSERT_EQ(b.app.doc().undo.size(), 1u);
        std::size_t total = 0;
        model::Font expected = *opened;
        for (model::Glyph& g : expected.glyphs)
            if (auto it = g.layers.find(b.app.doc().master_id); it != g.layers.end())
                total += curvature::balance(it->second, {});
        EXPECT_EQ(joins_lookups_text_of(b.app.doc().font), joins_lookups_text_of(expected));
        EXPECT_EQ(b.app.status, total == 1 ? "1\u00a0segment balanced" : fmt::format("{}\u00a0segments balanced", total));
        b.app.undo_and_refresh();
        EXPECT_EQ(joins_lookups_text_of(b.app.doc().font), before);
    }
}

}  // namespace
}  // namespace quillery
