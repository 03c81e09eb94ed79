// The selection commands of the glyph editor through the application: which nodes and
// contours they reach, their statuses in both languages, and the pending step: a kept
// step undoes to the font before and redoes to the font after, an idle or refused
// command leaves both histories as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "app/app/glyph_commands.h"
#include "app_test_util.h"
#include "core/align/align.h"
#include "core/edit/edit.h"
#include "core/model/glyph.h"
#include "core/open/open.h"
#include "core/project/project.h"

namespace quillery {
namespace {

using test::HeadlessEnv;
using Selection = std::set<std::pair<std::size_t, std::size_t>>;

// Three 100-unit squares with their left edges at x 0, 101 and 400.
model::Layer three_squares() {
    // Each square is 100 wide, so the contours span 0 to 100, 101 to 201 and 400 to 500. The gaps
    // of 1 and 199 are deliberately unequal: an even spread puts the middle square's left edge at
    // 200, and several tests below expect that number.
    model::Layer layer;
    layer.width = 600;
    for (double left : {0.0, 101.0, 400.0}) {
        // A fresh square is built on each pass, so a shift applies to one contour only and does
        // not add up with the shifts before it.
        model::Layer square = test::square_layer();
        square.transform(model::Affine::translate(left, 0));
        layer.contours.push_back(square.contours[0]);
    }
    return layer;
}

// The order of adding fixes the glyph indices that grid_selection uses below: A is 0, B is 1, C is
// 2 and the layerless glyph is 3. All three lettered glyphs start out with identical outlines, so
// a test can tell which of them a command reached.
model::Font glyph_commands_sample_font() {
    model::Font font;
    for (const char* name : {"A", "B", "C"}) {
        auto g = model::Glyph::make(name, static_cast<std::uint32_t>(name[0]));
        // The layer is filed under the first master's id, while the bench looks it up under the
        // document's master_id. The two ids have to agree, or the lookup in layer() throws.
        g.layers.emplace(font.masters.front().id, three_squares());
        font.add_glyph(std::move(g));
    }
    font.add_glyph(model::Glyph::make("empty"));  // no layer at all
    font.reindex();
    return font;
}

// Serialises the whole font, so comparing two of these texts also catches a change in a glyph the
// command should not have touched. A failed serialisation records a test failure and returns an
// empty text, so two failed texts comparing equal cannot hide the problem.
std::string glyph_commands_text_of(const model::Font& font) {
    auto text = project::to_json(font);
    EXPECT_TRUE(text.has_value());
    return text ? *text : std::string();
}

// One fresh application per case. The member order matters: members are initialised in the order
// of declaration, `made` is built from `env`, and `app` refers to an object that `made` holds.
struct GlyphCommandsBench {
    HeadlessEnv env;
    HeadlessEnv::Made made = env.make();
    app::App& app = *made.app;

