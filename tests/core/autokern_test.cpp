// Automatic kerning: measuring modes, the minimum gap, writing rules and group keys; Mulish
// with its kerning removed.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/autokern/autokern.h"
#include "core/kern/kern.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/model_test_util.h"
#include "core/open/open.h"
#include "core/progress/progress.h"
#include "support/test_support.h"

namespace quillery {
namespace {

model::Contour rect(double x0, double y0, double x1, double y1) {
    return test::contour({test::on(x0, y0), test::on(x1, y0), test::on(x1, y1), test::on(x0, y1)});
}

// x-height 500, cap height 700, em 1000: T open at its lower right, a short o without side
// bearings, a tall h with a left side bearing of 50.
struct AutokernFont {
    model::Font font;
    std::string m = font.masters[0].id;
    AutokernFont() {
        add("T", 'T', {rect(0, 600, 400, 700), rect(150, 0, 240, 600)}, 400);
        add("o", 'o', {rect(0, 0, 200, 500)}, 200);
        add("h", 'h', {rect(50, 0, 250, 700)}, 250);
    }
    void add(const std::string& name, std::optional<std::uint32_t> cp, std::vector<model::Contour> contours,
             double width) {
        auto& l = test::add(font, name, cp).layers[m];
        l.contours = std::move(contours);
        l.width = width;
    }
    std::optional<double> kern(const std::string& a, const std::string& b) const {
        const auto& k = font.masters[0].kerning;
        const auto row = k.find(a);
        if (row == k.end() || !row->second.contains(b)) return std::nullopt;
        return row->second.at(b);
    }
    autokern::AutoKernReport run(const autokern::AutoKernParams& p = {}) {
        return autokern::auto_kern_p(font, m, p, progress::none(), 1);
    }
};

TEST(AutoKern, MeasuringModes) {
    AutokernFont f;
    const auto r = f.run();
    // Before the short o, T is measured over the x-height with the undercut weighting:
    // 0.3 × 160 + 0.5 × 0 = 48, kerned by 0.7. Before the tall h, over the cap height at half
    // weight: 55 of 64 heights show 160 − 105 = 55 units of white, halved, kerned by 0.7.
    EXPECT_EQ(f.kern("T", "o"), -34);
    EXPECT_EQ(f.kern("T", "h"), -17);
    // Lowercase before uppercase is never measured. Outlines touching get the minimum gap, even
    // against the strength (T's bar against T's bar, flat sides); 50 units apart need nothing.
    EXPECT_FALSE(f.kern("o", "T"));
    EXPECT_EQ(f.kern("T", "T"), 25);
    EXPECT_EQ(f.kern("h", "o"), 25);
    EXPECT_EQ(f.kern("o", "h"), std::nullopt);
    EXPECT_EQ(r.measured, 1u + 2u + 4u);  // T·T, T·o, T·h; o and h against o and h
    EXPECT_EQ(r.written, 5u);             // T·T, T·o, T·h, h·o, o·o
}

TEST(AutoKern, WritingRules) {
    struct Case {
        const char* what;
        autokern::AutoKernParams params;
        std::optional<double> To, oh;
        autokern::AutoKernReport report;
    };
    autokern::AutoKernParams replace;
    replace.replace = true;
    autokern::AutoKernParams upper_lower_only;
    upper_lower_only.upper_upper = upper_lower_only.lower_lower = false;
    autokern::AutoKernParams negative_max;
    negative_max.max_kern = -5;
    // T·o and o·h exist before (−10 and 7); o·h computes 0.
    const Case cases[] = {
        {"existing entries are kept", {}, -10, 7, {7, 4, 2, 0}},
        {"replace overwrites, and a computed 0 deletes", replace, -34, std::nullopt, {7, 5, 0, 1}},
        {"only the kinds asked for are measured", upper_lower_only, -10, 7, {2, 1, 1, 0}},
        {"a negative largest value counts as 0", negative_max, -10, 7, {7, 0, 2, 0}},
    };
    for (const auto& c : cases) {
        AutokernFont f;
        f.font.set_kern(f.m, "T", "o", -10);
        f.font.set_kern(f.m, "o", "h", 7);
        EXPECT_EQ(f.run(c.params), c.report) << c.what;
        EXPECT_EQ(f.kern("T", "o"), c.To) << c.what;
        EXPECT_EQ(f.kern("o", "h"), c.oh) << c.what;
    }
    AutokernFont f;
    f.font.masters[0].x_height = 0;
    EXPECT_EQ(f.run(), autokern::AutoKernReport{});
    EXPECT_TRUE(f.font.masters[0].kerning.empty());
    progress::Progress cancelled;
    cancelled.cancel = true;
    AutokernFont g;
    EXPECT_EQ(autokern::auto_kern_p(g.font, g.m, {}, cancelled), autokern::AutoKernReport{});
    EXPECT_TRUE(g.font.masters[0].kerning.empty());
}

TEST(AutoKern, GroupsAndLetterSet) {
    AutokernFont f;
    f.add("Tcedilla", 0x162, {rect(0, 600, 400, 700), rect(150, 0, 240, 600)}, 400);
    f.font.groups["public.kern1.T"] = {"T", "Tcedilla"};
    const auto r = f.run();
    EXPECT_EQ(f.kern("public.kern1.T", "o"), -34);
    EXPECT_FALSE(f.kern("T", "o"));
    EXPECT_EQ(r.measured, 7u);  // the group is measured once, through T; Tcedilla is beyond U+007F
    AutokernFont all;
    all.add("Tcedilla", 0x162, {rect(0, 600, 400, 700), rect(150, 0, 240, 600)}, 400);
    autokern::AutoKernParams p;
    p.all_letters = true;
    EXPECT_EQ(all.run(p).measured, 7u + 4u + 1u);  // Tcedilla against T, o, h, itself; T before it
    EXPECT_EQ(all.kern("Tcedilla", "o"), -34);
}

// Mulish's first master with its kerning removed and kerned again: the share of the designer's
// effective pairs found with the same sign.
TEST(AutoKern, MulishAgainstTheDesigner) {
    const auto path = test::corpus_dir() / "mulish/ufo/Mulish.designspace";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "corpus missing";
    auto font = open::open_font(path);
    ASSERT_TRUE(font) << font.error();
    const std::string m = font->masters[0].id;
    model::Font bare = *font;
    bare.master_mut(m)->kerning.clear();
    const auto report = autokern::auto_kern_p(bare, m, {}, progress::none());
    // The same on one worker: the same kerning.
    model::Font serial = *font;
    serial.master_mut(m)->kerning.clear();
    EXPECT_EQ(autokern::auto_kern_p(serial, m, {}, progress::none(), 1), report);
    EXPECT_EQ(serial.master(m)->kerning, bare.master(m)->kerning);
    // Where groups exist, values land on group names.
    std::size_t on_groups = 0, entries = 0;
    for (const auto& [first, row] : bare.master(m)->kerning)
        for (const auto& [second, v] : row) {
            ++entries;
            on_groups += kern::is_group_name(first) || kern::is_group_name(second) ? 1 : 0;
            if (!kern::is_group_name(first)) {
                EXPECT_FALSE(font->group_of(first, "public.kern1.")) << first;
            }
            if (!kern::is_group_name(second)) {
                EXPECT_FALSE(font->group_of(second, "public.kern2.")) << second;
            }
        }
    const auto designer = font->kern_lookup(m);
    const auto ours = bare.kern_lookup(m);
    std::size_t effective = 0, same_sign = 0;
    std::vector<std::string> letters;
    for (const auto& g : font->glyphs) {
        const auto c = glyphdata::category(g);
        if ((c == glyphdata::Category::Uppercase || c == glyphdata::Category::Lowercase) && !g.unicodes.empty() &&
            g.unicodes.front() < 128)
            letters.push_back(g.name);
    }
    for (const auto& a : letters)
        for (const auto& b : letters) {
            const double d = designer.value(a, b);
            if (std::fabs(d) < 12) continue;
            ++effective;
            const double o = ours.value(a, b);
            same_sign += (d < 0 && o < 0) || (d > 0 && o > 0) ? 1 : 0;
        }
    std::printf("[ mulish ] automatic kerning: %llu measured, %llu written (%zu on group names); %zu of the "
                "designer's %zu effective pairs found with the same sign (%.1f%%)\n",
                static_cast<unsigned long long>(report.measured), static_cast<unsigned long long>(report.written),
                on_groups, same_sign, effective, effective ? 100.0 * same_sign / effective : 0.0);
    EXPECT_GT(report.written, 0u);
    EXPECT_GT(same_sign * 3, effective);  // well above chance; the help text expects about half
}

}  // namespace
}  // namespace quillery
