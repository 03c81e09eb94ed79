// The object inspector's steps applied to the board: a field gesture is one undo step however
// many frames it changes the object, a gesture that puts the value back leaves no step, a
// release followed by another field's change in the same frame starts a second step, and a
// step meant for another kind of object changes nothing.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/ui/board/commands.h"
#include "app/ui/board/panels.h"
#include "app_test_util.h"

namespace quillery {
namespace {

namespace ub = ui::board;
namespace step = ui::board::step;
using board::TextLine;

struct Case {
    std::string name;
    std::vector<std::vector<ub::ObjectStep>> frames;  // the steps of each frame, in order
    std::vector<std::string> labels;                  // the undo steps taken, oldest first
    std::function<void(const TextLine&)> check;
};

TEST(BoardInspector, FieldGesturesTakeOneStepEach) {
    const std::vector<Case> cases = {
        {"a drag over three frames",
         {{step::Move{10, 0}}, {step::Move{5, 0}}, {step::Move{0, -2}}, {step::Release{}}},
         {"Move"},
         [](const TextLine& t) {
             EXPECT_DOUBLE_EQ(t.x, 15);
             EXPECT_DOUBLE_EQ(t.y, -2);
         }},
        {"a drag that comes back to where it began",
         {{step::Move{10, 0}}, {step::Move{-10, 0}}, {step::Release{}}},
         {},
         [](const TextLine& t) { EXPECT_DOUBLE_EQ(t.x, 0); }},
        {"typing, then a release and the next field's change in one frame",
         {{step::Text{"AB", 1000}}, {step::Text{"ABA", 1000}}, {step::Release{}, step::Move{0, 40}}, {step::Release{}}},
         {"Text", "Move"},
         [](const TextLine& t) {
             EXPECT_EQ(t.text, "ABA");
             EXPECT_DOUBLE_EQ(t.y, 40);
         }},
        {"a size below one point",
         {{step::Text{"A", 0.2}}, {step::Release{}}},
         {"Text"},
         [](const TextLine& t) { EXPECT_DOUBLE_EQ(t.size, 1.0); }},
        {"steps for a picture and a staff on a text line",
         {{step::Opacity{0.5f}, step::PictureScale{2.0}, step::StaffLines{}}, {step::Release{}}},
         {},
         [](const TextLine& t) { EXPECT_DOUBLE_EQ(t.size, 1000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::HeadlessEnv env;
        auto made = env.make();
        app::App& app = *made.app;
        app.english = true;
        app.doc().view = app::View::Board;
        ub::ensure_board(app);
        ub::current_board(app).items = {TextLine{"A", app.doc().master_id, 1000, 0, 0, false}};
        app.board.item_selection = {0};
        const std::size_t before = app.doc().undo.size();
        for (const auto& frame : c.frames) ub::apply_objects(app, ub::ObjectsActions{0, frame});
        ASSERT_EQ(app.doc().undo.size(), before + c.labels.size());
        for (std::size_t i = 0; i < c.labels.size(); ++i) EXPECT_EQ(app.doc().undo[before + i].label, c.labels[i]);
        c.check(std::get<TextLine>(ub::current_board(app).items[0]));
        EXPECT_FALSE(app.board.field_step);
    }
}

}  // namespace
}  // namespace quillery