    explicit GlyphCommandsBench(bool english = true) {
        app.english = english;
        app.doc().font = glyph_commands_sample_font();
        // Earlier history on both sides, which an idle command must leave alone.
        const std::string master = app.doc().master_id;
        // Two checkpoints followed by one undo leave one entry on the undo list and one on the
        // redo list. With either list empty, a command that wrongly cleared it would go unnoticed.
        app.checkpoint_layer(0, master, "earlier");
        app.checkpoint_layer(0, master, "undone");
        EXPECT_TRUE(app.undo_step());
    }
    // The selection is assigned last, so it stands whatever set_glyphs does to it. The name is not
    // checked against the font, which lets a test open a glyph that does not exist.
    void open(const std::string& glyph, Selection selection = {}) {
        app.doc().view = app::View::Edit;
        app.doc().edit_view.set_glyphs({glyph});
        app.doc().edit_view.selected_nodes = std::move(selection);
    }
    // Returns a reference into the document's own font, so fetch it again after a command, undo or
    // redo instead of keeping it. The glyph must exist, because the result of the lookup is
    // dereferenced without a test.
    const model::Layer& layer(const char* glyph) const {
        return app.doc().font.glyph(glyph)->layers.at(app.doc().master_id);
    }
    // Hands out a copy of the node, and at() throws for an index out of range, so a missing
    // contour or node fails the test instead of reading stray memory.
    model::Node node(const char* glyph, std::size_t c, std::size_t n) const { return layer(glyph).contours.at(c).nodes.at(n); }
};

// Runs `command` and checks the road: a step undoing to the text before and redoing to
// the text after when `changed`, otherwise both lists and the font untouched.
void expect_road(GlyphCommandsBench& b, bool changed, const std::function<void()>& command) {
    // After a changing command the font is left redone, in its state after the command, with the
    // new step last on the undo list. Callers rely on this when they read nodes, the status, the
    // selection or undo.back() afterwards, so those checks also fail if undo or redo disturbs any
    // of them.
    const std::string before = glyph_commands_text_of(b.app.doc().font);
    // Only the labels are compared, which is enough to notice an entry that was added, dropped or
    // reordered under a different name.
    const auto labels = [](const std::vector<app::UndoEntry>& list) {
        std::vector<std::string> out;
        for (const app::UndoEntry& e : list) out.push_back(e.label);
        return out;
    };
    const std::size_t undo = b.app.doc().undo.size();
    const std::vector<std::string> undo_labels = labels(b.app.doc().undo);
    const std::vector<std::string> redo_labels = labels(b.app.doc().redo);
    // The flag is compared with its earlier value and not with false, since the bench has already
    // taken steps of its own.
    const bool modified = b.app.doc().modified;
    command();
    const std::string after = glyph_commands_text_of(b.app.doc().font);
    if (!changed) {
        EXPECT_EQ(after, before);
        EXPECT_EQ(labels(b.app.doc().undo), undo_labels);
        EXPECT_EQ(labels(b.app.doc().redo), redo_labels);
        EXPECT_EQ(b.app.doc().modified, modified);
        return;
    }
    EXPECT_NE(after, before);
    EXPECT_TRUE(b.app.doc().modified);
    // ASSERT leaves this helper only, not the calling test, so the caller's later checks still run
    // after a failure here.
    ASSERT_EQ(b.app.doc().undo.size(), undo + 1);
    // The bench put an entry on the redo list beforehand, so an empty list here means the new step
    // really cleared it.
    EXPECT_TRUE(b.app.doc().redo.empty());
    ASSERT_TRUE(b.app.undo_step());
    EXPECT_EQ(glyph_commands_text_of(b.app.doc().font), before);
    ASSERT_TRUE(b.app.redo_step());
    EXPECT_EQ(glyph_commands_text_of(b.app.doc().font), after);
}

TEST(GlyphCommands, AligningNodes) {
    // The reminder is expected behind the count in every row of the table, including the rows
    // where nodes did move.
    const std::string reminder_en = " · at least two nodes are needed (three to distribute)";
    const std::string reminder_fr = " · il faut au moins deux nœuds (trois pour répartir)";
    struct Case {
        const char* what;
        // As the rows show, 0 aligns left, 1 centres in x, 3 aligns to the top, and 6 and 7 spread
        // the nodes.
        std::uint8_t mode;
        Selection selection;
        bool open;
        bool changed;
        const char* english;
        // French uses the singular for zero as well as for one, whereas English uses the singular
        // for one only, so the rows with a zero count differ in number between the two languages.
        const char* french;
        std::function<void(const GlyphCommandsBench&)> check;
    };
    // The count is of nodes that moved, not of nodes selected. In the top case the node at y 0
    // rises to 100 and the other is already there, giving 1. In the spread case the ends at x 0
    // and 400 stay and the middle goes from 101 to 200, again giving 1. Indices that match no
    // contour or node are passed over without an error.
    const std::vector<Case> cases = {
        {"two nodes already sharing their x, aligned left", 0, {{0, 0}, {0, 1}}, true, false, "0\u00a0nodes moved",
         "0\u00a0nœud déplacé", nullptr},
        {"two nodes at x 0 and 101 centred", 1, {{0, 0}, {1, 0}}, true, true, "2\u00a0nodes moved",
         "2\u00a0nœuds déplacés",
         [](const GlyphCommandsBench& b) {
             // The middle of 0 and 101 is 50.5, and the expected 51 shows that the result is
             // rounded to a whole unit. Both nodes leave their place, hence the count of 2.
             EXPECT_EQ(b.node("A", 0, 0).x, 51);
             EXPECT_EQ(b.node("A", 1, 0).x, 51);
         }},
        {"one node", 2, {{0, 0}}, true, false, "0\u00a0nodes moved", "0\u00a0nœud déplacé", nullptr},
        {"top of a low and a high node", 3, {{0, 0}, {0, 1}}, true, true, "1\u00a0node moved", "1\u00a0nœud déplacé",
         [](const GlyphCommandsBench& b) { EXPECT_EQ(b.node("A", 0, 0).y, 100); }},
        {"three nodes spread, the middle one moved", 6, {{0, 0}, {1, 0}, {2, 0}}, true, true, "1\u00a0node moved",
         "1\u00a0nœud déplacé", [](const GlyphCommandsBench& b) { EXPECT_EQ(b.node("A", 1, 0).x, 200); }},
        {"two nodes spread", 7, {{0, 0}, {0, 1}}, true, false, "0\u00a0nodes moved", "0\u00a0nœud déplacé", nullptr},
        {"a selection outside the layer", 0, {{7, 0}, {0, 9}}, true, false, "0\u00a0nodes moved", "0\u00a0nœud déplacé",
         nullptr},
    };
    for (const Case& c : cases) {
        for (bool english : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (english ? " (English)" : " (French)"));
            GlyphCommandsBench b(english);
            b.open("A", c.selection);
            expect_road(b, c.changed, [&] { app::align_nodes(b.app, c.mode); });
            EXPECT_EQ(b.app.status, std::string(english ? c.english : c.french) + (english ? reminder_en : reminder_fr));
            // The selection has to survive as it was given, even the entries that point outside
            // the layer.
            EXPECT_EQ(b.app.doc().edit_view.selected_nodes, c.selection);
            // Rows without a position to verify carry a null function, which must not be called.
            if (c.check) c.check(b);
        }
    }
    for (bool english : {true, false}) {
        GlyphCommandsBench b(english);
        // The Edit view is set without giving it a glyph, so the command should ask for one, and
        // this message comes without the reminder.
        b.app.doc().view = app::View::Edit;
        expect_road(b, false, [&] { app::align_nodes(b.app, 0); });
        EXPECT_EQ(b.app.status, english ? "Open a glyph in the Edit view." : "Ouvrez un glyphe dans la vue Édition.");
    }
}

TEST(GlyphCommands, DistributingContours) {
    // One node in each contour, at differing node indices, since a single node is enough to bring
    // in its whole contour.
    const Selection three = {{0, 0}, {1, 2}, {2, 3}};
    struct Case {
        const char* what;
        bool font_view;
        Selection selection;
        const char* glyph;
        bool changed;
        const char* english;
        const char* french;
    };
    // The minimum counts contours and not nodes: the first row selects four nodes but only two
    // contours and is refused. In the Font view the number in the status adds up over the glyphs,
    // one contour in each of two. A glyph without the layer reports zero instead of an error.
    const std::vector<Case> cases = {
        {"two contours", false, {{0, 0}, {0, 1}, {1, 0}, {1, 2}}, "A", false, "Select nodes of at least three contours.",
         "Sélectionnez des nœuds d’au moins trois contours."},
        {"three contours of the open glyph", false, three, "A", true, "1\u00a0contour distributed",
         "1\u00a0contour réparti"},
        {"the same contours in two glyphs of the Font view", true, three, "A", true, "2\u00a0contours distributed",
         "2\u00a0contours répartis"},
        {"a glyph without the edited layer", false, three, "empty", false, "0\u00a0contours distributed",
         "0\u00a0contour réparti"},
    };
    for (const Case& c : cases) {
        for (bool english : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (english ? " (English)" : " (French)"));
            GlyphCommandsBench b(english);
            b.open(c.glyph, c.selection);
            // open() has just set the Edit view on A, so the view must be switched afterwards.
            // Indices 0 and 1 stand for A and B, which leaves C as the untouched control.
            if (c.font_view) {
                b.app.doc().view = app::View::Font;
                b.app.doc().fontview_state.grid_selection = {0, 1};
            }
            expect_road(b, c.changed, [&] { app::distribute_contours(b.app, true); });
            EXPECT_EQ(b.app.status, english ? c.english : c.french);
            EXPECT_EQ(b.app.doc().edit_view.selected_nodes, c.selection);
            if (c.changed) {
                // From 0 to 500 the three widths of 100 leave 200 units of space, so each gap
                // becomes 100 and the middle contour starts at 100 + 100 = 200.
                EXPECT_EQ(b.node("A", 1, 0).x, 200);
                // B holds the same contours as A, so it shows whether the command went past the
                // open glyph: it should move in the Font view only.
                EXPECT_EQ(b.node("B", 1, 0).x, c.font_view ? 200 : 101);
                EXPECT_EQ(b.node("C", 1, 0).x, 101);
                // A step on a single glyph is labelled with its name, a step on several with their
                // number.
                EXPECT_EQ(b.app.doc().undo.back().label,
                          c.font_view ? (english ? "Edit · 2\u00a0glyphs" : "Modification · 2\u00a0glyphes")
                                      : (english ? "Edit · A" : "Modification · A"));
            }
        }
    }
    // Contours already evenly spread: nothing to keep.
    GlyphCommandsBench b;
    b.open("A", three);
    // This first run does the spreading and takes its own step. expect_road then records its
    // starting state afterwards, so only the second, idle run is judged.
    app::distribute_contours(b.app, true);
    expect_road(b, false, [&] { app::distribute_contours(b.app, true); });
    EXPECT_EQ(b.app.status, "0\u00a0contours distributed");
}

