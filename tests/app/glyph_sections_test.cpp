// The glyph sections of the inspector (identity, components, anchors, several glyphs) and the
// font-wide bodies of the dock (summary card, masters list, category list), drawn frame by
// frame on a window-less application.
#include <gtest/gtest.h>

#include <cmath>

#include "app/app/inspector.h"
#include "app/ui/common/common.h"
#include "app/ui/info/info.h"
#include "app/ui/side/side.h"
#include "core/align/align.h"
#include "core/edit/edit.h"
#include "core/interp/interp.h"
#include "core/model/glyph.h"
#include "core/open/open.h"
#include "inspector_support.h"

namespace quillery {
namespace {

using ui::common::Role;
namespace side = ui::side;

// ---- Texts ----

TEST(GlyphTexts, UnicodeFieldPieces) {
    // `codes` holds the expected result in reading order with repeats kept: the first case yields
    // 0x41 three times, from "U+0041", "41" and "A".
    struct Case {
        const char* text;
        std::vector<std::uint32_t> codes;
    };
    // The pieces that cannot be read, such as "xyz", a surrogate or a value above 10FFFF, drop out
    // without spoiling their neighbours. "A" alone would also be a hexadecimal digit, but a single
    // character counts as itself, so it gives 0x41 and not 0x0A.
    const Case cases[] = {
        {"U+0041, uni00C0; é 41 A xyz", {0x41, 0xC0, 0xE9, 0x41, 0x41}},
        {"U+D800", {}},
        {"U+110000", {}},
        {"00", {0x0}},
        {"u+41,é", {0x41, 0xE9}},
        {"AB", {0xAB}},                  // two hexadecimal digits, not two letters
        {"1F600\u00a0uni", {0x1F600}},  // "uni" alone is neither hexadecimal nor one character
        {"FFFFFFFFF", {}},               // beyond 32 bits
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(side::parse_code_points(c.text), c.codes) << c.text;
    // The field form pads to four digits and separates with a space. The caption adds the "U+"
    // prefix, and 1F600 keeps its five digits, so four is a minimum and not a cut.
    EXPECT_EQ(side::code_points_field({0x41, 0xC0}), "0041 00C0");
    EXPECT_EQ(side::code_points_caption(true, {0x41, 0x1F600}), "U+0041 U+1F600");
    EXPECT_EQ(side::code_points_caption(false, {}), "sans Unicode");
}

TEST(GlyphTexts, VersionsAxesAndInterpolationCounts) {
    // The minor number is padded to three digits, so 5 reads ".005" and 50 reads ".050". A minor
    // of 1000 is written out in full and does not carry into the major number.
    EXPECT_EQ(side::version_text(1, 5), "1.005");
    EXPECT_EQ(side::version_text(2, 50), "2.050");
    EXPECT_EQ(side::version_text(1, 1000), "1.1000");
    EXPECT_EQ(side::axes_summary({}), "–");
    model::Axis wght;
    wght.tag = "wght";
    // The bounds have fractions that tell rounding from truncation: 899.6 must read 900, where
    // truncation would give 899.
    wght.min = 100.4;
    wght.max = 899.6;
    EXPECT_EQ(side::axes_summary({wght}), "wght 100–900");
    EXPECT_EQ(side::interpolation_count_line(true, 0), "All glyphs are compatible.");
    EXPECT_EQ(side::interpolation_count_line(true, 1), "1\u00a0glyph not interpolable.");
    EXPECT_EQ(side::interpolation_count_line(false, 3), "3\u00a0glyphes non interpolables.");

    // Locations follow the font's axes; a master that names none of them shows nothing.
    model::Axis wdth;
    wdth.tag = "wdth";
    // The axes are passed as wght, wdth while the first location is written wdth, wght, so the
    // expected text can only come from walking the axes. 400.4 is shown as 400. The second master
    // names only "opsz", which is not among the axes.
    std::vector<model::Master> masters(2);
    masters[0].name = "Regular";
    masters[0].location = {{"wdth", 100.0}, {"wght", 400.4}};
    masters[1].name = "Odd";
    masters[1].location = {{"opsz", 12.0}};
    const auto rows = side::master_rows(masters, {wght, wdth});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].location, "wght 400 · wdth 100");
    EXPECT_EQ(rows[1].location, "");
    // `index` is the master's position in the list handed in; the masters list derives the number
    // of its Ctrl shortcut from it.
    EXPECT_EQ(rows[1].index, 1u);
}

// A row's name and location never overlap and never leave the row, whatever their widths:
// side by side while they fit, stacked otherwise, each cut to the room it is given.
TEST(GlyphTexts, MasterRowTextsNeverOverlap) {
    // The insets the layout must respect. In a row of 264 they leave 264 − 26 − 10 = 228 for the
    // texts: with a location of 140, a name of 72 fits (72 + 12 + 140 = 224) and the next one
    // tried, 81, does not (233).
    constexpr float left = 26.f, right = 10.f, gap = 12.f;
    for (const float row : {120.f, 200.f, 264.f}) {
        // A location of 0 means there is none to show, so no gap is counted for it. One of 400
        // fits in none of the three rows, even beside an empty name, which forces stacking and
        // cutting.
        for (const float location : {0.f, 60.f, 140.f, 400.f}) {
            for (float name = 0.f; name <= 500.f; name += 9.f) {
                SCOPED_TRACE(fmt::format("row {} name {} location {}", row, name, location));
                const ui::info::MasterRowLayout l = ui::info::master_row_layout(name, location, row);
                // `name_width` is the room granted, not the width of the text, so what is drawn
                // ends at the smaller of the two. The same holds for the location. The 0.01 in the
                // checks absorbs float rounding.
                const float name_end = left + std::min(name, l.name_width);
                const float shown_location = std::min(location, l.location_width);
                EXPECT_LE(name_end, row - right + 0.01f);
                EXPECT_GE(l.name_width, 0.f);
                if (l.stacked) {
                    EXPECT_EQ(l.height, 42.f);
                    EXPECT_LE(left + shown_location, row - right + 0.01f);
                } else {
                    EXPECT_EQ(l.height, 26.f);
                    if (location > 0.f) {
                        EXPECT_LE(name_end + gap, row - right - shown_location + 0.01f);
                    }
                }
                // Side by side whenever both fit whole, and nothing cut then.
                const bool fit = name + (location > 0.f ? gap + location : 0.f) <= row - left - right;
                // Without a location there is nothing to put on a second line: a name of 495 in a
                // row of 120 is cut but the row stays 26 high.
                EXPECT_EQ(l.stacked, !fit && location > 0.f);
                if (fit) {
                    EXPECT_GE(l.name_width, name);
                    EXPECT_GE(l.location_width, location);
                }
            }
        }
    }
}

// ---- Fixture ----

// "A" (U+0041, a square, width 600, anchors top and bottom), "H" (U+0048), "a" (U+0061,
// width 500, anchor top at 250, 500), "acutecomb" (U+0301, anchor _top), "aacute" (U+00E1:
// "a" and "acutecomb" at 120.4, −0.6, the mark aligned), "plain" (no code point, empty,
// width 601); one master.
model::Font sections_font() {
    // Builds the font that `reset` installs before the tests change it. Many expected values below
    // depend on these widths, anchors and offsets, and the category counts depend on the six
    // glyphs, so a change here has to be followed through the tests.
    model::Font font;
    font.info.family = "Sections";
    // A default font already has one master. Its id is the key of the layer each glyph gets, and
    // `layer` in the fixture looks up the same key.
    const std::string m = font.masters.front().id;
    // Adds a glyph with one layer and returns that layer for further setup. The reference is used
    // before the next call, because adding another glyph may move the ones already stored.
    auto add = [&](const char* name, std::optional<std::uint32_t> code, double width, bool drawn) -> model::Layer& {
        auto g = model::Glyph::make(name, code);
        model::Layer layer;
        layer.width = width;
        // The outline goes up the left side, across the top and down the right side, so it is
        // clockwise, for instance from x 50 to 550 for a width of 600. With the width 0 of
        // "acutecomb" the far side falls at −50 and the contour runs the other way.
        if (drawn) layer.contours.push_back(test::polygon({{50, 0}, {50, 500}, {width - 50, 500}, {width - 50, 0}}));
        g.layers.emplace(m, layer);
        const std::size_t i = font.add_glyph(std::move(g));
        return font.glyphs[i].layers.at(m);
    };
    model::Layer& a_upper = add("A", 0x41, 600, true);
    a_upper.anchors = {model::Anchor{"top", 300, 700}, model::Anchor{"bottom", 300, 0}};
    add("H", 0x48, 600, true);
    add("a", 0x61, 500, true).anchors = {model::Anchor{"top", 250, 500}};
    add("acutecomb", 0x301, 0, true).anchors = {model::Anchor{"_top", 0, 500}};
    // Added without an outline: the layer holds its two components and nothing else, which lets
    // the tests tell a composite from an empty glyph.
    model::Layer& composite = add("aacute", 0xE1, 500, false);
    model::Component base;
    base.base = "a";
    model::Component mark;
    mark.base = "acutecomb";
    // The offsets are fractional so that the label has to round them, and both signs are covered:
    // 120.4 is shown as 120 and −0.6 as −1.
    mark.xform.e = 120.4;
    mark.xform.f = -0.6;
    composite.components = {base, mark};
    add("plain", std::nullopt, 601, false);
    font.reindex();
    return font;
}

// Drives the sections without a window. A test alters the model or the bound fields, runs frames
// that call `frames.body`, then reads the elements recorded while drawing, the model and the undo
// list. Tests of the font-wide lists replace `frames.body` and keep the rest.
class GlyphSections : public ::testing::Test {
protected:
    // The application has to exist before `reset` installs a font into it. The body looks the
    // application up at each frame instead of holding a document or a font, so a test can install
    // another font midway and go on drawing.
    void SetUp() override {
        made = env.make();
        reset(app::View::Font);
        ImGui::GetIO().DisplaySize = ImVec2(360.f, 2400.f);
        frames.body = [this] { side::glyph_sections(app::inspector_host(app())); };
    }
    // Starts again from a fresh document: the table tests call it for each case and then count
    // undo steps from zero. The view is set after the install, so that it lands on the document
    // now current.
    void reset(app::View view) {
        app().install_font(sections_font(), std::nullopt);
        app().doc().view = view;
    }
    app::App& app() { return *made.app; }
    // These accessors fetch the current object at each call, so they stay right after an install,
    // whereas a reference kept from before it would not.
    model::Font& font() { return app().doc().font; }
    // The lookup is dereferenced without a test, so the name must exist. Checks that a glyph is
    // absent call `font().glyph` directly and look at the result.
    model::Glyph& glyph(std::string_view name) { return *font().glyph(name); }
    // This is the first master's layer, whatever master is current and whatever layer the canvas
    // edits; the tests on overrides and on several masters rely on that.
    model::Layer& layer(std::string_view name) { return glyph(name).layers.at(font().masters.front().id); }
    // Replaces the grid selection with these glyphs and draws one frame, so that the recorded
    // elements describe the new selection when the call returns. The names must exist in the font.
    void select(std::initializer_list<const char*> names) {
        std::set<std::size_t> chosen;
        for (const char* n : names) chosen.insert(*font().glyph_index(n));
        app().doc().fontview_state.grid_selection = chosen;
        frames.frame();
    }
    // Labels run from the oldest step to the newest, so `back()` is the last command and comparing
    // the whole list also proves that no extra step was pushed.
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const app::UndoEntry& e : made.app->doc().undo) out.push_back(e.label);
        return out;
    }
    // Answers from the elements recorded by drawing, so a change to the model has to be followed
    // by a frame before it is asked.
    bool shown(Role role, std::string_view label) { return frames.ui.element(role, label) != nullptr; }
    // Writes `text` into a bound field, clicks the field and presses Enter, which commits.
    void commit(std::string& field, std::string_view label, std::string text) {
        // The text goes straight into the bound string, without simulated typing; the click then
        // gives the field the focus that Enter needs. The key is released again because Dear ImGui
        // reports a press only when a key goes from up to down, and a later commit would otherwise
        // go unnoticed.
        field = std::move(text);
        frames.click(Role::TextField, label);
        ImGuiIO& io = ImGui::GetIO();
        io.KeysDown[ImGuiKey_Enter] = true;
        frames.frame();
        io.KeysDown[ImGuiKey_Enter] = false;
        frames.idle(3);
    }

    // Members are destroyed in reverse order, so the frames and the application go before the
    // environment that made them. Keep `env` first.
    test::HeadlessEnv env;
    test::HeadlessEnv::Made made;
    test::Frames frames;
};

