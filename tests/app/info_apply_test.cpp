// The font-info window's changes written into the font without a window: what the version,
// axis, master, feature and kerning edits leave in the font, the current master and the
// window's state.
#include <gtest/gtest.h>

#include "app/ui/info/info.h"

namespace quillery {
namespace {

using namespace ui::info;

model::Font info_apply_weight_font() {
    model::Font f;
    f.axes.push_back(model::Axis{"wght", "Weight", 100, 400, 900, {}});
    f.axes.push_back(model::Axis{"wdth", "Width", 75, 100, 125, {}});
    f.masters[0].location = {{"wght", 400}, {"wdth", 100}};
    f.add_master("Bold", f.masters[0].id);
    f.masters[1].location = {{"wght", 700}, {"wdth", 100}};
    return f;
}

TEST(InfoApply, AVersionEditClampsTheOtherTwoFields) {
    // A font read from a file may carry values the fields never give: any version edit
    // brings all three back within their ranges.
    struct Case {
        SetVersion edit;
        std::uint16_t major, minor, upm;
    };
    const Case cases[] = {{{VersionField::Minor, 7}, 99, 7, 16},
                          {{VersionField::Major, 3}, 3, 999, 16},
                          {{VersionField::Upm, 2048}, 99, 999, 2048}};
    for (const Case& c : cases) {
        model::Font f;
        f.info.version_major = 150;
        f.info.version_minor = 5000;
        f.info.upm = 4;
        std::string current = f.masters[0].id;
        State state;
        apply(true, f, current, state, c.edit);
        EXPECT_EQ(f.info.version_major, c.major);
        EXPECT_EQ(f.info.version_minor, c.minor);
        EXPECT_EQ(f.info.upm, c.upm);
    }
}

TEST(InfoApply, ARefusedTagIsKeptAsTypedUntilAnAcceptedOneOrTheAxisGoes) {
    model::Font f = info_apply_weight_font();
    std::string current = f.masters[0].id;
    State state;
    model::Axis typed = f.axes[0];
    typed.tag = "wdth";
    typed.name = "Graisse";
    apply(true, f, current, state, EditAxis{0, typed, std::string("wdth")});
    EXPECT_EQ(f.axes[0].tag, "wght") << "a taken tag is refused";
    EXPECT_EQ(f.axes[0].name, "Graisse") << "the other fields of the row still apply";
    ASSERT_TRUE(state.axis_tag_edit);
    EXPECT_EQ(*state.axis_tag_edit, (std::pair<std::size_t, std::string>{0, "wdth"}));
    EXPECT_FALSE(state.axis_tag_error.empty());

    // A name typed while the tag is refused leaves the refusal shown.
    typed = f.axes[0];
    typed.name = "Weight";
    apply(true, f, current, state, EditAxis{0, typed, std::nullopt});
    EXPECT_TRUE(state.axis_tag_edit);

    typed.tag = "WGHT";
    apply(true, f, current, state, EditAxis{0, typed, std::string("WGHT")});
    EXPECT_EQ(f.axes[0].tag, "WGHT");
    EXPECT_EQ(f.masters[1].location.at("WGHT"), 700) << "the masters move with the tag";
    EXPECT_FALSE(state.axis_tag_edit);
    EXPECT_TRUE(state.axis_tag_error.empty());

    typed.tag = "";
    apply(true, f, current, state, EditAxis{0, typed, std::string("")});
    ASSERT_TRUE(state.axis_tag_edit);
    apply(true, f, current, state, DeleteAxis{0});
    EXPECT_EQ(f.axes.size(), 1u);
    EXPECT_FALSE(state.axis_tag_edit) << "the refused row is gone with its axis";
    EXPECT_TRUE(state.axis_tag_error.empty());
}

TEST(InfoApply, TheCurrentMasterFollowsAnAddedAndADeletedMaster) {
    model::Font f = info_apply_weight_font();
    std::string current = f.masters[1].id;
    State state;
    const auto status = apply(true, f, current, state, AddMaster{});
    ASSERT_EQ(f.masters.size(), 3u);
    EXPECT_EQ(current, f.masters[2].id);
    EXPECT_EQ(f.masters[2].location, f.masters[1].location) << "a copy of the master that was current";
    ASSERT_TRUE(status);
    EXPECT_NE(status->find("Bold"), std::string::npos) << *status;

    EXPECT_FALSE(apply(true, f, current, state, DeleteMaster{current}));
    EXPECT_EQ(f.masters.size(), 2u);
    EXPECT_EQ(current, f.masters[0].id);
}

TEST(InfoApply, FeatureCodeForgetsTheLastBuildAndAZeroPairGoes) {
    model::Font f = info_apply_weight_font();
    std::string current = f.masters[0].id;
    State state;
    state.last_build = std::string("2 ko");
    apply(true, f, current, state, AppendSnippet{"liga"});
    EXPECT_TRUE(state.last_build) << "a snippet keeps the result shown";
    apply(true, f, current, state, SetFeatureCode{"languagesystem DFLT dflt;\n"});
    EXPECT_FALSE(state.last_build);
    EXPECT_NE(f.features.find("languagesystem DFLT dflt;"), std::string::npos);

    apply(true, f, current, state, SetKern{"A", "V", -40});
    EXPECT_EQ(f.masters[0].kerning.at("A").at("V"), -40);
    EXPECT_FALSE(f.masters[1].kerning.contains("A")) << "only the current master";
    apply(true, f, current, state, SetKern{"A", "V", 0});
    EXPECT_FALSE(f.masters[0].kerning.contains("A") && f.masters[0].kerning.at("A").contains("V"));
}

}  // namespace
}  // namespace quillery