TEST(GlyphCommands, DuplicatingContours) {
    // Copies go behind the existing contours, so the first copy in a glyph of three has index 3,
    // and all four of its nodes end up selected.
    const Selection copy_of_first = {{3, 0}, {3, 1}, {3, 2}, {3, 3}};
    {
        SCOPED_TRACE("one node of a three-contour glyph, then the copy again");
        GlyphCommandsBench b;
        b.open("A", {{0, 2}});
        expect_road(b, true, [&] { app::duplicate_contours(b.app); });
        EXPECT_EQ(b.app.status, "Contours duplicated (offset by 20 units); drag them.");
        EXPECT_EQ(b.app.doc().undo.back().label, "Duplicate contours · A");
        ASSERT_EQ(b.layer("A").contours.size(), 4u);
        EXPECT_EQ(b.node("A", 3, 0).x, 20);
        EXPECT_EQ(b.node("A", 3, 0).y, 20);
        EXPECT_EQ(b.app.doc().edit_view.selected_nodes, copy_of_first);
        // The selection now lies on the copy, so the second run duplicates the copy and not the
        // original: 0 + 20 + 20 = 40. Had the selection stayed on the first contour, the new one
        // would start at 20.
        app::duplicate_contours(b.app);
        ASSERT_EQ(b.layer("A").contours.size(), 5u);
        EXPECT_EQ(b.node("A", 4, 0).x, 40);
    }
    {
        SCOPED_TRACE("nothing selected, in French");
        GlyphCommandsBench b(false);
        b.open("A");
        expect_road(b, true, [&] { app::duplicate_contours(b.app); });
        EXPECT_EQ(b.app.status, "Contours dupliqués (décalés de 20\u00a0unités)\u00a0; glissez-les.");
        // An empty selection means the whole layer, so three contours become six, and the three
        // copies of four nodes each give twelve selected nodes.
        EXPECT_EQ(b.layer("A").contours.size(), 6u);
        EXPECT_EQ(b.app.doc().edit_view.selected_nodes.size(), 12u);
        // The set is ordered by contour and then by node, so its first entry shows that no
        // original contour is still selected.
        EXPECT_EQ(b.app.doc().edit_view.selected_nodes.begin()->first, 3u);
    }
    {
        SCOPED_TRACE("two nodes of one contour");
        GlyphCommandsBench b;
        b.open("A", {{1, 0}, {1, 3}});
        app::duplicate_contours(b.app);
        // Two selected nodes of the same contour yield one copy, not two. The contour starts at
        // 101, so its copy starts at 121.
        EXPECT_EQ(b.layer("A").contours.size(), 4u);
        EXPECT_EQ(b.node("A", 3, 0).x, 121);
    }
    for (bool english : {true, false}) {
        SCOPED_TRACE("the Font view, then no open glyph");
        GlyphCommandsBench b(english);
        b.app.doc().fontview_state.grid_selection = {0};
        // open() has not been called yet. In the Font view the command should do nothing and say
        // nothing, so a marker text is placed in the status to show that it was not overwritten.
        b.app.status = "before";
        expect_road(b, false, [&] { app::duplicate_contours(b.app); });
        EXPECT_EQ(b.app.status, "before");
        // No glyph has this name, so the Edit view has nothing to work on, and here the command
        // does give a message.
        b.open("nothing");
        expect_road(b, false, [&] { app::duplicate_contours(b.app); });
        EXPECT_EQ(b.app.status, english ? "No active glyph." : "Aucun glyphe actif.");
    }
}