TEST_F(GlyphSections, LayoutFollowsTheTargets) {
    frames.frame();
    EXPECT_TRUE(shown(Role::Label, "No glyph selected: click a cell in the grid."));
    EXPECT_FALSE(shown(Role::TextField, "Name"));

    // With two targets only the shared commands make sense: the identity fields and the anchor
    // rows belong to a single glyph and must be gone.
    select({"A", "H"});
    EXPECT_TRUE(shown(Role::Label, "2 glyphs selected"));
    EXPECT_FALSE(shown(Role::SectionHeader, "Anchors (2)"));
    EXPECT_FALSE(shown(Role::TextField, "Name"));

    // One glyph: the identity, then its anchors; components only on a layer that has some.
    select({"A"});
    EXPECT_TRUE(shown(Role::Label, "U+0041"));
    EXPECT_TRUE(shown(Role::Label, "drawn"));
    EXPECT_TRUE(shown(Role::SectionHeader, "Anchors (2)"));
    EXPECT_FALSE(shown(Role::SectionHeader, "Components (0)"));
    EXPECT_TRUE(shown(Role::Button, "Open in edit"));
    select({"aacute"});
    EXPECT_TRUE(shown(Role::SectionHeader, "Components (2)"));
    EXPECT_TRUE(shown(Role::Label, "120, -1"));
    EXPECT_TRUE(shown(Role::Label, "drawn"));  // a layer of components alone is not empty
    // "plain" has neither contours nor components, which is what makes it "empty". Its anchor
    // section is still there at 0, unlike the components section, since an anchor can be added
    // from it.
    select({"plain"});
    EXPECT_TRUE(shown(Role::Label, "no Unicode"));
    EXPECT_TRUE(shown(Role::Label, "empty"));
    EXPECT_TRUE(shown(Role::SectionHeader, "Anchors (0)"));

    // "Open in edit" opens the glyph alone in the Edit view, where the button is absent.
    frames.click(Role::Button, "Open in edit");
    // The click switches the view after or while the sections are drawn, so one more frame is run
    // before looking at what the Edit view shows.
    EXPECT_EQ(app().doc().view, app::View::Edit);
    EXPECT_EQ(app().doc().edit_view.edit_line, std::vector<std::string>{"plain"});
    frames.frame();
    EXPECT_TRUE(shown(Role::TextField, "Name"));
    EXPECT_FALSE(shown(Role::Button, "Open in edit"));
}

