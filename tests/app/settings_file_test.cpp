// The settings record and settings.json: the field table, reading rules and the file.
#include <functional>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/app/app.h"
#include "app/settings/settings.h"
#include "core/files/files.h"
#include "support/env_guard.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;
using settings::Lang;
using settings::Settings;

// std::getline drops the newline, and a final newline adds no empty last line, so the pieces can
// be joined again without line breaks.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// EnvGuard is given the names of the three variables SetUp touches. Tests in this fixture may set
// them again, as the language test does.
class SettingsFile : public testing::Test {
protected:
    test::EnvGuard env{"LANG", "LC_ALL", "XDG_CONFIG_HOME"};
    test::TempDir tmp;
    // make_default() takes the language and the sample text from the environment, so expected
    // texts hold only with the language pinned to English. XDG_CONFIG_HOME points into the
    // temporary folder, which makes load() and save() work on file() below instead of the settings
    // of whoever runs the tests.
    void SetUp() override {
        ::setenv("LANG", "en_US.UTF-8", 1);
        ::unsetenv("LC_ALL");
        ::setenv("XDG_CONFIG_HOME", tmp.path().c_str(), 1);
    }
    // Just builds the path and creates nothing. It has to match the folder that app_support_dir()
    // derives from XDG_CONFIG_HOME, or the tests would look at a file that load() and save() never
    // touch.
    fs::path file() const { return tmp / "quillery" / "settings.json"; }
};

TEST_F(SettingsFile, DefaultsFollowTheEnvironmentLanguage) {
    Settings en = Settings::make_default();
    EXPECT_EQ(en.lang, Lang::En);
    EXPECT_EQ(en.sample, "Hamburgefonstiv\nSphinx of black quartz, judge my vow");
    // size() counts bytes: 15 for the first word, 1 for the newline and 36 for the pangram make
    // 52.
    EXPECT_EQ(en.sample.size(), 52u);
    ::setenv("LANG", "fr_FR.UTF-8", 1);
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    // LANG is French and LC_ALL English here, and the record comes out French, so LANG decides
    // when the two disagree.
    Settings fr = Settings::make_default();
    EXPECT_EQ(fr.lang, Lang::Fr);
    EXPECT_EQ(fr.sample, "Hamburgefonstiv\nVoyez le brick géant que j\u2019examine près du wharf");
    // The text has 64 characters, but é and è take two bytes each and the curly apostrophe three,
    // which adds 4 and gives 68.
    EXPECT_EQ(fr.sample.size(), 68u);
}