TEST(GlyphCommands, ScalingAndRotating) {
    {
        SCOPED_TRACE("a factor of one rounds every node to tenths");
        GlyphCommandsBench b;
        // With whole-unit coordinates off, results are rounded to tenths, so 400.04 becomes 400.
        // With the setting on, the same result would not show which rounding was used.
        b.app.settings.int_coords = false;
        b.open("A");
        // The node is edited directly, without an undo step, before expect_road records its
        // starting text. Undoing the command must therefore bring back 400.04.
        b.app.doc().font.glyph("A")->layers.at(b.app.doc().master_id).contours[2].nodes[1].x = 400.04;
        expect_road(b, true, [&] { app::scale_selection(b.app, 1.0); });
        EXPECT_EQ(b.node("A", 2, 1).x, 400);
        // Already rounded: nothing to keep.
        expect_road(b, false, [&] { app::scale_selection(b.app, 1.0); });
        EXPECT_EQ(b.app.status, "Nothing changed.");
    }
    {
        SCOPED_TRACE("nothing selected: the whole layer about its outline's centre");
        GlyphCommandsBench b;
        b.open("A");
        b.app.status = "kept";
        expect_road(b, true, [&] { app::scale_selection(b.app, 0.5); });
        // The three squares reach from 0 to 500 and from 0 to 100, so the centre is (250, 50).
        // Halving the distance gives x = 250 - 125 = 125 and y = 50 - 25 = 25. The layer's width
        // of 600 plays no part, as its middle would give 150.
        EXPECT_EQ(b.node("A", 0, 0).x, 125);
        EXPECT_EQ(b.node("A", 0, 0).y, 25);
        // A successful scale writes no status of its own, so the text set before must still be
        // there.
        EXPECT_EQ(b.app.status, "kept");
    }
    {
        SCOPED_TRACE("selected nodes scale; the unselected are rounded with int_coords on");
        GlyphCommandsBench b;
        // Two opposite corners give a box centred on (50, 50). Doubling sends 0 to -50 and 100 to
        // 150.
        b.open("A", {{0, 0}, {0, 2}});
        b.app.doc().font.glyph("A")->layers.at(b.app.doc().master_id).contours[2].nodes[1].x = 400.4;
        app::scale_selection(b.app, 2.0);
        EXPECT_EQ(b.node("A", 0, 0).x, -50);
        EXPECT_EQ(b.node("A", 0, 2).y, 150);
        // This node is not selected and lies in another contour, yet 400.4 becomes 400: the
        // rounding covers the whole layer while the scaling covers the selection.
        EXPECT_EQ(b.node("A", 2, 1).x, 400);
        EXPECT_EQ(b.app.doc().edit_view.selected_nodes, (Selection{{0, 0}, {0, 2}}));
    }
    {
        SCOPED_TRACE("two quarter turns make a half turn");
        GlyphCommandsBench twice;
        GlyphCommandsBench once;
        // Three corners of the square keep the same bounding box after a quarter turn, so the
        // second turn uses the same centre (50, 50) as the first. With a selection whose box
        // moved, two quarter turns would not have to equal one half turn.
        for (GlyphCommandsBench* b : {&twice, &once}) b->open("A", {{0, 0}, {0, 1}, {0, 3}});
        app::rotate_selection(twice.app, std::numbers::pi / 2);
        app::rotate_selection(twice.app, std::numbers::pi / 2);
        app::rotate_selection(once.app, std::numbers::pi);
        EXPECT_EQ(glyph_commands_text_of(twice.app.doc().font), glyph_commands_text_of(once.app.doc().font));
        EXPECT_EQ(twice.node("A", 0, 3).x, 0);
        EXPECT_EQ(std::signbit(twice.node("A", 0, 0).y), false);
    }
    {
        SCOPED_TRACE("three glyphs of the Font view turn whole, one step");
        GlyphCommandsBench b;
        // Index 3 is the glyph without a layer. It is skipped without spoiling the step, yet the
        // label still counts it among the 4 chosen glyphs.
        b.app.doc().fontview_state.grid_selection = {0, 1, 2, 3};
        expect_road(b, true, [&] { app::rotate_selection(b.app, std::numbers::pi); });
        // Each glyph turns about its own centre at x 250, so its left edge at 0 lands on 500.
        for (const char* g : {"A", "B", "C"}) EXPECT_EQ(b.node(g, 0, 0).x, 500);
        EXPECT_EQ(b.app.doc().undo.back().label, "Edit · 4\u00a0glyphs");
    }
    struct Refused {
        const char* what;
        std::function<void(app::App&)> command;
        const char* english;
        const char* french;
    };
    // The last factor is itself finite, so a check of the argument alone would let it through.
    // Nodes lie up to 250 units from the centre, and 250 times 1e308 exceeds the range of a
    // double, so the result has to be tested before it is stored.
    const std::vector<Refused> refused = {
        {"a NaN factor", [](app::App& a) { app::scale_selection(a, NAN); }, "The scale factor is not a number.",
         "Le facteur d’échelle n’est pas un nombre."},
        {"an infinite factor", [](app::App& a) { app::scale_selection(a, -INFINITY); }, "The scale factor is not a number.",
         "Le facteur d’échelle n’est pas un nombre."},
        {"an infinite angle", [](app::App& a) { app::rotate_selection(a, INFINITY); }, "The angle is not a number.",
         "L’angle n’est pas un nombre."},
        {"a factor past the largest coordinate", [](app::App& a) { app::scale_selection(a, 1e308); },
         "The result does not fit: coordinates would be infinite.",
         "Le résultat ne tient pas\u00a0: des coordonnées seraient infinies."},
    };
    for (const Refused& r : refused) {
        for (bool english : {true, false}) {
            for (bool font_view : {false, true}) {
                SCOPED_TRACE(std::string(r.what) + (english ? " (English)" : " (French)") + (font_view ? ", Font view" : ""));
                GlyphCommandsBench b(english);
                b.open("A");
                if (font_view) {
                    b.app.doc().view = app::View::Font;
                    // With two glyphs chosen, a refusal must also leave the first one unchanged,
                    // not stop halfway through.
                    b.app.doc().fontview_state.grid_selection = {0, 1};
                }
                expect_road(b, false, [&] { r.command(b.app); });
                EXPECT_EQ(b.app.status, english ? r.english : r.french);
            }
        }
    }
}