TEST_F(GlyphSections, Renames) {
    // `name`, `codes` and `status` are the state after the commit, and `steps` is the number of
    // undo entries it pushed: 0 for a refused or unchanged name.
    struct Case {
        const char* glyph;
        const char* typed;
        const char* name;  // afterwards
        std::vector<std::uint32_t> codes;
        const char* status;
        std::size_t steps;
    };
    // " H " is refused because the blanks are trimmed before the name is compared with those in
    // use. A name with a suffix such as "Aacute.sc" is accepted but gives no code point, since the
    // suffixed glyph is not the character itself.
    const Case cases[] = {
        {"plain", "Aacute", "Aacute", {0xC1}, "Unicode U+00C1 deduced from the name", 1},
        {"plain", "Aacute.sc", "Aacute.sc", {}, "", 1},
        {"plain", " H ", "plain", {}, "Empty or already used name.", 0},
        {"plain", "  ", "plain", {}, "Empty or already used name.", 0},
        {"plain", "Adieresis", "Adieresis", {0xC4}, "Unicode U+00C4 deduced from the name", 1},
        {"H", "Aacute", "Aacute", {0x48}, "", 1},  // a glyph with a code point keeps it
        {"plain", "plain", "plain", {}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.glyph) + " → " + c.typed);
        reset(app::View::Font);
        // The status belongs to the application and not to the document, so it is cleared by hand;
        // a message left by the previous case could otherwise be taken for this one's.
        app().status.clear();
        select({c.glyph});
        // The index is taken before the rename, because the old name no longer finds the glyph
        // afterwards while its position stays the same.
        const std::size_t index = *font().glyph_index(c.glyph);
        commit(app().doc().inspector.name_field, "Name", c.typed);
        EXPECT_EQ(font().glyphs[index].name, c.name);
        EXPECT_EQ(font().glyphs[index].unicodes, c.codes);
        EXPECT_EQ(app().status, c.status);
        EXPECT_EQ(app().doc().undo.size(), c.steps);
        EXPECT_EQ(app().doc().inspector.name_field, c.name);  // the field shows the glyph's name again
        // The label and the undo are checked only where a step exists; with none pushed, `back()`
        // on an empty list would be undefined.
        if (c.steps == 1) {
            EXPECT_EQ(labels().back(), "Rename glyph");
            app().undo_and_refresh();
            EXPECT_EQ(font().glyphs[index].name, c.glyph);
        }
    }
}

TEST_F(GlyphSections, ARenameReachesReferencesAndTheEditLine) {
    reset(app::View::Edit);
    // "a" stands twice in the line, so replacing only the current entry would not pass. "aacute"
    // refers to its base by name as well, and would lose it if the rename stopped at the glyph.
    app().doc().edit_view.edit_line = {"a", "aacute", "a"};
    app().doc().edit_view.current = 0;
    frames.frame();
    commit(app().doc().inspector.name_field, "Name", "a.ss01");
    EXPECT_EQ(app().doc().edit_view.edit_line, (std::vector<std::string>{"a.ss01", "aacute", "a.ss01"}));
    EXPECT_EQ(layer("aacute").components[0].base, "a.ss01");
    // The code point 0x61 stays with the renamed glyph: the suffix matters when a code point is
    // deduced for a glyph that has none, not when one is already there.
    EXPECT_EQ(glyph("a.ss01").unicodes, std::vector<std::uint32_t>{0x61});
}