// The whole default file pins every key, its order, its written form and its default.
TEST_F(SettingsFile, DefaultRecordText) {
    // Floating-point fields carry a fraction even when whole (1360.0), while integer fields have
    // none (brush_preset, svg_scale, update_last, seam_continuity). Empty lists stay on one line,
    // and there is no newline after the closing brace. The order matters beyond looks, because the
    // array form of the record is read by position.
    const std::string expected =
        "{\n"
        "  \"lang\": \"En\",\n"
        "  \"theme\": \"Dark\",\n"
        "  \"recent\": [],\n"
        "  \"window_w\": 1360.0,\n"
        "  \"window_h\": 860.0,\n"
        "  \"ui_zoom\": 1.0,\n"
        "  \"cell\": 84.0,\n"
        "  \"sample\": \"Hamburgefonstiv\\nSphinx of black quartz, judge my vow\",\n"
        "  \"preview_size\": 72.0,\n"
        "  \"show_masters\": false,\n"
        "  \"show_metrics\": true,\n"
        "  \"show_fill\": true,\n"
        "  \"show_coords\": true,\n"
        "  \"show_scan\": true,\n"
        "  \"show_ghost\": true,\n"
        "  \"ghost_always\": false,\n"
        "  \"show_rulers\": true,\n"
        "  \"show_witness\": false,\n"
        "  \"witness_h\": 150.0,\n"
        "  \"witness\": [\n"
        "    \"\",\n"
        "    \"\",\n"
        "    \"\",\n"
        "    \"\"\n"
        "  ],\n"
        "  \"witness_word\": \"\",\n"
        "  \"witness_table\": true,\n"
        "  \"show_comb\": false,\n"
        "  \"comb_marks\": true,\n"
        "  \"comb_scale\": 1.0,\n"
        "  \"show_tunni\": false,\n"
        "  \"harmonize_handles\": false,\n"
        "  \"harmonize_fidelity\": 50.0,\n"
        "  \"seam_continuity\": 2,\n"
        "  \"seam_tension\": 45.0,\n"
        "  \"seam_ease\": 20.0,\n"
        "  \"seam_live\": true,\n"
        "  \"seam_radius\": 30.0,\n"
        "  \"show_background\": true,\n"
        "  \"show_guides\": true,\n"
        "  \"show_color\": true,\n"
        "  \"snap\": true,\n"
        "  \"snap_metrics\": true,\n"
        "  \"snap_guides\": true,\n"
        "  \"snap_nodes\": true,\n"
        "  \"snap_grid\": false,\n"
        "  \"snap_italic\": true,\n"
        "  \"grid_step\": 10.0,\n"
        "  \"show_grid\": false,\n"
        "  \"int_coords\": true,\n"
        "  \"backdrop_follows\": true,\n"
        "  \"brush\": {\n"
        "    \"name\": \"Pinceau\",\n"
        "    \"nib\": \"Round\",\n"
        "    \"min\": 8.0,\n"
        "    \"max\": 130.0,\n"
        "    \"gamma\": 1.4,\n"
        "    \"taper\": 90.0,\n"
        "    \"angle\": 0.0,\n"
        "    \"edge\": 0.0,\n"
        "    \"smoothing\": 0.6,\n"
        "    \"melt\": 0.0\n"
        "  },\n"
        "  \"brush_preset\": 2,\n"
        "  \"pressure\": \"Auto\",\n"
        "  \"nib_source\": \"Fixed\",\n"
        "  \"brush_merge\": true,\n"
        "  \"brush_skeleton\": false,\n"
        "  \"ghost_font\": \"\",\n"
        "  \"smooth_radius\": 14.0,\n"
        "  \"smooth_strength\": 0.4,\n"
        "  \"export_dir\": \"\",\n"
        "  \"bookmarks\": [],\n"
        "  \"update_check\": true,\n"
        "  \"update_last\": 0,\n"
        "  \"svg_scale\": 1,\n"
        "  \"font_list\": false,\n"
        "  \"list_hidden\": []\n"
        "}";
    EXPECT_EQ(Settings::make_default().to_json(), expected);
}

// A key that is absent is read as its default, so a field left at its default here would pass the
// round trip even if it were never written. A new field in the record therefore needs a line here
// with a different value.
Settings every_field_changed() {
    Settings s;
    s.lang = Lang::En;
    s.theme = settings::Theme::Light;
    // The quotes and the space inside the second path make the writer escape and the reader
    // unescape.
    s.recent = {"/a/b.quillery", "/c \"quoted\".ufo"};
    s.window_w = 1234.5f;
    s.window_h = 777.25f;
    s.ui_zoom = 1.1f;
    s.cell = 90;
    s.sample = "line\none\ttab";
    s.preview_size = 48;
    s.show_masters = true;
    s.show_metrics = false;
    s.show_fill = false;
    s.show_coords = false;
    s.show_scan = false;
    s.show_ghost = false;
    s.ghost_always = true;
    s.show_rulers = false;
    s.show_witness = true;
    s.witness_h = 180;
    // The last entry is a single non-ASCII character of three UTF-8 bytes, which must come back
    // byte for byte.
    s.witness = {"HOH", "non", "1234", "\u2063"};
    s.witness_word = "mot";
    s.witness_table = false;
    s.show_comb = true;
    s.comb_marks = false;
    s.comb_scale = 2.5f;
    s.show_tunni = true;
    s.harmonize_handles = true;
    s.harmonize_fidelity = 12.5f;
    // Must come back as 255: the reader accepts the value as it stands and does not pull it into a
    // smaller range.
    s.seam_continuity = 255;
    s.seam_tension = 60;
    s.seam_ease = 0.1f;
    s.seam_live = false;
    // Small enough to be written with an exponent, so the reader has to take that form for 32-bit
    // fields too.
    s.seam_radius = 1e-7f;
    s.show_background = false;
    s.show_guides = false;
    s.show_color = false;
    s.snap = false;
    s.snap_metrics = false;
    s.snap_guides = false;
    s.snap_nodes = false;
    s.snap_grid = true;
    s.snap_italic = false;
    s.grid_step = 0.1;
    s.show_grid = true;
    s.int_coords = false;
    s.backdrop_follows = false;
    s.brush.name = "Plume";
    s.brush.nib = brush::Nib::Broad;
    s.brush.min = 2;
    s.brush.max = 40;
    s.brush.gamma = 1;
    s.brush.taper = 0;
    s.brush.angle = 30;
    s.brush.edge = 0.5;
    s.brush.smoothing = 0;
    s.brush.melt = 0.25;
    // The default text above ends the brush at "melt" and has no key for this one. With the flag
    // set, the record must still compare equal after the round trip.
    s.brush.soft_pressure = true;
    // The largest 64-bit unsigned value. A double cannot hold it and would round it up to 2^64, so
    // integers must be written and parsed without passing through floating point.
    s.brush_preset = 18446744073709551615u;
    s.pressure = settings::Pressure::Speed;
    s.nib_source = settings::NibSource::Rotation;
    s.brush_merge = false;
    s.brush_skeleton = true;
    s.ghost_font = "/fonts/ghost.otf";
    s.smooth_radius = 3;
    // Far below the smallest 32-bit float, so it would turn into 0 if this field were narrowed on
    // the way out or in.
    s.smooth_strength = 1e-300;
    s.export_dir = "/out";
    // The second pair has an empty data string, which the file format must keep; dropping such
    // entries is the job of restore_access().
    s.bookmarks = {{"/v/a", "00ff"}, {"/v/b", ""}};
    s.update_check = false;
    s.update_last = 1700000000;
    s.svg_scale = 2;
    s.font_list = true;
    s.list_hidden = {"width", "note"};
    return s;
}