model::Node node_at(double x, double y, model::NodeKind kind) {
    model::Node n;
    n.x = x;
    n.y = y;
    n.kind = kind;
    return n;
}

// Glyphs whose one contour has a known curvature case.
model::Layer curve_layer(std::initializer_list<model::Node> nodes, bool closed) {
    model::Layer layer;
    layer.width = 600;
    model::Contour c;
    c.nodes = nodes;
    c.closed = closed;
    layer.contours.push_back(c);
    return layer;
}

model::Font curvature_font() {
    using K = model::NodeKind;
    model::Font font;
    // The handles of the circle of radius 100 are 55.23 units long.
    const double h = 0.5523 * 100;
    // The order matters, because the last part of the curvature test picks glyphs 0, 2 and 4 by
    // index. In the first, the far handle runs from (100, 100) through (80, 30) and must grow
    // about 1.4 times to reach y = 0. In the second it runs through (95, 80) and would need 5
    // times its length.
    const std::pair<const char*, model::Layer> glyphs[] = {
        // A line into a curve whose far handle can reach the line's extension.
        {"join", curve_layer({node_at(-100, 0, K::Line), node_at(0, 0, K::Line), node_at(40, 0, K::Off),
                              node_at(80, 30, K::Off), node_at(100, 100, K::Curve)},
                             false)},
        // The same join whose far handle would have to grow too much.
        {"short", curve_layer({node_at(-100, 0, K::Line), node_at(0, 0, K::Line), node_at(40, 0, K::Off),
                               node_at(95, 80, K::Off), node_at(100, 100, K::Curve)},
                              false)},
        // One cubic with Tunni ratios 0.4 and 0.6.
        {"tunni", curve_layer({node_at(0, 0, K::Line), node_at(0, 40, K::Off), node_at(40, 100, K::Off),
                               node_at(100, 100, K::Curve)},
                              false)},
        {"circle", curve_layer({node_at(100, 0, K::Curve), node_at(100, h, K::Off), node_at(h, 100, K::Off),
                                node_at(0, 100, K::Curve), node_at(-h, 100, K::Off), node_at(-100, h, K::Off),
                                node_at(-100, 0, K::Curve), node_at(-100, -h, K::Off), node_at(-h, -100, K::Off),
                                node_at(0, -100, K::Curve), node_at(h, -100, K::Off), node_at(100, -h, K::Off)},
                               true)},
        {"square", test::square_layer()},
        // The circle with the handles at its first node of unequal lengths: the node is not
        // where the two curves' curvatures meet.
        {"lopsided", curve_layer({node_at(100, 0, K::Curve), node_at(100, 2 * h, K::Off), node_at(h, 100, K::Off),
                                  node_at(0, 100, K::Curve), node_at(-h, 100, K::Off), node_at(-100, h, K::Off),
                                  node_at(-100, 0, K::Curve), node_at(-100, -h, K::Off), node_at(-h, -100, K::Off),
                                  node_at(0, -100, K::Curve), node_at(h, -100, K::Off), node_at(100, -h, K::Off)},
                                 true)},
    };
    for (const auto& [name, layer] : glyphs) {
        auto g = model::Glyph::make(name);
        g.layers.emplace(font.masters.front().id, layer);
        font.add_glyph(std::move(g));
    }
    font.reindex();
    return font;
}