// Pressing a proposal takes the focus from the Name field before its click completes: the
// proposal is what gets committed, not the text typed so far.
TEST_F(GlyphSections, PressingAProposalCommitsItNotTheTypedText) {
    // The steps of the click are played by hand instead of through `frames.click`, so that the
    // model can be inspected between the press and the release.
    select({"plain"});
    app().doc().inspector.name_field = "Agrav";
    frames.click(Role::TextField, "Name");
    ASSERT_TRUE(app().doc().inspector.name_suggestions_open);
    const ui::common::Element& proposal = frames.element(Role::Button, "Agrave  À");
    ImGuiIO& io = ImGui::GetIO();
    // The pointer moves in a frame of its own before the button goes down, so that the proposal is
    // already hovered when the press arrives.
    io.MousePos = test::HeadlessUi::centre(proposal);
    frames.frame();
    io.MouseDown[0] = true;
    frames.frame();  // the field loses the focus here, under a pressed proposal
    // While the button is held neither name may have been committed: "plain" is still there and
    // the unfinished "Agrav" does not exist.
    EXPECT_TRUE(font().glyph("plain"));
    EXPECT_FALSE(font().glyph("Agrav"));
    io.MouseDown[0] = false;
    frames.idle(3);
    ASSERT_TRUE(font().glyph("Agrave"));
    EXPECT_EQ(glyph("Agrave").unicodes, std::vector<std::uint32_t>{0xC0});
    EXPECT_FALSE(app().doc().inspector.name_suggestions_open);
    // Exactly one step: a commit of "Agrav" followed by one of "Agrave" would end with the right
    // name but leave two entries here.
    EXPECT_EQ(labels(), std::vector<std::string>{"Rename glyph"});
}

// "aacut" leads to "aacute", which the font already contains. The proposal is still listed, but
// disabled, in line with the refusal of used names when they are typed.
TEST_F(GlyphSections, TakenProposalsAreDisabled) {
    select({"plain"});
    app().doc().inspector.name_field = "aacut";
    frames.click(Role::TextField, "Name");
    const ui::common::Element& taken = frames.element(Role::Button, "aacute  á");
    EXPECT_FALSE(taken.enabled);
}

TEST_F(GlyphSections, UnicodeField) {
    // `shown` is the text left in the field and `unreadable` the flag that goes with it. Each case
    // starts from "A" with the single code point 0x41.
    struct Case {
        const char* typed;
        std::vector<std::uint32_t> codes;
        const char* shown;  // the field afterwards
        bool unreadable;
        std::size_t steps;
    };
    // Readable input is rewritten in the field's own form, so "u+41, é" becomes "0041 00E9".
    // Unreadable input stays as typed with the flag set, and the glyph is left alone. An empty
    // text is told apart from an unreadable one, although both yield no code points.
    const Case cases[] = {
        {"u+41, é", {0x41, 0xE9}, "0041 00E9", false, 1},
        {"0041", {0x41}, "0041", false, 0},     // unchanged: no step, the field is reloaded
        {"xyz", {0x41}, "xyz", true, 0},        // unreadable: the code points stay
        {"U+D800", {0x41}, "U+D800", true, 0},
        {"", {}, "", false, 1},                 // cleared on purpose
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        reset(app::View::Font);
        select({"A"});
        commit(app().doc().inspector.unicode_field, "Unicode", c.typed);
        EXPECT_EQ(glyph("A").unicodes, c.codes);
        EXPECT_EQ(app().doc().inspector.unicode_field, c.shown);
        EXPECT_EQ(app().doc().inspector.unicode_field_unreadable, c.unreadable);
        EXPECT_EQ(app().doc().undo.size(), c.steps);
    }
}

TEST_F(GlyphSections, Proposals) {
    // An unencoded glyph named after a character is offered that character.
    glyph("plain").name = "Eacute";
    // The name was written straight into the model, without a command, so the font's index is
    // refreshed by hand and no undo step exists yet. The list of labels below therefore holds only
    // the step of the clicked proposal.
    font().reindex();
    select({"Eacute"});
    frames.click(Role::Button, "Unicode U+00C9 É");
    EXPECT_EQ(glyph("Eacute").unicodes, std::vector<std::uint32_t>{0xC9});
    EXPECT_EQ(labels(), std::vector<std::string>{"Unicode"});
    EXPECT_EQ(app().doc().inspector.unicode_field, "00C9");

    // An encoded glyph with another name is offered the character's name.
    glyph("H").name = "hbar.alt";
    // U+0127 is "ħ", whose glyph name is "hbar". The full stop in "hbar.alt" does not block this
    // direction: it only prevents deducing a character from a name, not a name from a character.
    glyph("hbar.alt").unicodes = {0x127};
    font().reindex();
    select({"hbar.alt"});
    frames.click(Role::Button, "name it “hbar”");
    EXPECT_TRUE(font().glyph("hbar"));

    // No proposal for a name with a full stop, nor for a "uni" name.
    glyph("Eacute").unicodes.clear();
    glyph("Eacute").name = "A.alt";
    font().reindex();
    select({"A.alt"});
    EXPECT_FALSE(shown(Role::Label, "Suggest:"));
    // U+E000 lies in the private use area and so has no descriptive name to offer. The selection
    // is unchanged, hence a few idle frames instead of another `select`.
    glyph("A.alt").unicodes = {0xE000};
    font().reindex();
    frames.idle(2);
    EXPECT_FALSE(shown(Role::Label, "Suggest:"));
}