// The trip is made twice: first through text in memory, where a failure prints the reader's error
// and the text, then through the real file with save() and load().
TEST_F(SettingsFile, EveryFieldRoundTrips) {
    Settings s = every_field_changed();
    std::string text = s.to_json();
    auto back = Settings::from_json(false, text);
    ASSERT_TRUE(back.has_value()) << back.error() << "\n" << text;
    EXPECT_EQ(*back, s);
    // The saved file reads back the same; keys the table does not have are gone.
    fs::create_directories(file().parent_path());
    // A file with an unknown nested key is put in place first. load() must skip that key, and the
    // save() that follows must replace the content rather than merge into it, which the byte
    // comparison with the text shows.
    test::write_file(file(), "{\"future_key\":[1,{\"x\":null}],\"theme\":\"Light\"}");
    EXPECT_EQ(Settings::load().theme, settings::Theme::Light);
    ASSERT_TRUE(s.save().has_value());
    EXPECT_EQ(files::read_bytes(file()).value(), text);
    EXPECT_EQ(Settings::load(), s);
}

// Texts given to the reader and what the record must then hold; "defaults" rows
// fail the whole read.
TEST_F(SettingsFile, ReadingRules) {
    using Check = std::function<bool(const Settings&)>;
    // Taken once while the fixture's English environment is in force. The lambdas that need it
    // copy it, so later records are compared with the same values.
    const Settings d = Settings::make_default();
    auto is_default = [d](const Settings& s) { return s == d; };
    struct Case {
        std::string text;
        // Whether from_json() must return a record. Rows with false carry no check, because
        // load_file() must then give exactly the defaults.
        bool accepted;
        Check check;
    };
    // An enum may be its exact name or an object with that name as the one key and null as the
    // value, so "light" and {"Light":{}} fail. A whole number is fine for a floating-point field
    // (90), but an integer field refuses 2.0 and 1.5, and svg_scale takes 255 but not 256. A
    // repeated key fails even with the same value. Fixed-size lists need their exact length:
    // witness four, a bookmark two. A single bad value, also deep inside the brush, costs the
    // whole record.
    const Case cases[] = {
        {"{}", true, is_default},
        {" \t\r\n{ } \n", true, is_default},
        {"[]", true, is_default},
        {"{\"theme\":\"Light\"}", true,
         [d](const Settings& s) { Settings e = d; e.theme = settings::Theme::Light; return s == e; }},
        {"{\"theme\":{\"Light\":null}}", true, [](const Settings& s) { return s.theme == settings::Theme::Light; }},
        {"[\"Fr\",\"Light\"]", true,
         [d](const Settings& s) {
             Settings e = d;
             // Reading "Fr" by position changes the language alone; the sample for values left out
             // was already chosen from the environment.
             e.lang = Lang::Fr;  // the sample stays the environment's
             e.theme = settings::Theme::Light;
             return s == e;
         }},
        {"{\"cell\":90}", true, [](const Settings& s) { return s.cell == 90.0f; }},
        {"{\"grid_step\":-2.5e1}", true, [](const Settings& s) { return s.grid_step == -25.0; }},
        {"{\"svg_scale\":255,\"update_last\":18446744073709551615}", true,
         [](const Settings& s) { return s.svg_scale == 255 && s.update_last == 18446744073709551615u; }},
        {"{\"pressure\":\"Fixed\",\"nib_source\":{\"Tilt\":null}}", true,
         [](const Settings& s) {
             return s.pressure == settings::Pressure::Fixed && s.nib_source == settings::NibSource::Tilt;
         }},
        {"{\"bookmarks\":[[\"/p\",\"0a\"]],\"recent\":[\"/r\"]}", true,
         [](const Settings& s) {
             // Each bookmark is stored as a two-element array, path first and hex data second.
             return s.bookmarks.size() == 1 && s.bookmarks[0].second == "0a" && s.recent.size() == 1;
         }},
        // Unknown keys are skipped whatever their value; the others load.
        {"{\"future\":{\"a\":[1,{\"b\":[[],{}]}],\"c\":null},\"snap\":false,\"x\":\"y\"}", true,
         [](const Settings& s) { return !s.snap; }},
        {"{\"theme\":\"Light\"}   \n", true, [](const Settings& s) { return s.theme == settings::Theme::Light; }},
        // Each of these makes the whole record default.
        // A brush object takes every value it leaves out from the default brush.
        {"{\"brush\":{\"name\":\"Plume\",\"nib\":{\"Broad\":null}}}", true,
         [](const Settings& s) {
             // Starts from a default-constructed brush and changes just the two values the text
             // gives, so each other brush field is compared with its default.
             brush::Brush b;
             b.name = "Plume";
             b.nib = brush::Nib::Broad;
             return s.brush == b;
         }},
        {"{\"brush\":[\"Plume\",\"Broad\",1]}", true,
         [](const Settings& s) { return s.brush.min == 1.0 && s.brush.max == 130.0; }},
        {"{\"theme\":\"light\"}", false, nullptr},
        {"{\"brush\":{\"nib\":\"broad\"}}", false, nullptr},
        {"{\"brush\":{\"min\":null}}", false, nullptr},
        {"{\"brush\":null}", false, nullptr},
        {"{\"theme\":{\"Light\":{}}}", false, nullptr},
        {"{\"lang\":\"En\",\"lang\":\"Fr\"}", false, nullptr},
        {"{\"theme\":\"Light\",\"theme\":\"Light\"}", false, nullptr},
        {"{\"cell\":\"90\"}", false, nullptr},
        {"{\"cell\":null}", false, nullptr},
        {"{\"show_fill\":1}", false, nullptr},
        {"{\"sample\":null}", false, nullptr},
        {"{\"svg_scale\":256}", false, nullptr},
        {"{\"svg_scale\":1.5}", false, nullptr},
        {"{\"seam_continuity\":-1}", false, nullptr},
        {"{\"update_last\":-1}", false, nullptr},
        {"{\"brush_preset\":2.0}", false, nullptr},
        {"{\"witness\":[\"\",\"\",\"\"]}", false, nullptr},
        {"{\"witness\":[\"\",\"\",\"\",\"\",\"\"]}", false, nullptr},
        {"{\"bookmarks\":[[\"/p\"]]}", false, nullptr},
        {"{\"bookmarks\":[[\"/p\",\"0a\",\"x\"]]}", false, nullptr},
        {"{\"recent\":[1]}", false, nullptr},
        {"{\"theme\":\"Light\"}x", false, nullptr},
        {"{\"theme\":\"Light\"}{}", false, nullptr},
        {"{\"theme\":\"Light\",}", false, nullptr},
        {"\"Light\"", false, nullptr},
        {"", false, nullptr},
        {"{\"theme\":\"Light\"", false, nullptr},
    };
    // Every text is tried twice, once through from_json() and once as a file through load_file(),
    // so both ways in must agree on what is accepted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = Settings::from_json(false, c.text);
        // The error is read only when the parse failed, since a successful result holds none.
        EXPECT_EQ(parsed.has_value(), c.accepted) << (parsed ? std::string() : parsed.error());
        // The check of a refused row is an empty std::function, which tests false here and would
        // throw if called.
        if (parsed && c.check) {
            EXPECT_TRUE(c.check(*parsed));
        }

        test::write_file(tmp / "case.json", c.text);
        Settings loaded = Settings::load_file(tmp / "case.json");
        if (!c.accepted) {
            EXPECT_EQ(loaded, d);
            // load_file() reports no error to its caller, so a refusal shows as the default record
            // plus the bad file kept under the added suffix.
            EXPECT_TRUE(fs::exists(tmp / "case.json.damaged"));
        } else if (c.check) {
            EXPECT_TRUE(c.check(loaded));
        }
        // Needed between rows: a copy left over from an earlier row would satisfy the exists()
        // check above even if the current file had not been set aside. For accepted rows there is
        // nothing to remove, and fs::remove just returns false.
        fs::remove(tmp / "case.json.damaged");
    }
}

