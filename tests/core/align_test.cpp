// Component alignment by anchors.
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/align/align.h"
#include "core/glyphs/glyphs.h"
#include "core/model/glyph.h"
#include "core/project/project.h"
#include "model_test_util.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using model::Font;
using model::Layer;
using namespace test;

class Alignment : public ::testing::Test {
protected:
    void SetUp() override {
        auto& a = add(f, "A");
        a.layers["m01"].width = 500;
        a.layers["m01"].anchors = {{"top", 250, 700}, {"_bottom", 1, 1}};
        auto& acute = add(f, "acute");
        acute.layers["m01"].width = 0;
        acute.layers["m01"].anchors = {{"_top", 100, 0}, {"top", 100, 200}};
    }
    Layer& comp(const std::string& name = "Aacute") { return f.glyph(name)->layers["m01"]; }
    Font f;
};

TEST_F(Alignment, NothingAlignedCostsNothing) {
    add(f, "Aacute").layers["m01"].components = {component("A"), component("acute", 9, 9)};
    EXPECT_FALSE(align::has_aligned(f));
    EXPECT_EQ(align::resolve_all(f), 0u);
    EXPECT_FALSE(align::resolved(f));
    EXPECT_EQ(comp().components[1].xform.e, 9);
}

TEST_F(Alignment, BaseGoesToTheOriginEvenWhenMissing) {
    add(f, "x").layers["m01"].components = {component("missing", 30, 0, true)};
    EXPECT_EQ(align::resolve_all(f), 1u);
    EXPECT_EQ(comp("x").components[0].xform.e, 0);
}

TEST_F(Alignment, MarkSitsOnTheBaseAnchor) {
    add(f, "Aacute").layers["m01"].components = {component("A", 0, 0, true), component("acute", 0, 0, true)};
    EXPECT_EQ(align::resolve_all(f), 1u);
    EXPECT_EQ(comp().components[1].xform.e, 150);
    EXPECT_EQ(comp().components[1].xform.f, 700);
    EXPECT_EQ(comp().width, 500) << "width rule";

    comp().components[1].xform.a = comp().components[1].xform.d = 2;
    comp().width = 10;
    align::resolve_all(f);
    EXPECT_EQ(comp().components[1].xform.e, 50);
    EXPECT_EQ(comp().components[1].xform.f, 700);
    EXPECT_EQ(comp().width, 10) << "a scaled component keeps the composite's own width";
}

TEST_F(Alignment, StackedMarksAndUnalignedMarks) {
    add(f, "Aacute2").layers["m01"].components = {component("A", 0, 0, true), component("acute", 0, 0, true),
                                                   component("acute", 0, 0, true)};
    align::resolve_all(f);
    const auto& c = comp("Aacute2").components;
    EXPECT_EQ(c[1].xform.f, 700);
    EXPECT_EQ(c[2].xform.e, 150) << "the second mark sits on the first mark's top";
    EXPECT_EQ(c[2].xform.f, 900);

    add(f, "B").layers["m01"].components = {component("A", 0, 0, true), component("acute", 10, 50),
                                             component("acute", 0, 0, true)};
    align::resolve_all(f);
    const auto& b = comp("B").components;
    EXPECT_EQ(b[1].xform.e, 10) << "an unaligned mark stays";
    EXPECT_EQ(b[2].xform.e, 10);
    EXPECT_EQ(b[2].xform.f, 250) << "but its anchors still serve the next mark";
}

TEST_F(Alignment, AnchorMatching) {
    auto& m = add(f, "mark").layers["m01"];
    m.anchors = {{"_", 0, 0}, {"_middle", 5, 5}, {"_top", 10, 0}};
    auto& base = add(f, "base").layers["m01"];
    base.anchors = {{"_bottom", 5, 5}, {"", 1, 1}, {"top", 300, 600}};
    auto& under = add(f, "under").layers["m01"];
    under.anchors = {{"_bottom", 0, 0}};
    add(f, "c1").layers["m01"].components = {component("base", 0, 0, true), component("mark", 0, 0, true)};
    add(f, "c2").layers["m01"].components = {component("base", 0, 0, true), component("under", 7, 7, true)};
    align::resolve_all(f);
    EXPECT_EQ(comp("c1").components[1].xform.e, 290) << "the second '_' anchor attaches";
    EXPECT_EQ(comp("c2").components[1].xform.e, 7) << "'_bottom' of a base is never a target";
}