// The mark is stored as a number, 0 for red and 5 for blue. Clicking another swatch replaces it,
// and clicking the selected one removes it, so the three clicks make three "Label" steps before
// the export toggle adds the fourth.
TEST_F(GlyphSections, LabelsExportAndGroups) {
    select({"A"});
    frames.click(Role::Swatch, "Label Red");
    EXPECT_EQ(glyph("A").mark, std::optional<std::uint8_t>(0));
    frames.click(Role::Swatch, "Label Blue");
    EXPECT_EQ(glyph("A").mark, std::optional<std::uint8_t>(5));
    EXPECT_EQ(frames.element(Role::Swatch, "Label Blue").selected, std::optional<bool>(true));
    frames.click(Role::Swatch, "Label Blue");
    EXPECT_FALSE(glyph("A").mark.has_value());
    frames.click(Role::Toggle, "Export");
    EXPECT_FALSE(glyph("A").export_);
    EXPECT_EQ(labels(), (std::vector<std::string>{"Label", "Label", "Label", "Export glyph"}));

    // A group commit changes the group once; the same text again pushes nothing.
    commit(app().doc().inspector.left_group_field, "Left grp", " round ");
    // The typed name is trimmed and stored behind the prefix of its side, so " round " becomes
    // "public.kern2.round". The field named "Left grp" works on the kern2 groups.
    EXPECT_EQ(font().group_of("A", "public.kern2."), std::optional<std::string>("public.kern2.round"));
    commit(app().doc().inspector.left_group_field, "Left grp", "round");
    commit(app().doc().inspector.left_group_field, "Left grp", "");
    EXPECT_FALSE(font().group_of("A", "public.kern2.").has_value());
    // Four steps from above, one for setting the group and one for clearing it. The second commit
    // of "round" differs from the first only by blanks and adds none.
    EXPECT_EQ(labels().size(), 6u);
    EXPECT_EQ(labels().back(), "Kerning group");
}

TEST_F(GlyphSections, AddingAnchorsAtHalfTheWidth) {
    // Half of 600 is 300. Half of 601 is 300.5, which is rounded to 301, so the new anchor starts
    // on a whole unit.
    for (const auto& [name, x] : {std::pair{"A", 300.0}, {"plain", 301.0}}) {
        reset(app::View::Font);
        select({name});
        app().doc().inspector.new_anchor_field = "  top ";
        frames.click(Role::IconButton, "Add the anchor with this name");
        // "A" already has a "top" at 300, 700. The new one is read from the end of the list, and
        // its y of 0 shows that it is not the old anchor.
        const model::Anchor& added = layer(name).anchors.back();
        EXPECT_EQ(added.name, "top") << name;
        EXPECT_DOUBLE_EQ(added.x, x) << name;
        EXPECT_DOUBLE_EQ(added.y, 0.0) << name;
        // Only the anchor gets the trimmed name; the field keeps its text with the blanks, so the
        // same anchor can be added to the next glyph.
        EXPECT_EQ(app().doc().inspector.new_anchor_field, "  top ");
        EXPECT_EQ(labels().back(), std::string("Add anchor · ") + name);
    }
    // A blank name adds nothing.
    app().doc().inspector.new_anchor_field = " ";
    // The loop ended on "plain", which is still selected, so the count is taken from that glyph
    // with the anchor just added.
    const std::size_t before = layer("plain").anchors.size();
    frames.click(Role::IconButton, "Add the anchor with this name");
    EXPECT_EQ(layer("plain").anchors.size(), before);
}

TEST_F(GlyphSections, DeletingAnAnchorAfterTheRows) {
    layer("A").anchors.push_back(model::Anchor{"ogonek", 500, 0});
    // The selection holds positions, not names: 2 is "ogonek". Deleting "bottom" at position 1
    // moves "ogonek" to 1, so the 2 would point past the end, which is why the selection must come
    // back empty.
    app().doc().edit_view.selected_anchors = {2};
    select({"A"});
    frames.click(Role::IconButton, "Delete the anchor bottom");
    ASSERT_EQ(layer("A").anchors.size(), 2u);
    EXPECT_EQ(layer("A").anchors[0].name, "top");
    EXPECT_EQ(layer("A").anchors[1].name, "ogonek");
    EXPECT_TRUE(app().doc().edit_view.selected_anchors.empty());
    EXPECT_EQ(labels(), std::vector<std::string>{"Delete anchor · A"});
    EXPECT_TRUE(shown(Role::SectionHeader, "Anchors (2)"));
}

// The value changes over many frames, yet the drag pushes a single entry, from which one undo
// returns to the value before the press. A second drag on the other coordinate is a step of its
// own, so two undos are needed to get back to 300, 700.
TEST_F(GlyphSections, ADragOnAnAnchorIsOneStep) {
    select({"A"});
    frames.drag(Role::TextField, "top x", 30, 2.f);
    EXPECT_GT(layer("A").anchors[0].x, 300.0);
    EXPECT_EQ(labels(), std::vector<std::string>{"Anchor · A"});
    frames.drag(Role::TextField, "top y", 5, 2.f);
    EXPECT_EQ(labels().size(), 2u);
    app().undo_and_refresh();
    app().undo_and_refresh();
    EXPECT_DOUBLE_EQ(layer("A").anchors[0].x, 300.0);
    EXPECT_DOUBLE_EQ(layer("A").anchors[0].y, 700.0);
}

TEST_F(GlyphSections, AlignedOffAndOn) {
    layer("aacute").components[1].aligned = true;
    // The flag alone moves nothing; resolving computes the position, here replacing the 120.4 from
    // the fixture. It is called by hand because the flag was set directly in the model.
    align::resolve_all(font());
    // The mark's "_top" sits on the "top" of "a": 250 across, 0 up.
    EXPECT_DOUBLE_EQ(layer("aacute").components[1].xform.e, 250.0);
    select({"aacute"});
    frames.click(Role::Toggle, "Aligned acutecomb");
    EXPECT_FALSE(layer("aacute").components[1].aligned);
    EXPECT_EQ(labels(), std::vector<std::string>{"Unalign component · aacute"});
    // Unaligned, it stays where it is when it is moved away.
    layer("aacute").components[1].xform.e = 90.0;
    // Signals a change to the model, the point where an aligned component would be put back on its
    // anchor. The 90 must survive it, and switching alignment on again brings it back to 250 at
    // once.
    app().touch();
    EXPECT_DOUBLE_EQ(layer("aacute").components[1].xform.e, 90.0);
    frames.click(Role::Toggle, "Aligned acutecomb");
    EXPECT_TRUE(layer("aacute").components[1].aligned);
    EXPECT_DOUBLE_EQ(layer("aacute").components[1].xform.e, 250.0);

    // Removing the last components makes the section go.
    frames.click(Role::IconButton, "Remove the component acutecomb");
    frames.click(Role::IconButton, "Remove the component a");
    EXPECT_TRUE(layer("aacute").components.empty());
    EXPECT_FALSE(shown(Role::SectionHeader, "Components (0)"));
    EXPECT_EQ(labels().back(), "Delete component · aacute");
}