TEST_F(SettingsFile, ArrayFormFillsFromTheStartAndRefusesAnExtraValue) {
    // All 62 values in order read like the object; a 63rd is refused.
    std::string text = every_field_changed().to_json();
    // The array is made by dropping the top-level keys of the object text, so field order in
    // to_json() and in the array reader must be the same.
    std::string values = "[";
    auto parsed = Settings::from_json(false, text);
    ASSERT_TRUE(parsed);
    // Rebuild the object's values as an array by dropping the keys of the pretty text.
    for (const std::string& line : lines_of(text)) {
        // Matches just the outer braces. The brush closes with an indented brace and a comma,
        // which is kept.
        if (line == "{" || line == "}") continue;
        // Exactly two spaces and a quote mark a top-level key. Deeper lines start with four spaces
        // and go in unchanged, so the brush stays an object with its keys. For example, a line
        // holding "cell": 90.0, adds 90.0, to the array, with the comma already in place.
        if (line.starts_with("  \"")) values += line.substr(line.find("\": ") + 3);
        else values += line;
    }
    values += "]";
    auto as_array = Settings::from_json(false, values);
    ASSERT_TRUE(as_array.has_value()) << as_array.error() << "\n" << values;
    EXPECT_EQ(*as_array, *parsed);
    // Takes off the closing bracket and puts one more value before a new one, so the text is still
    // valid JSON and is refused purely for its length.
    std::string longer = values.substr(0, values.size() - 1) + ",true]";
    EXPECT_FALSE(Settings::from_json(false, longer).has_value());
}