TEST(GlyphCommands, CurvatureCommands) {
    struct Case {
        const char* what;
        const char* glyph;
        Selection selection;
        std::function<void(app::App&)> command;
        bool changed;
        const char* english;
        const char* french;
    };
    const auto line = [](app::App& a) { app::smooth_line_curve_joins(a); };
    const auto balance = [](app::App& a) { app::balance_handles(a); };
    const auto harmonize = [](app::App& a) { app::harmonize_nodes(a); };
    const auto star = [](app::App& a) { app::toggle_star_node(a); };
    // Node indices count the handles too, so node 3 of the circle is its top point at (0, 100),
    // with a handle on each side. The join sits at node 1, which is why a selection of node 0
    // finds nothing to smooth. A slide of zero gets the same message as a corner, while NaN has
    // its own.
    const std::vector<Case> cases = {
        {"a line → curve join", "join", {}, line, true, "1\u00a0line → curve join smoothed",
         "1\u00a0jonction droite → courbe adoucie"},
        {"a join left for its short handle", "short", {}, line, false,
         "0\u00a0joins smoothed · 1\u00a0left (handle too short)",
         "0\u00a0jonction adoucie · 1\u00a0laissée (poignée trop courte)"},
        {"no join", "square", {}, line, false, "No line → curve join to smooth.",
         "Aucune jonction droite → courbe à adoucir."},
        {"a join outside the selection", "join", {{0, 0}}, line, false, "No line → curve join to smooth.",
         "Aucune jonction droite → courbe à adoucir."},
        {"an unbalanced segment", "tunni", {}, balance, true, "1\u00a0segment balanced", "1\u00a0segment équilibré"},
        {"balanced handles", "circle", {}, balance, false, "Handles already balanced.", "Poignées déjà équilibrées."},
        {"nothing to harmonize", "square", {}, harmonize, false,
         "Nothing to harmonize: aim at smooth nodes between two curves.",
         "Rien à harmoniser\u00a0: visez des nœuds lisses entre deux courbes."},
        {"a node between two unequal curves", "lopsided", {{0, 0}}, harmonize, true, "1\u00a0node harmonized",
         "1\u00a0nœud harmonisé"},
        {"a star between two curves", "circle", {{0, 3}}, star, true, "1\u00a0star node toggled",
         "1\u00a0nœud étoile basculé"},
        {"a star on a corner", "square", {{0, 1}}, star, false,
         "Select a node between two curves (a handle on each side).",
         "Sélectionnez un nœud entre deux courbes (deux poignées de chaque côté)."},
        {"sliding a corner", "square", {{0, 1}}, [](app::App& a) { app::slide_node(a, 10); }, false,
         "Slide: select a smooth node between two curves.",
         "Glisser\u00a0: sélectionnez un nœud lisse entre deux courbes."},
        {"sliding by nothing", "circle", {{0, 3}}, [](app::App& a) { app::slide_node(a, 0); }, false,
         "Slide: select a smooth node between two curves.",
         "Glisser\u00a0: sélectionnez un nœud lisse entre deux courbes."},
        {"sliding by NaN", "circle", {{0, 3}}, [](app::App& a) { app::slide_node(a, NAN); }, false,
         "The distance is not a number.", "La distance n’est pas un nombre."},
        {"sliding a smooth node", "circle", {{0, 3}}, [](app::App& a) { app::slide_node(a, 30); }, true,
         "Node slid along its curve, drawing unchanged (Ctrl + Alt + ← →, Shift: by 10).",
         "Nœud glissé le long de sa courbe, dessin inchangé (Ctrl + Alt + ← →, Maj\u00a0: par 10)."},
    };
    for (const Case& c : cases) {
        for (bool english : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (english ? " (English)" : " (French)"));
            GlyphCommandsBench b(english);
            // The bench's earlier steps belong to the sample font this replaces. expect_road
            // undoes nothing but the step the command has just taken, so those older steps are not
            // replayed onto this font.
            b.app.doc().font = curvature_font();
            b.open(c.glyph, c.selection);
            expect_road(b, c.changed, [&] { c.command(b.app); });
            EXPECT_EQ(b.app.status, english ? c.english : c.french);
            EXPECT_EQ(b.app.doc().edit_view.selected_nodes, c.selection);
        }
    }
    {
        SCOPED_TRACE("a slide takes a step labelled with its own name");
        GlyphCommandsBench b;
        b.app.doc().font = curvature_font();
        b.open("circle", {{0, 3}});
        app::slide_node(b.app, 30);
        EXPECT_EQ(b.app.doc().undo.back().label, "Slide along the curve · circle");
    }
    {
        SCOPED_TRACE("in the Font view the whole layer of every chosen glyph, under one step");
        GlyphCommandsBench b;
        b.app.doc().font = curvature_font();
        // These are the join, the unbalanced segment and the square. Only the first has a join to
        // smooth, so the status says 1 while the label counts all 3 chosen glyphs.
        b.app.doc().fontview_state.grid_selection = {0, 2, 4};
        // In the Edit view this selection would exclude the join, which sits at node 1. That the
        // join is smoothed anyway shows that the Font view ignores the node selection.
        b.app.doc().edit_view.selected_nodes = {{0, 0}};
        expect_road(b, true, [&] { app::smooth_line_curve_joins(b.app); });
        EXPECT_EQ(b.app.status, "1\u00a0line → curve join smoothed");
        EXPECT_EQ(b.app.doc().undo.back().label, "Edit · 3\u00a0glyphs");
    }
}