// With an intermediate layer edited in the canvas, the sections still show and change the
// current master's layer: the steps keep that layer, so one undo puts it back.
TEST_F(GlyphSections, UndoingWithALayerOverride) {
    reset(app::View::Edit);
    const std::string m = font().masters.front().id;
    // The intermediate layer starts as a copy of the master's, so a command applied to the wrong
    // one would work just as well there; only the comparisons with the saved copies reveal it.
    for (const char* name : {"A", "aacute"}) glyph(name).layers.emplace("{500}", layer(name));
    // A copy by value: a reference would follow the layer and compare equal to itself whatever
    // happened.
    const model::Layer override_before = glyph("A").layers.at("{500}");
    app().doc().layer_override = "{500}";
    // A failed ASSERT inside this lambda returns from the lambda only, not from the test. It
    // confirms that the canvas really edits "{500}", without which the rest would prove nothing.
    auto open_glyph = [&](const char* name) {
        app().doc().edit_view.edit_line = {name};
        app().doc().edit_view.current = 0;
        frames.frame();
        ASSERT_EQ(app().edit_layer_id(), "{500}");
    };
    open_glyph("A");
    const model::Layer master_before = layer("A");

    app().doc().inspector.new_anchor_field = "center";
    frames.click(Role::IconButton, "Add the anchor with this name");
    frames.click(Role::IconButton, "Delete the anchor top");
    frames.drag(Role::TextField, "bottom x", 10, 2.f);
    // Two anchors at the start, one added and one deleted, which gives two again.
    EXPECT_EQ(layer("A").anchors.size(), 2u);
    EXPECT_EQ(glyph("A").layers.at("{500}"), override_before);
    ASSERT_EQ(app().doc().undo.size(), 3u);
    // Each undo must put back the layer its own command changed. Had a step kept the canvas layer
    // instead, the master's layer would still hold some of the edits after the third undo.
    for (int i = 0; i < 3; ++i) app().undo_and_refresh();
    EXPECT_EQ(layer("A"), master_before);
    EXPECT_EQ(glyph("A").layers.at("{500}"), override_before);

    open_glyph("aacute");
    const model::Layer composite_before = layer("aacute");
    frames.click(Role::IconButton, "Remove the component acutecomb");
    EXPECT_EQ(layer("aacute").components.size(), 1u);
    app().undo_and_refresh();
    EXPECT_EQ(layer("aacute"), composite_before);
}

// Commands that change nothing leave both histories as they were.
TEST_F(GlyphSections, IdleBatchCommandsPushNoStep) {
    select({"a", "H"});
    // The squares run clockwise: the first correction turns them; the anchors come once.
    frames.click(Role::Button, "Correct contour direction");
    // Command 2 adds default anchors to the layers that lack them, so it works the first time and
    // finds nothing to do when it is called again below.
    side::master_layers_command(app(), 2);
    ASSERT_EQ(app().doc().undo.size(), 2u);
    EXPECT_EQ(labels().front(), "Correct contour direction · 2\u00a0glyphs");
    // An entry planted in the redo list as a witness: the commands that follow must neither add to
    // the undo list nor drop this entry, which comparing the number of undo steps alone would not
    // show.
    app().doc().redo.push_back(app::UndoEntry{app::FontSnapshot{std::make_unique<model::Font>(font())}, "later", {}});
    frames.click(Role::Button, "Round coordinates");
    frames.click(Role::Button, "Correct contour direction");
    side::master_layers_command(app(), 2);
    side::master_layers_command(app(), 3);  // no layer with two components
    EXPECT_EQ(app().doc().undo.size(), 2u);
    ASSERT_EQ(app().doc().redo.size(), 1u);
    EXPECT_EQ(app().doc().redo.front().label, "later");
}

TEST_F(GlyphSections, SeveralGlyphsAreRoundedAndCorrectedInOneStep) {
    model::Layer& a = layer("a");
    // Halves are chosen to pin down the rounding: they go away from zero, so 512.5 gives 513, 2.5
    // gives 3 and −0.5 gives −1. Rounding halves to even would give 512, 2 and 0.
    a.width = 512.5;
    a.anchors = {model::Anchor{"top", -0.5, 700.49}};
    a.contours[0].nodes[0].x = 2.5;
    layer("aacute").components[1].xform.e = 10.4;
    select({"a", "aacute", "H"});
    // A full copy of the font, so that after an undo every glyph can be compared, not only the
    // values listed below.
    const model::Font before = font();
    frames.click(Role::Button, "Round coordinates");
    EXPECT_DOUBLE_EQ(layer("a").width, 513.0);
    EXPECT_DOUBLE_EQ(layer("a").anchors[0].x, -1.0);
    EXPECT_DOUBLE_EQ(layer("a").anchors[0].y, 700.0);
    EXPECT_DOUBLE_EQ(layer("a").contours[0].nodes[0].x, 3.0);
    // The offset of a component is left at 10.4: the command rounds the width, the anchors and the
    // nodes.
    EXPECT_DOUBLE_EQ(layer("aacute").components[1].xform.e, 10.4);
    // The label counts the glyphs selected, 3, although "H" already had whole coordinates and did
    // not change.
    EXPECT_EQ(labels(), std::vector<std::string>{"Round coordinates · 3\u00a0glyphs"});
    app().undo_and_refresh();
    EXPECT_EQ(font().glyphs, before.glyphs);

    frames.click(Role::Button, "Correct contour direction");
    // One entry and not two, since the rounding step was undone just before.
    EXPECT_EQ(app().doc().undo.size(), 1u);
    EXPECT_NE(layer("H").contours, before.glyph("H")->layers.begin()->second.contours);
    app().undo_and_refresh();
    EXPECT_EQ(font().glyphs, before.glyphs);
}