TEST_F(SettingsFile, NumbersAreWrittenInTheirShortestForm) {
    Settings s = Settings::make_default();
    s.window_w = 1360.0f;
    s.ui_zoom = 1.1f;          // a 32-bit value: shortest digits of that width
    // The sum is not the double nearest to 0.3, so the digits up to the final 4 are needed to read
    // the same value back.
    s.smooth_strength = 0.1 + 0.2;
    s.grid_step = 1e16;
    std::string text = s.to_json();
    EXPECT_NE(text.find("\"window_w\": 1360.0,"), std::string::npos);
    // Widened to a double first, 1.1f would print as 1.100000023841858. The comma in the searched
    // text matters, because without it those longer digits would match as well.
    EXPECT_NE(text.find("\"ui_zoom\": 1.1,"), std::string::npos);
    EXPECT_NE(text.find("\"smooth_strength\": 0.30000000000000004,"), std::string::npos);
    EXPECT_NE(text.find("\"grid_step\": 1e+16,"), std::string::npos);
}

// JSON has no way to write infinity or NaN, and the reader refuses null for a number. Without the
// replacement, one bad value would make the next load throw away the whole record.
TEST_F(SettingsFile, NonFiniteValuesAreSavedAsTheirDefaultsSoTheFileStillLoads) {
    Settings s = every_field_changed();
    s.window_w = std::numeric_limits<float>::infinity();
    s.grid_step = std::numeric_limits<double>::quiet_NaN();
    s.brush.gamma = -std::numeric_limits<double>::infinity();
    auto back = Settings::from_json(false, s.to_json());
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(back->window_w, 1360.0f);
    EXPECT_EQ(back->grid_step, 10.0);
    // The replacement works per value, inside the brush too: gamma falls back to 1.4 while the
    // brush name next to it stays.
    EXPECT_EQ(back->brush.gamma, 1.4);
    EXPECT_EQ(back->brush.name, "Plume");
    EXPECT_EQ(back->recent, s.recent);
}

