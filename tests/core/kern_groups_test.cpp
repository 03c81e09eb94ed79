// Kerning groups proposed from side profiles, and their assignment; the proposal on Mulish.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "core/kern/kern.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/model_test_util.h"
#include "core/open/open.h"
#include "core/progress/progress.h"
#include "support/test_support.h"

namespace quillery {
namespace {

// With x0 < x1 and y0 < y1 the corners run counter-clockwise, so all rectangles drawn here share
// one direction.
model::Contour kern_groups_rect(double x0, double y0, double x1, double y1) {
    return test::contour({test::on(x0, y0), test::on(x1, y0), test::on(x1, y1), test::on(x0, y1)});
}

// A font with the single default master, filled glyph by glyph. The member m is initialised from
// font, so font has to stay declared before it.
struct KernGroupsFont {
    model::Font font;
    std::string m = font.masters[0].id;  // x-height 500, cap height 700, em 1000
    model::Layer& add(const std::string& name, std::optional<std::uint32_t> cp, std::vector<model::Contour> contours,
                      double width) {
        auto& l = test::add(font, name, cp).layers[m];
        l.contours = std::move(contours);
        l.width = width;
        return l;
    }
    // The last argument is the number of workers; one keeps the small proposals on a single
    // worker.
    std::vector<kern::ProposedGroup> propose(double threshold = 0.1) {
        return kern::propose_groups_p(font, m, threshold, progress::none(), 1);
    }
};

// Returns a pointer into gs, or null when no group has that name. The vector has to outlive the
// pointer, which is why the tests keep the proposal in a local variable first.
const kern::ProposedGroup* find(const std::vector<kern::ProposedGroup>& gs, std::string_view name) {
    for (const auto& g : gs)
        if (g.name == name) return &g;
    return nullptr;
}

TEST(KernGroups, ScriptKeys) {
    struct Case {
        const char* name;
        std::optional<std::uint32_t> cp;
        std::optional<kern::ScriptKey> key;
    };
    using C = glyphdata::Category;
    // An empty key means that the glyph gets none, as for a combining mark, a space or an unknown
    // name. "a.sc" and "f_i" have no code point, so their key has to come from the name.
    const Case cases[] = {
        {"a", 'a', kern::ScriptKey{"latn", C::Lowercase}},
        {"alpha", 0x3B1, kern::ScriptKey{"grek", C::Lowercase}},
        {"be-cy", 0x431, kern::ScriptKey{"cyrl", C::Lowercase}},
        {"a.sc", std::nullopt, kern::ScriptKey{"latn", C::Lowercase}},
        {"f_i", std::nullopt, kern::ScriptKey{"latn", C::Lowercase}},
        {"period", '.', kern::ScriptKey{"zyyy", C::Punctuation}},
        {"endash", 0x2013, kern::ScriptKey{"zyyy", C::Punctuation}},
        {"alef-hb", 0x5D0, kern::ScriptKey{"hebr", C::Other}},
        {"uni4E00", 0x4E00, kern::ScriptKey{"b4e", C::Other}},
        {"acutecomb", 0x301, std::nullopt},
        {"space", ' ', std::nullopt},
        {"nothing", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto g = model::Glyph::make(c.name, c.cp);
        const auto got = kern::script_key(g);
        // Stops the test on a mismatch, so that c.key can be dereferenced below whenever got holds
        // a value.
        ASSERT_EQ(got.has_value(), c.key.has_value()) << c.name;
        if (got) {
            EXPECT_EQ(got->script, c.key->script) << c.name;
            // Other in the table means that the category is not compared: for "alef-hb" and
            // "uni4E00" the script alone is checked.
            if (c.key->category != C::Other) {
                EXPECT_EQ(got->category, c.key->category) << c.name;
            }
        }
    }
}

TEST(KernGroups, DotsAreLeftOutAndCompositesFollowTheirBase) {
    KernGroupsFont f;
    // The dot starts at x 60 and the stem at 50, so a profile that included the dot would differ
    // from that of dotlessi above y 600. Sharing a group shows that the dot does not count.
    f.add("i", 'i', {kern_groups_rect(50, 0, 150, 500), kern_groups_rect(60, 600, 140, 700)}, 200);
    f.add("dotlessi", 0x131, {kern_groups_rect(50, 0, 150, 500)}, 200);
    // A diamond, whose slanted sides set it apart from the straight stem of i: it touches x 0 and
    // x 300 at mid-height and recedes to x 150 at top and bottom.
    f.add("o", 'o', {test::contour({test::on(150, 0), test::on(300, 250), test::on(150, 500), test::on(0, 250)})}, 310);
    f.add("acutecomb", 0x301, {kern_groups_rect(0, 550, 60, 650)}, 0);
    auto& oacute = test::add(f.font, "oacute", 0xF3).layers[f.m];
    // No contours of its own, just components. The accent is drawn from y 550 to 650, above the
    // top of o at 500, and must not keep oacute from joining o.
    oacute.components = {test::component("o"), test::component("acutecomb", 100)};
    oacute.width = 310;
    const auto groups = f.propose();
    const auto* i1 = find(groups, "public.kern1.i");
    ASSERT_TRUE(i1);
    // The vectors are compared in order: the glyph that names the group comes first.
    EXPECT_EQ(i1->added, (std::vector<std::string>{"i", "dotlessi"}));
    const auto* o1 = find(groups, "public.kern1.o");
    ASSERT_TRUE(o1);
    EXPECT_EQ(o1->added, (std::vector<std::string>{"o", "oacute"}));
    // A composite placed through its base is listed here as well as in added.
    EXPECT_EQ(o1->by_component, (std::vector<std::string>{"oacute"}));
    // First-side groups come before second-side ones.
    ASSERT_FALSE(groups.empty());
    EXPECT_TRUE(groups.front().name.starts_with("public.kern1."));
    EXPECT_TRUE(groups.back().name.starts_with("public.kern2."));
}

TEST(KernGroups, ExistingGroupsAndTakenNames) {
    KernGroupsFont f;
    f.add("l", 'l', {kern_groups_rect(50, 0, 150, 700)}, 200);
    // The left stem is that of l, from x 50 to 150 and up to 700. The right side differs: both
    // glyphs leave a margin of 50, but the right stem of h stops at 500 where that of l goes on to
    // 700.
    f.add("h", 'h', {kern_groups_rect(50, 0, 150, 700), kern_groups_rect(250, 0, 350, 500), kern_groups_rect(150, 400, 250, 500)}, 400);
    f.add("o", 'o', {test::contour({test::on(150, 0), test::on(300, 250), test::on(150, 500), test::on(0, 250)})}, 300);
    // The bar ends at x 100 in a width of 500, a right margin of 400, so the existing
    // public.kern1.o has a member that looks nothing like o.
    f.add("c", 'c', {kern_groups_rect(0, 0, 100, 700)}, 500);
    f.font.groups["public.kern1.o"] = {"c"};
    f.font.groups["public.kern2.l"] = {"l"};
    f.font.masters[0].kerning["x"]["y"] = 1;  // the font has kerning: not monospaced, all kinds taken
    const auto groups = f.propose();
    // "o" would found public.kern1.o, which exists: it stays without a first-side group.
    for (const auto& g : groups) {
        if (g.name.starts_with("public.kern1.")) {
            EXPECT_EQ(std::count(g.added.begin(), g.added.end(), "o"), 0) << g.name;
        }
    }
    // The existing group of l takes h (same left side); it keeps l as key and as existing member.
    const auto* l2 = find(groups, "public.kern2.l");
    ASSERT_TRUE(l2);
    EXPECT_EQ(l2->key, "l");
    EXPECT_EQ(l2->existing, (std::vector<std::string>{"l"}));
    EXPECT_EQ(l2->added, (std::vector<std::string>{"h"}));

    // Assigning: c and e into public.kern1.o, taken out of any other first-side group.
    model::Font g = f.font;
    test::add(g, "e", 'e');
    g.groups["public.kern1.e"] = {"e"};
    // Two traps: "missing" names no glyph of the font, and "other.group" is not a kerning group
    // name.
    const std::vector<kern::ProposedGroup> proposal = {
        {"public.kern1.o", "o", {}, {"c", "e", "missing"}, {}},
        {"other.group", "x", {}, {"c"}, {}},
    };
    // Four additions are listed, yet 2 is expected back, and c, already a member, must not appear
    // twice.
    EXPECT_EQ(kern::apply_groups(g, proposal), 2u);
    EXPECT_EQ(g.groups.at("public.kern1.o"), (std::vector<std::string>{"c", "e"}));
    // Moving e away leaves its old group without members, and an emptied group is removed.
    EXPECT_FALSE(g.groups.contains("public.kern1.e"));
}

TEST(KernGroups, MonospacedAndThresholds) {
    KernGroupsFont mono;
    // The four outlines are identical and would group, but with equal widths and no kerning the
    // font counts as monospaced and nothing is proposed.
    for (const char* n : {"a", "b", "c", "d"}) mono.add(n, n[0], {kern_groups_rect(100, 0, 200, 500)}, 600);
    EXPECT_TRUE(mono.propose().empty());
    // Threshold 0 groups only identical samples present at the same heights.
    KernGroupsFont f;
    f.add("a", 'a', {kern_groups_rect(100, 0, 200, 500)}, 600);
    f.add("b", 'b', {kern_groups_rect(100, 0, 200, 500)}, 600);
    // One unit off on both sides: the left margin is 101 against 100, the right one 601 - 200 =
    // 401 against 400. At threshold 0 that is enough to keep c out of the group.
    f.add("c", 'c', {kern_groups_rect(101, 0, 200, 500)}, 601);
    const auto groups = f.propose(0);
    const auto* a2 = find(groups, "public.kern2.a");
    ASSERT_TRUE(a2);
    EXPECT_EQ(a2->added, (std::vector<std::string>{"a", "b"}));
    // An unknown master id gives an empty proposal, and so does a run cancelled before it starts,
    // below.
    EXPECT_TRUE(kern::propose_groups_p(f.font, "none", 0.1, progress::none()).empty());
    progress::Progress cancelled;
    cancelled.cancel = true;
    EXPECT_TRUE(kern::propose_groups_p(f.font, f.m, 0.1, cancelled).empty());
}

// The designer's groups taken away and proposed again; how many same-group pairs come back.
TEST(KernGroups, MulishProposal) {
    const auto path = test::corpus_dir() / "mulish/ufo/Mulish.designspace";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "corpus missing";
    auto font = open::open_font(path);
    ASSERT_TRUE(font) << font.error();
    const std::string m = font->masters[0].id;

    // With the groups kept: no member leaves its group, ungrouped composites follow their base.
    const auto kept = kern::propose_groups_p(*font, m, 0.1, progress::none());
    // The proposal is applied to a copy, because the groups of the source font are the reference
    // for both checks below.
    model::Font applied = *font;
    kern::apply_groups(applied, kept);
    for (const auto& [name, members] : font->groups) {
        if (!kern::is_group_name(name)) continue;
        for (const auto& g : members)
            if (font->glyph(g)) {
                // The first 13 characters are the prefix, "public.kern1." or "public.kern2.",
                // which selects the side to look up.
                EXPECT_EQ(applied.group_of(g, name.substr(0, 13)), name) << g;
            }
    }

    // Exported composites that had no group and whose base glyph has one now share it.
    std::size_t followed = 0, left_out = 0;
    for (const auto& g : font->glyphs) {
        const auto it = g.layers.find(m);
        if (!g.export_ || it == g.layers.end() || !it->second.contours.empty() || it->second.components.empty() ||
            !(it->second.width > 0) || !kern::script_key(g))
            continue;
        // The base is the first component that exists in the font and is not a mark. The reset to
        // null in the loop keeps a mark in last place from being taken for it.
        const model::Glyph* base = nullptr;
        for (const auto& c : it->second.components) {
            base = font->glyph(c.base);
            if (base && glyphdata::category(*base) != glyphdata::Category::Mark) break;
            base = nullptr;
        }
        if (!base) continue;
        for (const auto prefix : {model::KERN1_PREFIX, model::KERN2_PREFIX}) {
            // A side that already had a group is skipped, since the proposal must leave it there.
            // A base without a group gives nothing to follow either.
            if (font->group_of(g.name, prefix)) continue;
            const auto group = applied.group_of(base->name, prefix);
            if (!group) continue;
            if (applied.group_of(g.name, prefix) == group) ++followed;
            else ++left_out;
        }
    }
    EXPECT_EQ(left_out, 0u);
    std::printf("[ mulish ] proposal with the groups kept: %zu groups grown, %zu ungrouped composite sides follow "
                "their base\n",
                kept.size(), followed);

    model::Font bare = *font;
    // Kerning entries can name groups as their sides, so they go together with the groups.
    for (auto& master : bare.masters) master.kerning.clear();
    std::erase_if(bare.groups, [](const auto& e) { return kern::is_group_name(e.first); });
    const auto proposed = kern::propose_groups_p(bare, m, 0.1, progress::none());
    // The whole list is compared, order included, so the result must not depend on how the work is
    // shared out.
    EXPECT_EQ(kern::propose_groups_p(bare, m, 0.1, progress::none(), 1), proposed);  // one worker: the same
    kern::apply_groups(bare, proposed);
    std::size_t designer_pairs = 0, found = 0;
    for (const auto& [name, members] : font->groups) {
        if (!kern::is_group_name(name) || name.size() < 13) continue;
        const auto prefix = name.substr(0, 13);
        // Each unordered pair counts once: a group of 4 members gives 3 + 2 + 1 = 6 pairs.
        for (std::size_t i = 0; i < members.size(); ++i)
            for (std::size_t j = i + 1; j < members.size(); ++j) {
                if (!font->glyph(members[i]) || !font->glyph(members[j])) continue;
                ++designer_pairs;
                const auto a = bare.group_of(members[i], prefix);
                const auto b = bare.group_of(members[j], prefix);
                // Two glyphs without a group also compare equal, as empty optionals, so a has to
                // be tested first.
                found += a && a == b ? 1 : 0;
            }
    }
    std::printf("[ mulish ] proposal without groups: %zu groups; %zu of the designer's %zu same-group pairs "
                "reproduced (%.1f%%)\n",
                proposed.size(), found, designer_pairs, designer_pairs ? 100.0 * found / designer_pairs : 0.0);
    // The share of pairs found again is printed for reading; the test itself asks for no more than
    // one pair.
    EXPECT_GT(found, 0u);
}

}  // namespace
}  // namespace quillery