TEST_F(GlyphSections, DefaultsAndSnappingOnEveryMasterLayer) {
    // The new master gets a layer in each glyph used here, taken from the first master;
    // `layers.at(bold)` would throw without it. Both layers of "a" are then stripped of anchors,
    // so that command 2 has work to do on each.
    const std::string bold = font().add_master("Bold", font().masters.front().id);
    layer("a").anchors.clear();
    glyph("a").layers.at(bold).anchors.clear();
    select({"a", "aacute"});
    side::master_layers_command(app(), 2);
    EXPECT_FALSE(layer("a").anchors.empty());
    EXPECT_FALSE(glyph("a").layers.at(bold).anchors.empty());
    EXPECT_EQ(app().doc().undo.size(), 1u);

    // 7.0 is merely a position the mark should not keep. Command 3 places components by their
    // anchors, and seeing it move on the Bold layer proves that the command does not stop at the
    // current master.
    glyph("aacute").layers.at(bold).components[1].xform.e = 7.0;
    side::master_layers_command(app(), 3);
    EXPECT_NE(glyph("aacute").layers.at(bold).components[1].xform.e, 7.0);
    EXPECT_EQ(app().doc().undo.size(), 2u);
}

// Unlike the commands on master layers above, this one is limited to the layer being edited: the
// references turn into contours there, while the Bold layer keeps its two components.
TEST_F(GlyphSections, DecomposeOnlyTheEditedLayer) {
    reset(app::View::Edit);
    const std::string bold = font().add_master("Bold", font().masters.front().id);
    app().doc().edit_view.edit_line = {"aacute"};
    app().doc().edit_view.current = 0;
    frames.frame();
    frames.click(Role::Button, "Decompose");
    EXPECT_TRUE(layer("aacute").components.empty());
    EXPECT_FALSE(layer("aacute").contours.empty());
    EXPECT_EQ(labels(), std::vector<std::string>{"Decompose · aacute"});
    EXPECT_EQ(glyph("aacute").layers.at(bold).components.size(), 2u);
}

// ---- Font-wide bodies ----

TEST_F(GlyphSections, FontSummary) {
    frames.body = [this] { side::font_summary(app(), app().info); };
    font().info.version_major = 2;
    font().info.version_minor = 50;
    glyph("H").export_ = false;
    frames.frame();
    // The dash is the summary of a font without axes. The last text counts six glyphs, of which
    // five are exported since "H" was just switched off.
    for (const char* text : {"Sections", "2.050", "1000", "–", "6 · 5 exported"})
        EXPECT_TRUE(shown(Role::Label, text)) << text;
    frames.click(Role::Button, "Open font info…");
    EXPECT_TRUE(app().info.show_info);
}

TEST_F(GlyphSections, CategoryRowsAndCounts) {
    frames.body = [this] { side::category_filter(app()); };
    frames.frame();
    // The letter categories split the six glyphs as 2 + 2 + 1 + 1, and the scripts as 4 + 1 + 1.
    // "Drawn" cuts across them: it includes "aacute", made of components alone, and leaves out
    // only "plain". A failure prints the whole recorded frame.
    for (const char* row : {"All 6", "Uppercase 2", "Lowercase 2", "Marks 1", "Ghosts and empty 1", "Drawn 5",
                            "Composites 1", "Other 1", "Latin 4", "Common signs 1", "Other scripts 1"})
        EXPECT_TRUE(shown(Role::ListRow, row)) << row << "\n" << ui::common::dump(ui::common::registry().last_frame());
    EXPECT_FALSE(shown(Role::ListRow, "Not interpolable 0"));
    EXPECT_FALSE(shown(Role::ListRow, "Colour 0"));
    frames.click(Role::ListRow, "Lowercase 2");
    // The filter is kept as a kind and an argument; the row is highlighted by comparing both, so
    // choosing "Uppercase" must also release "Lowercase".
    EXPECT_EQ(app().doc().fontview_state.glyph_filter, 1);
    EXPECT_EQ(app().doc().fontview_state.glyph_filter_arg, 1);
    EXPECT_EQ(frames.element(Role::ListRow, "Lowercase 2").selected, std::optional<bool>(true));
    frames.click(Role::ListRow, "Uppercase 2");
    EXPECT_EQ(frames.element(Role::ListRow, "Lowercase 2").selected, std::optional<bool>(false));
    EXPECT_EQ(frames.element(Role::ListRow, "Uppercase 2").selected, std::optional<bool>(true));

    // A second master lists the not-interpolable row; a colour filter keeps its rows.
    font().add_master("Bold", font().masters.front().id);
    app().doc().fontview_state.glyph_filter = 7;
    // The master and the filter were set directly, so the application is told that the font
    // changed before the counts are drawn again.
    app().touch();
    frames.frame();
    EXPECT_TRUE(shown(Role::ListRow, "Not interpolable 0"));
    EXPECT_TRUE(shown(Role::ListRow, "Colour 0"));
    EXPECT_TRUE(shown(Role::ListRow, "Colour layers 0"));

    // A font without glyphs: the fixed rows at 0 and no script part.
    app().install_font(model::Font{}, std::nullopt);
    frames.frame();
    EXPECT_TRUE(shown(Role::ListRow, "All 0"));
    EXPECT_FALSE(shown(Role::Label, "SCRIPTS"));
}