TEST_F(SettingsFile, MissingOrDamagedFilesGiveDefaultsAndDamagedOnesAreKeptAside) {
    const Settings d = Settings::make_default();
    EXPECT_EQ(Settings::load(), d);  // no file at all
    // Loading alone must not create the file, even when defaults are returned.
    EXPECT_FALSE(fs::exists(file()));

    test::write_file(file(), "{\"theme\":\"Light\",");  // a write cut short
    EXPECT_EQ(Settings::load(), d);
    EXPECT_FALSE(fs::exists(file()));
    // The += operator appends to the file name itself, giving settings.json.damaged; the /
    // operator would name a file inside a folder.
    EXPECT_EQ(files::read_bytes(fs::path(file()) += ".damaged").value(), "{\"theme\":\"Light\",");

    // The byte 0xff can't occur in UTF-8. The JSON around it is well formed, so the encoding alone
    // causes the refusal.
    test::write_file(file(), "{\"sample\":\"\xff\"}");  // not UTF-8
    EXPECT_EQ(Settings::load(), d);
    // With the first name taken, the next copy gets a number starting at 2.
    EXPECT_EQ(files::read_bytes(fs::path(file()) += ".damaged-2").value(), "{\"sample\":\"\xff\"}");
    EXPECT_TRUE(fs::exists(fs::path(file()) += ".damaged"));  // the older copy is not replaced

    // The next save writes a fresh file beside the kept copies.
    Settings s = d;
    s.theme = settings::Theme::Light;
    ASSERT_TRUE(s.save().has_value());
    EXPECT_EQ(Settings::load().theme, settings::Theme::Light);
}