// Every glyph of a real font turned from the Font view equals the core operation
// applied layer by layer, with the same rounding.
TEST(GlyphCommands, RotatingEveryGlyphOfMulishEqualsTheCoreOperation) {
    const std::filesystem::path file = test::corpus_dir() / "mulish/Mulish.glyphs";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "corpus absent";
    auto opened = open::open_font(file.string());
    ASSERT_TRUE(opened.has_value());
    HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app.doc().font = std::move(*opened);
    // The font was put straight into the document, so the edited master has to be pointed at one
    // this font really has.
    app.doc().master_id = app.doc().font.masters.front().id;
    // A full copy, serving both as the starting point of the expected font and as the state a
    // single undo must restore.
    const model::Font before = app.doc().font;
    for (std::size_t i = 0; i < before.glyphs.size(); ++i) app.doc().fontview_state.grid_selection.insert(i);
    app::rotate_selection(app, 0.3);
    const std::string master = app.doc().master_id;
    model::Font expected_font = before;
    std::size_t turned = 0;
    for (model::Glyph& glyph : expected_font.glyphs) {
        auto it = glyph.layers.find(master);
        // Glyphs without this master's layer, and below them layers without an outline to measure,
        // are left alone, as a turn needs a centre.
        if (it == glyph.layers.end()) continue;
        model::Layer& expected = it->second;
        auto bounds = edit::selection_bounds(expected, {});
        if (!bounds) continue;
        const auto c = bounds->center();
        const double s = std::sin(0.3);
        const double k = std::cos(0.3);
        // A rotation about the centre c: the last two terms shift the turned outline back so that
        // c maps onto itself. The centre is read before the nodes change, so all of them turn
        // about the same point.
        edit::transform(expected, {}, geom::Affine{k, s, -s, k, c.x - k * c.x + s * c.y, c.y - s * c.x - k * c.y}, true);
        for (auto& contour : expected.contours)
            for (auto& node : contour.nodes) {
                // Rounding a small negative value such as -0.3 gives negative zero, and adding 0.0
                // makes it a plain zero. Otherwise the two fonts could hold equal numbers and
                // still differ as text.
                node.x = std::round(node.x) + 0.0;
                node.y = std::round(node.y) + 0.0;
            }
        ++turned;
    }
    // Components that follow their base are placed again after every change.
    align::resolve_all(expected_font);
    // Guards against an empty comparison: if nearly every glyph had been skipped, the two texts
    // would agree without proving anything.
    EXPECT_GT(turned, 100u);
    EXPECT_EQ(glyph_commands_text_of(app.doc().font), glyph_commands_text_of(expected_font));
    // One undo has to bring back every glyph, so the whole turn must have been kept as a single
    // step.
    ASSERT_TRUE(app.undo_step());
    EXPECT_EQ(glyph_commands_text_of(app.doc().font), glyph_commands_text_of(before));
}

}  // namespace
}  // namespace quillery