TEST_F(GlyphSections, MastersListOfMulish) {
    const std::filesystem::path file = test::corpus_dir() / "mulish/Mulish.glyphs";
    // The font file is optional: without it the test is skipped and does not count as a failure.
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "corpus absent";
    auto opened = open::open_font(file.string());
    ASSERT_TRUE(opened.has_value());
    app().install_font(std::move(*opened), std::nullopt);
    frames.body = [this] { side::masters_list(app(), app().info); };
    frames.frame();
    const model::Font& f = font();
    ASSERT_EQ(f.masters.size(), 3u);
    // The expected rows come from the same function the list uses, so this checks that each row is
    // drawn with its shortcut, the index plus one, and that each master has a location.
    for (const side::MasterRow& row : side::master_rows(f.masters, f.axes)) {
        const std::string tip = fmt::format("{} · Ctrl+{}", row.name, row.index + 1);
        EXPECT_TRUE(shown(Role::ListRow, tip)) << tip;
        EXPECT_FALSE(row.location.empty()) << row.name;
    }
    EXPECT_TRUE(shown(Role::Label, side::interpolation_count_line(true, interp::glyph_issues(f).size())));
    // A click on another master makes it current and clears the editor's selection.
    app().doc().edit_view.selected_anchors = {0};
    frames.click(Role::ListRow, fmt::format("{} · Ctrl+3", f.masters[2].name));
    EXPECT_EQ(app().doc().master_id, f.masters[2].id);
    EXPECT_TRUE(app().doc().edit_view.selected_anchors.empty());

    // A hundred glyphs rounded, then corrected: one undo step each.
    std::set<std::size_t> hundred;
    for (std::size_t i = 0; i < 100 && i < f.glyphs.size(); ++i) hundred.insert(i);
    app().doc().fontview_state.grid_selection = hundred;
    const std::size_t steps = app().doc().undo.size();
    // Rounding first, then the direction. Either may find nothing to change in this font and then
    // pushes no step, hence one or two new steps, but not one for each glyph.
    side::master_layers_command(app(), 1);
    side::master_layers_command(app(), 0);
    EXPECT_LE(app().doc().undo.size(), steps + 2);
    EXPECT_GE(app().doc().undo.size(), steps + 1);
}

// A family of 36 masters in the dock's width: the first nine rows name their key and the
// others none; a name too long to stand beside its location puts the location under it.
TEST_F(GlyphSections, MastersListOfThirtySixMasters) {
    model::Font f = sections_font();
    model::Axis wght;
    wght.tag = "wght";
    wght.min = 100;
    wght.max = 900;
    wght.default_ = 400;
    model::Axis wdth;
    wdth.tag = "wdth";
    wdth.min = 50;
    wdth.max = 200;
    wdth.default_ = 100;
    f.axes = {wght, wdth};
    f.masters.clear();
    const char* names[] = {"Thin", "Semi Condensed Light", "Extra Condensed Extra Light Italic Display for Posters"};
    // The names take turns by length, so i % 3 tells which kind a row is. The last master, i = 35,
    // lies at weight 800 and width 190, still within both axes.
    for (std::size_t i = 0; i < 36; ++i) {
        model::Master m;
        m.id = fmt::format("m{:02}", i);
        m.name = fmt::format("{} {}", names[i % 3], i + 1);
        m.location = {{"wght", 100.0 + 20.0 * static_cast<double>(i)}, {"wdth", 50.0 + 4.0 * static_cast<double>(i)}};
        f.masters.push_back(m);
    }
    app().install_font(std::move(f), std::nullopt);
    ImGui::GetIO().DisplaySize = ImVec2(800.f, 2400.f);
    // The window is wide but the list is drawn in a child of 264, so the width of the rows must
    // come from the space available and not from the window.
    frames.body = [this] {
        ImGui::BeginChild("dock", ImVec2(264.f, 0.f));
        side::masters_list(app(), app().info);
        ImGui::EndChild();
    };
    frames.frame();
    // The pointers lead into the record of the last frame, so no further frame may be drawn while
    // they are in use.
    std::vector<const ui::common::Element*> rows;
    for (const ui::common::Element& e : ui::common::registry().last_frame())
        if (e.role == Role::ListRow) rows.push_back(&e);
    ASSERT_EQ(rows.size(), 36u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i]->label);
        const model::Master& m = font().masters[i];
        EXPECT_TRUE(rows[i]->label.starts_with(m.name));
        EXPECT_EQ(rows[i]->label.find("Ctrl+") != std::string::npos, i < 9);
        if (i < 9) {
            EXPECT_TRUE(rows[i]->label.ends_with(fmt::format(" · Ctrl+{}", i + 1)));
        }
        // The short name shares its line; the long one takes a line of its own, and its row says
        // it whole with the location.
        const float height = rows[i]->max.y - rows[i]->min.y;
        // Only the shortest and the longest names have a fixed height, 26 on one line and 42 on
        // two. The middle kind is left unchecked here.
        if (i % 3 == 0) {
            EXPECT_EQ(height, 26.f);
        }
        if (i % 3 == 2) {
            EXPECT_EQ(height, 42.f);
            EXPECT_NE(rows[i]->label.find(fmt::format("{} · wght ", m.name)), std::string::npos);
        }
        // Since heights differ from row to row, each row has to start at or below the end of the
        // one before it.
        if (i > 0) {
            EXPECT_GE(rows[i]->min.y, rows[i - 1]->max.y);
        }
    }
}

TEST_F(GlyphSections, SingleMasterNote) {
    frames.body = [this] { side::masters_list(app(), app().info); };
    frames.frame();
    EXPECT_TRUE(shown(Role::Paragraph, "A single master. Axes and masters are created in Font info."));
    // With one master there is nothing to compare, so the line about compatibility must give way
    // to the note instead of claiming that the glyphs are compatible.
    EXPECT_FALSE(shown(Role::Label, "All glyphs are compatible."));
    EXPECT_TRUE(shown(Role::Button, "Font info…"));
    // Copied before the click: choosing the master that is already current must leave it so.
    const std::string m = app().doc().master_id;
    frames.click(Role::ListRow, fmt::format("{} · Ctrl+1", font().masters.front().name));
    EXPECT_EQ(app().doc().master_id, m);
}

}  // namespace
}  // namespace quillery