TEST_F(Alignment, TinyChangesAreNotWritten) {
    add(f, "Aacute").layers["m01"].components = {component("A", 0, 0, true),
                                                  component("acute", 150 + 1e-10, 700 - 1e-10, true)};
    comp().width = 500;
    EXPECT_EQ(align::resolve_all(f), 0u);
    EXPECT_EQ(comp().components[1].xform.e, 150 + 1e-10);
}

TEST_F(Alignment, WidthRuleConditions) {
    auto run = [&](auto tweak) {
        Font copy = f;
        auto& l = copy.glyph("Aacute")->layers["m01"];
        l.width = 42;
        tweak(copy, l);
        align::resolve_all(copy);
        return copy.glyph("Aacute")->layers["m01"].width;
    };
    add(f, "Aacute").layers["m01"].components = {component("A", 0, 0, true), component("acute", 0, 0, true)};
    EXPECT_EQ(run([](Font&, Layer&) {}), 500);
    EXPECT_EQ(run([](Font&, Layer& l) { l.contours = {square(0, 0, 5)}; }), 42);
    EXPECT_EQ(run([](Font&, Layer& l) { l.width_key = "=A"; }), 42);
    EXPECT_EQ(run([](Font&, Layer& l) { l.components[0].aligned = false; }), 42);
    EXPECT_EQ(run([](Font& c, Layer&) {
                  c.glyph("acute")->layers["m01"].width = 300;
                  c.glyph("acute")->layers["m01"].anchors = {{"top", 0, 0}};
              }),
              42)
        << "a later component that is no mark";
    EXPECT_EQ(run([](Font& c, Layer&) { c.glyph("acute")->layers["m01"].width = 300; }), 500)
        << "a '_' anchor makes it a mark whatever its width";
}

TEST_F(Alignment, MissingMarkLayerAffectsThatMasterOnly) {
    const auto m2 = f.add_master("Bold", "m01");
    f.glyph("acute")->layers.erase(m2);
    auto& g = add(f, "Aacute");
    g.layers["m01"].components = g.layers[m2].components = {component("A", 0, 0, true),
                                                            component("acute", 0, 0, true)};
    align::resolve_all(f);
    EXPECT_EQ(g.layers["m01"].components[1].xform.f, 700);
    EXPECT_EQ(g.layers[m2].components[1].xform.f, 0);
    EXPECT_EQ(g.layers["m01"].width, 500);
    EXPECT_NE(g.layers[m2].width, 500);
}

TEST_F(Alignment, LaterPassesPickUpResolvedBases) {
    // The composite comes first in glyph order and builds on a composite after it.
    Font g;
    add(g, "outer").layers["m01"].components = {component("inner", 0, 0, true)};
    add(g, "inner").layers["m01"].components = {component("A", 0, 0, true)};
    auto& a = add(g, "A").layers["m01"];
    a.width = 640;
    EXPECT_EQ(align::resolve_all(g), 2u) << "inner in pass 1, outer in pass 2";
    EXPECT_EQ(g.glyph("outer")->layers["m01"].width, 640);
}

TEST_F(Alignment, CyclesEndWithinEightPasses) {
    Font g;
    auto& p = add(g, "p").layers["m01"];
    p.components = {component("q", 0, 0, true)};
    p.width = std::nan("");  // never equal to itself: rewritten on every pass
    add(g, "q").layers["m01"].components = {component("p", 0, 0, true)};
    EXPECT_LE(align::resolve_all(g), 16u);
}

TEST_F(Alignment, SetAndMarkTheFlag) {
    auto& g = add(f, "Aacute");
    g.layers["m01"].components = {component("A", 10, 0), component("acute")};
    EXPECT_EQ(align::set_aligned(f, {"nope"}, true), 0u);
    align::mark_aligned(f, 99);
    align::mark_aligned(f, *f.glyph_index("Aacute"));
    EXPECT_FALSE(comp().components[0].aligned) << "offset (10, 0): left alone";
    EXPECT_TRUE(comp().components[1].aligned);
    EXPECT_EQ(comp().components[1].xform.f, 0) << "marking alone does not resolve";

    EXPECT_EQ(align::set_aligned(f, {"Aacute", "nope"}, true), 1u);
    EXPECT_EQ(comp().components[0].xform.e, 0);
    EXPECT_EQ(comp().components[1].xform.f, 700);
    EXPECT_EQ(align::set_aligned(f, {"Aacute"}, false), 2u);
}