TEST_F(SettingsFile, SaveIsSkippedInAutomationAndReportsFailures) {
    Settings s = Settings::make_default();
    s.theme = settings::Theme::Light;
    // The flag is global to the process, so it goes back to false before anything is checked. If
    // it stayed on, later saves would be skipped while reporting success.
    app::automation_mode = true;
    auto skipped = s.save();
    app::automation_mode = false;
    EXPECT_TRUE(skipped.has_value());
    EXPECT_FALSE(fs::exists(file()));

    ASSERT_TRUE(s.save().has_value());
    // Root is not held back by permission bits, so the write would succeed and the checks below
    // would fail.
    if (::geteuid() != 0) {
        // A folder that refuses the write: the old file stays whole and the reason comes back.
        fs::permissions(file().parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
        Settings t = s;
        t.theme = settings::Theme::Dark;
        auto failed = t.save();
        // Permissions come back before the assertion, because a failed ASSERT leaves the test at
        // once and the locked folder could then not be cleaned up.
        fs::permissions(file().parent_path(), fs::perms::owner_all);
        ASSERT_FALSE(failed.has_value());
        EXPECT_THAT(failed.error(), testing::HasSubstr("Could not save the settings"));
        EXPECT_THAT(failed.error(), testing::HasSubstr("permission denied"));
        // The earlier save wrote Light and the failed one tried Dark, so reading Light shows the
        // old file survived.
        EXPECT_EQ(Settings::load().theme, settings::Theme::Light);

        // The environment is still English, so a French message shows that its language comes from
        // the record being saved.
        t.lang = Lang::Fr;
        fs::permissions(file().parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
        failed = t.save();
        fs::permissions(file().parent_path(), fs::perms::owner_all);
        ASSERT_FALSE(failed.has_value());
        EXPECT_THAT(failed.error(), testing::HasSubstr("Impossible d’enregistrer les réglages"));
    }
}

TEST_F(SettingsFile, ZoomWindowSizeAndUpdateCheckRules) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Usable values outside 0.5 to 3.0 are limited when applied but stay in the record: 5.0 is
    // applied as 3.0 and remains 5.0. Zero, negative and non-finite values count as unusable and
    // become 1.0 in both places.
    const std::pair<float, std::pair<float, float>> starts[] = {
        // stored -> (applied zoom, value left in the record)
        {1.0f, {1.0f, 1.0f}}, {5.0f, {3.0f, 5.0f}}, {0.2f, {0.5f, 0.2f}}, {0.0f, {1.0f, 1.0f}},
        {-2.0f, {1.0f, 1.0f}}, {inf, {1.0f, 1.0f}},  {nan, {1.0f, 1.0f}},
    };
    for (auto [stored, expected] : starts) {
        Settings s;
        s.ui_zoom = stored;
        EXPECT_EQ(s.start_ui_zoom(), expected.first) << stored;
        EXPECT_EQ(s.ui_zoom, expected.second) << stored;
    }

    // A stored 5.0 applied as 3.0 is written back as 3.0 at the first frame, and saved.
    Settings s = Settings::make_default();
    s.ui_zoom = 5.0f;
    // The stored 5.0 differs from the applied 3.0, so the call returns true and writes the file,
    // which the load below reads.
    EXPECT_TRUE(s.track_ui_zoom(s.start_ui_zoom()));
    EXPECT_EQ(Settings::load().ui_zoom, 3.0f);
    // Compared with the stored 3.0, a change of 0.0005 is ignored and one of 0.1 counts, so
    // rounding noise in the zoom does not cause a write.
    EXPECT_FALSE(s.track_ui_zoom(3.0005f));
    EXPECT_TRUE(s.track_ui_zoom(3.1f));

    // The window size is stored past one point of change, and not saved.
    s.track_window_size(1360.5f, 860.0f);
    EXPECT_EQ(s.window_w, 1360.0f);
    // The width moves by 160 and the height by just 0.5, yet both are stored: one side passing the
    // limit takes the other along.
    s.track_window_size(1200.0f, 860.5f);
    EXPECT_EQ(s.window_w, 1200.0f);
    EXPECT_EQ(s.window_h, 860.5f);
    // The file still holds the width from the zoom save above, so a resize reaches the disk with
    // the next save made for another reason.
    EXPECT_EQ(Settings::load().window_w, 1360.0f);

    // Whole seconds: 86,399 is too early, 86,400 is due; a clock gone backwards is not.
    Settings u;
    u.update_last = 1'000'000;
    EXPECT_FALSE(u.update_check_due(1'000'000 + 86'399));
    EXPECT_TRUE(u.update_check_due(1'000'000 + 86'400));
    // Here now is smaller than the stored time. An unsigned difference would wrap to a huge age
    // and look due, so this order needs its own handling.
    EXPECT_FALSE(u.update_check_due(10));
    u.update_last = 0;
    // A stored 0 is the default of a fresh record, and measured from there any present-day time is
    // more than a day later.
    EXPECT_TRUE(u.update_check_due(1'700'000'000));
    u.update_check = false;
    EXPECT_FALSE(u.update_check_due(1'700'000'000));
    u.update_check = true;
    app::automation_mode = true;
    // Automation mode outranks both the switch and the age, as this same record was due a few
    // lines up.
    EXPECT_FALSE(u.update_check_due(1'700'000'000));
    app::automation_mode = false;
}

// The formatter works on JSON text and must know when it is inside a string. In the last case the
// value ends in an escaped backslash followed by the closing quote; taking that quote as escaped
// would run the string on past its end. Empty containers stay closed on one line, others put each
// element on its own line, two spaces deeper per level.
TEST(PrettyJson, LayoutOfNestedContainersAndStrings) {
    EXPECT_EQ(settings::pretty_json("{}"), "{}");
    EXPECT_EQ(settings::pretty_json("{\"a\":[],\"b\":{}}"), "{\n  \"a\": [],\n  \"b\": {}\n}");
    EXPECT_EQ(settings::pretty_json("{\"a\":[[\"x\",\"y\"]],\"b\":{\"c\":null}}"),
              "{\n  \"a\": [\n    [\n      \"x\",\n      \"y\"\n    ]\n  ],\n  \"b\": {\n    \"c\": null\n  }\n}");
    // Brackets, commas, colons and escaped quotes inside strings are text, not layout.
    EXPECT_EQ(settings::pretty_json("{\"k\\\"{,:\":\"[1,2]\\\\\"}"), "{\n  \"k\\\"{,:\": \"[1,2]\\\\\"\n}");
}

}  // namespace
}  // namespace quillery