TEST_F(Alignment, ResolvedCopyLeavesTheFontAlone) {
    add(f, "Aacute").layers["m01"].components = {component("A", 0, 0, true), component("acute", 0, 0, true)};
    const auto copy = align::resolved(f);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->glyph("Aacute")->layers.at("m01").components[1].xform.f, 700);
    EXPECT_EQ(comp().components[1].xform.f, 0);
    align::resolve_all(f);
    EXPECT_FALSE(align::resolved(f)) << "already resolved: nothing to change";
}

// Resolving only the edited glyphs and their users after each edit of a table, on a real
// family, leaves the font exactly as resolving the whole font does; the edits follow one
// another, so the index of who uses whom is carried through component changes.
TEST(AlignmentIncremental, MatchesTheWholeFontOnSignika) {
    auto imported = glyphs::import((test::corpus_dir() / "signika/Signika.glyphs").string());
    ASSERT_TRUE(imported);
    Font whole = std::move(*imported);
    ASSERT_TRUE(align::resolve_font(whole).settled);
    Font some = whole;
    align::Users users;
    users.rebuild(some);
    const std::string m = whole.masters.front().id;

    // A glyph used by a composite that is itself used by another: three levels.
    std::string nested;
    for (const auto& g : whole.glyphs) {
        const auto it = g.layers.find(m);
        if (it == g.layers.end() || it->second.components.empty()) continue;
        const auto* inner = whole.glyph(it->second.components.front().base);
        if (!inner || !inner->layers.contains(m) || inner->layers.at(m).components.empty()) continue;
        nested = inner->layers.at(m).components.front().base;
        break;
    }
    ASSERT_FALSE(nested.empty());

    auto anchor = [&](Font& f, const std::string& glyph, const std::string& name) -> model::Anchor& {
        for (auto& a : f.glyph(glyph)->layers.at(m).anchors)
            if (a.name == name) return a;
        ADD_FAILURE() << glyph << " has no anchor " << name;
        static model::Anchor none;
        return none;
    };
    struct Edit {
        const char* what;
        std::string glyph;
        std::function<void(Font&)> apply;
        std::size_t least_closure;  // users reached at least
    };
    const std::vector<Edit> edits = {
        {"a mark's attaching anchor moves", "acutecomb.case", [&](Font& f) { anchor(f, "acutecomb.case", "_top").x += 37; }, 2},
        {"a base's anchor moves", "A", [&](Font& f) { anchor(f, "A", "top").y -= 21; }, 3},
        {"a base's width changes", "a", [&](Font& f) { f.glyph("a")->layers.at(m).width += 11; }, 3},
        {"a composite takes another mark", "Aacute",
         [&](Font& f) { f.glyph("Aacute")->layers.at(m).components[1].base = "gravecomb.case"; }, 1},
        {"the mark it left moves: no longer its user", "acutecomb.case",
         [&](Font& f) { anchor(f, "acutecomb.case", "_top").y += 5; }, 2},
        {"the mark it took moves", "gravecomb.case", [&](Font& f) { anchor(f, "gravecomb.case", "_top").x -= 13; }, 2},
        {"a component is unaligned", "Aacute",
         [&](Font& f) { f.glyph("Aacute")->layers.at(m).components[1].aligned = false; }, 1},
        {"three levels down", nested,
         [&](Font& f) {
             auto& layer = f.glyph(nested)->layers.at(m);
             layer.width += 3;
             for (auto& a : layer.anchors) a.y += 7;
         },
         3},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        ASSERT_TRUE(whole.glyph(e.glyph)) << e.glyph;
        e.apply(whole);
        e.apply(some);
        const std::size_t gi = *some.glyph_index(e.glyph);
        ASSERT_TRUE(users.matches(some, {gi}));
        users.update(some, gi);
        const auto closure = users.closure({gi});
        EXPECT_GE(closure.size(), e.least_closure);
        EXPECT_LT(closure.size(), some.glyphs.size() / 10) << "only the users are resolved";
        const auto full = align::resolve_font(whole);
        const auto part = align::resolve_glyphs(some, closure);
        EXPECT_TRUE(full.settled);
        EXPECT_TRUE(part.settled);
        EXPECT_EQ(part.rewrites, full.rewrites);
        EXPECT_EQ(project::to_json(some), project::to_json(whole));
    }
}

}  // namespace
}  // namespace quillery
