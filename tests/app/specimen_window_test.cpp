// The Scanned-specimen window on an application without a window: the choice of marks, the kept
// marks in reading order, the reading chosen and cached, the texts of the window and of the status
// area, builds put into the font as ghosts, glyphs or a new font, and the `specimen` script words
// on a drawn sheet through the window's jobs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/app/specimen_host.h"
#include "app_test_util.h"
#include "core/model/glyph.h"
#include "core/scan/scan.h"
#include "support/fiche_support.h"

namespace quillery {
namespace {

namespace sp = ui::specimen;
using test::HeadlessEnv;

// Six marks: three on a line at y 10–40, three on a line at y 100–130.
std::vector<scan::Blob> two_lines() {
    std::vector<scan::Blob> out;
    for (std::uint64_t row : {10u, 100u})
        for (std::uint64_t x : {10u, 50u, 90u}) out.push_back(test::block(x, row, x + 20, row + 30));
    return out;
}

std::vector<std::size_t> kept_sources(const sp::SpecimenWindow& w) { return w.kept_source; }

TEST(SpecimenWindow, FramesReplaceAddAndDiscardMarks) {
    sp::SpecimenWindow w;
    sp::replace_marks(w, 120, two_lines());
    EXPECT_EQ(w.marks_threshold, 120);
    EXPECT_EQ(w.keep, std::vector<std::uint8_t>(6, 1));
    EXPECT_EQ(kept_sources(w), (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
    std::vector<std::uint64_t> lines;
    for (const scan::Blob& b : w.kept) lines.push_back(b.line);
    EXPECT_EQ(lines, (std::vector<std::uint64_t>{0, 0, 0, 1, 1, 1}));

    struct Case {
        const char* what;
        std::vector<std::uint8_t> before;
        int kind;
        std::vector<std::uint8_t> after;
    };
    // The frame holds the centres of the first line's first two marks.
    const Case cases[] = {
        {"replace", {0, 0, 1, 1, 0, 1}, 0, {1, 1, 0, 0, 0, 0}},
        {"add", {0, 0, 1, 1, 0, 1}, 1, {1, 1, 1, 1, 0, 1}},
        {"discard", {1, 0, 1, 1, 0, 1}, 2, {0, 0, 1, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        w.keep = c.before;
        const std::uint64_t revision = w.revision;
        sp::select_in_frame(w, 0, 0, 70, 50, c.kind);
        EXPECT_EQ(w.keep, c.after) << c.what;
        EXPECT_EQ(w.revision, revision + 1) << c.what;
        std::vector<std::size_t> want;
        for (std::size_t i = 0; i < 6; ++i)
            if (c.after[i]) want.push_back(i);
        EXPECT_EQ(kept_sources(w), want) << c.what;
        for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(w.order[i].has_value(), c.after[i] != 0) << c.what << i;
    }

    // Marks found again keep the choice where they overlap the old ones.
    w.keep = {0, 1, 1, 1, 1, 1};
    std::vector<scan::Blob> again = two_lines();
    again.pop_back();
    sp::replace_marks(w, 90, again);
    EXPECT_EQ(w.keep, (std::vector<std::uint8_t>{0, 1, 1, 1, 1}));
    // A short keep list is padded with kept marks.
    w.keep.resize(2);
    sp::rebuild_kept(w);
    EXPECT_EQ(w.keep, (std::vector<std::uint8_t>{0, 1, 1, 1, 1}));
}

TEST(SpecimenWindow, ReadingIsCachedUntilMarksOrTextChange) {
    sp::SpecimenWindow w;
    sp::replace_marks(w, 128, two_lines());
    w.transcription = "a[c+h]\nxyz";
    const auto first = sp::current_reading(w);
    EXPECT_EQ(sp::current_reading(w), first);
    // A card reading of plain blocks names nothing here: the pairing is the reading.
    ASSERT_TRUE(std::holds_alternative<scan::LinePairs>(*first));
    const auto& pairs = std::get<scan::LinePairs>(*first);
    EXPECT_EQ(pairs.pairs.size(), 5u);
    EXPECT_TRUE(pairs.several);
    const auto card = sp::reading_for(first, w.kept);
    ASSERT_EQ(card->lines.size(), 2u);
    EXPECT_EQ(card->lines[0].signs.size(), 2u);  // a, then c and h as one sign

    w.transcription = "abc\nxyz";
    EXPECT_NE(sp::current_reading(w), first);
    const auto second = sp::current_reading(w);
    sp::rebuild_kept(w);
    EXPECT_NE(sp::current_reading(w), second);
}

TEST(SpecimenWindow, Texts) {
    struct Caption {
        bool english;
        std::size_t index;
        std::uint64_t characters, marks;
        bool numbered;
        const char* text;
    };
    for (const Caption& c : {
             Caption{false, 1, 5, 6, true, "ligne 2 : 5\u00a0caractères pour 6\u00a0taches"},
             Caption{false, 0, 1, 0, false, "1\u00a0caractère pour 0\u00a0tache"},
             Caption{true, 0, 1, 1, false, "1\u00a0character for 1\u00a0mark"},
             Caption{true, 2, 0, 2, true, "line 3 : 0\u00a0characters for 2\u00a0marks"},
         })
        EXPECT_EQ(sp::line_caption(c.english, c.index, c.characters, c.marks, c.numbered), c.text);

    EXPECT_EQ(sp::unescape_newlines("A B\\nC\\\\x\\"), "A B\nC\\\\x\\");
    for (const auto& [name, family] : std::vector<std::pair<std::string, std::string>>{
             {"card.scan.png", "card.scan"}, {".hidden", ".hidden"}, {"carte", "carte"}, {"", ""}})
        EXPECT_EQ(sp::family_of(name), family) << name;

    sp::SpecimenWindow w;
    EXPECT_FALSE(sp::stage_text(true, w));
    w.job.emplace();
    w.job->stage = sp::SpecimenStage::Recognise;
    w.job->total = 100;
    w.job->done->store(20);
    const auto stage = sp::stage_text(true, w);
    ASSERT_TRUE(stage);
    EXPECT_EQ(std::get<0>(*stage), "Recognising the marks");
    EXPECT_FLOAT_EQ(std::get<1>(*stage), 0.2f);
    EXPECT_EQ(std::get<2>(*stage), "20\u00a0% · 20 / 100");
    w.job->stage = sp::SpecimenStage::FindMarks;  // uncounted stages show in the window only
    EXPECT_FALSE(sp::stage_text(true, w));
    w.job->channel->close();
}

// A built glyph "a" with one square at (10.4, 20.6)–(110.4, 120.6), 300.2 wide, over a piece of card.
fiche::Built one_built_glyph() {
    fiche::Built built;
    fiche::BuiltGlyph g;
    g.name = "a";
    g.ch = U'a';
    model::Contour c;
    c.closed = true;
    for (auto [x, y] : {std::pair{10.4, 20.6}, {10.4, 120.6}, {110.4, 120.6}, {110.4, 20.6}}) {
        model::Node n;
        n.x = x, n.y = y;
        c.nodes.push_back(n);
    }
    g.layer.contours.push_back(c);
    g.layer.width = 300.2;
    g.image = model::ScanImage{};
    g.image->x = 72, g.image->y = 720, g.image->scale = 1.44;
    built.glyphs.push_back(std::move(g));
    built.cap_height = 720;
    built.x_height = 500;
    built.ascender = 900, built.descender = -200;
    built.scale = 1;
    return built;
}

TEST(SpecimenWindow, BuildsGoIntoTheFontAsGhostsGlyphsOrANewFont) {
    HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app.specimen.name = "card.scan.png";
    model::Font& font = app.doc().font;
    font.masters[0].cap_height = 700;
    // The font's glyph for the letter a is a.ss01 (and the only one).
    font.remove_glyphs({"a"});
    font.add_glyph(model::Glyph::make("a.ss01", 0x61));
    font.reindex();

    // Ghosts, scaled by 700 / 720 and rounded, under the font's own name for the character.
    const std::size_t undo_before = app.doc().undo.size();
    EXPECT_EQ(sp::apply_built(app::specimen_host(app), one_built_glyph()), 1u);
    ASSERT_EQ(app.doc().font.scans.size(), 1u);
    const scan::ScanGlyph& ghost = app.doc().font.scans[0];
    EXPECT_EQ(ghost.name, "a.ss01");
    const double r = 700.0 / 720.0;
    EXPECT_EQ(ghost.layer.contours[0].nodes[0].x, std::round(10.4 * r));
    EXPECT_EQ(ghost.layer.contours[0].nodes[1].y, std::round(120.6 * r));
    EXPECT_EQ(ghost.layer.width, std::round(300.2 * r));
    ASSERT_TRUE(ghost.image);
    EXPECT_DOUBLE_EQ(ghost.image->x, 72 * r);
    EXPECT_DOUBLE_EQ(ghost.image->scale, 1.44 * r);
    EXPECT_EQ(app.doc().undo.size(), undo_before + 1);
    EXPECT_EQ(app.status, "1 ghost(s) taken from card.scan.png");

    // At x-height: 500 / 500, nothing scaled.
    app.specimen.scaling = sp::SCALE_X_HEIGHT;
    sp::apply_built(app::specimen_host(app), one_built_glyph());
    EXPECT_EQ(app.doc().font.scans[0].layer.width, std::round(300.2));

    // Glyphs of the open font, one more undo step.
    app.specimen.creation = 1;
    EXPECT_GE(sp::apply_built(app::specimen_host(app), one_built_glyph()), 1u);
    EXPECT_EQ(app.doc().undo.size(), undo_before + 3);
    EXPECT_THAT(app.status, testing::EndsWith("glyph(s) taken from card.scan.png"));

    // A new font named after the image.
    app.specimen.creation = 2;
    const std::size_t documents = app.documents.size();
    EXPECT_EQ(sp::apply_built(app::specimen_host(app), one_built_glyph()), 1u);
    EXPECT_EQ(app.documents.size(), documents + 1);
    EXPECT_EQ(app.doc().font.info.family, "card.scan");
    EXPECT_EQ(app.status, "1 glyph(s) taken from card.scan.png");
}

// A sheet of six black blocks on white, in two lines, as a PNG file.
std::filesystem::path drawn_sheet(const std::filesystem::path& dir) {
    scan::GreyImage grey{200, 160, std::vector<std::uint8_t>(200 * 160, 255)};
    for (const scan::Blob& b : two_lines())
        for (std::uint64_t y = b.y0; y < b.y1; ++y)
            for (std::uint64_t x = b.x0; x < b.x1; ++x) grey.pixels[y * 200 + x] = 0;
    const auto png = scan::encode_grey_png(grey);
    const auto path = dir / "feuille.png";
    test::write_file(path, std::string(png->begin(), png->end()));
    return path;
}

std::string run(app::App& app, const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    testing::internal::CaptureStderr();
    sp::specimen_command(app::specimen_host(app), words);
    return testing::internal::GetCapturedStderr();
}

TEST(SpecimenWindow, ScriptWordsOnADrawnSheet) {
    HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    const auto sheet = drawn_sheet(env.dir.path());
    sp::SpecimenWindow& w = app.specimen;
    w.transcription = "kept across images";
    w.creation = 1;

    run(app, sheet.string());
    EXPECT_TRUE(w.open);
    EXPECT_EQ(w.name, "feuille.png");
    EXPECT_EQ(w.transcription, "kept across images");
    EXPECT_EQ(w.creation, 1);
    run(app, "text ab\\nc");  // settles the load job first
    EXPECT_EQ(w.marks.size(), 6u);
    EXPECT_FALSE(w.job);
    EXPECT_EQ(w.transcription, "ab\nc");

    run(app, "rect 0 0 200 50");
    EXPECT_EQ(w.kept_source, (std::vector<std::size_t>{0, 1, 2}));
    run(app, "rect 0 90 200 200 add");
    EXPECT_EQ(w.kept.size(), 6u);
    run(app, "rect 0 90 200 200 remove");
    EXPECT_EQ(w.kept_source, (std::vector<std::size_t>{0, 1, 2}));
    // "x" is skipped; the fifth word after "rect" is 200, not a mode: the frame replaces.
    run(app, "rect 0 x 90 200 200 add");
    EXPECT_EQ(w.kept_source, (std::vector<std::size_t>{3, 4, 5}));
    run(app, "rect 0 90 200");  // three numbers: nothing
    EXPECT_EQ(w.kept_source, (std::vector<std::size_t>{3, 4, 5}));
    run(app, "select invert");
    EXPECT_EQ(w.kept_source, (std::vector<std::size_t>{0, 1, 2}));
    run(app, "select invert");
    EXPECT_EQ(w.kept_source, (std::vector<std::size_t>{3, 4, 5}));
    run(app, "select all");
    run(app, "small 120");
    EXPECT_EQ(w.small_size, 90.0);
    run(app, "small");
    EXPECT_EQ(w.small_size, 0.0);
    run(app, "threshold 300");
    EXPECT_EQ(w.marks_threshold, w.slider_threshold);
    run(app, "threshold 200");
    EXPECT_EQ(w.slider_threshold, 200);
    EXPECT_EQ(w.marks_threshold, 200);
    run(app, "metrics off");
    EXPECT_FALSE(w.sheet_metrics);
    run(app, "metrics on");
    EXPECT_TRUE(w.sheet_metrics);
    run(app, "output font");
    EXPECT_EQ(w.creation, 2);
    run(app, "output");
    EXPECT_EQ(w.creation, 0);

    // The pairing printed as the window reads it: line 1 has two characters for three marks.
    EXPECT_EQ(run(app, "dump"),
              "spécimen : 6 taches retenues sur 6 ; 3 unités associées ; 2 lignes\n"
              "  ligne 1 : 2 caractères pour 3 taches  <- écart\n"
              "  ligne 2 : 1 caractères pour 3 taches  <- écart\n"
              "  3 taches associées\n"
              "  glyphes : a b c\n");

    // An unreadable text file leaves the typed text and says why.
    const std::string err = run(app, "textfile " + (env.dir / "absent.txt").string());
    EXPECT_EQ(w.transcription, "ab\nc");
    EXPECT_THAT(err, testing::StartsWith("erreur : "));
    test::write_file(env.dir / "t.txt", "xyz");
    run(app, "textfile " + (env.dir / "t.txt").string());
    EXPECT_EQ(w.transcription, "xyz");

    // A report into a folder that does not exist: nothing written, the error on standard error;
    // a report that can be written replaces the old file whole.
    EXPECT_THAT(run(app, "report " + (env.dir / "missing" / "r.json").string()), testing::StartsWith("erreur : "));
    test::write_file(env.dir / "r.json", "old");
    EXPECT_EQ(run(app, "report " + (env.dir / "r.json").string()), "");
    const std::string report = test::read_file(env.dir / "r.json");
    EXPECT_THAT(report, testing::StartsWith("{\n  \""));

    // Built at once into the open font as glyphs.
    run(app, "output glyphs");
    w.transcription = "ABC\nDEF";
    EXPECT_EQ(sp::build_specimen_now(app::specimen_host(app)), 6u);
    for (const char* name : {"A", "B", "C", "D", "E", "F"}) EXPECT_TRUE(app.doc().font.glyph_index(name)) << name;

    // A name that is no subcommand and no file is reported unchanged.
    const std::string status = app.status;
    run(app, "no such image.png");
    EXPECT_EQ(made.dialogs->errors.size(), 1u);
    EXPECT_NE(app.status, status);
    EXPECT_EQ(w.name, "feuille.png");
}

// The image dialog is titled in the interface language and offers the image files; cancelling
// it opens nothing.
TEST(SpecimenWindow, ImageDialogTitleAndFilter) {
    for (const bool english : {true, false}) {
        HeadlessEnv env;
        auto made = env.make();
        app::App& app = *made.app;
        app.english = english;
        made.dialogs->files.push_back(std::optional<std::string>{});
        sp::pick_specimen_image(app, app.specimen);
        EXPECT_EQ(made.dialogs->last_title, english ? "Image of a specimen, a sheet or a stamp"
                                                    : "Image d'un spécimen, d'une planche ou d'un tampon");
        ASSERT_EQ(made.dialogs->last_filters.size(), 1u);
        EXPECT_EQ(made.dialogs->last_filters[0].name, "Image");
        EXPECT_EQ(made.dialogs->last_filters[0].extensions,
                  (std::vector<std::string>{"png", "jpg", "jpeg", "tif", "tiff", "bmp"}));
        EXPECT_FALSE(app.specimen.open);
    }
}

TEST(SpecimenWindow, JobMessagesAndAClosedWindow) {
    HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    sp::SpecimenWindow& w = app.specimen;
    w.name = "carte.png";
    w.open = true;
    sp::replace_marks(w, 128, two_lines());
    sp::apply_specimen_message(app::specimen_host(app), sp::msg::Transcription{"XYZ"}, 1.25);
    EXPECT_EQ(w.transcription, "XYZ");
    EXPECT_EQ(app.status, "6 marks recognised (1.2 s)");
    sp::apply_specimen_message(app::specimen_host(app), sp::msg::Cancelled{}, 0);
    EXPECT_EQ(app.status, "Computation cancelled");
    sp::apply_specimen_message(app::specimen_host(app), sp::msg::Failed{}, 0);
    EXPECT_EQ(app.status, "No line of large characters on this image");
    EXPECT_TRUE(w.open);
    sp::apply_specimen_message(app::specimen_host(app), sp::msg::Failed{"bad header"}, 0);
    EXPECT_FALSE(w.open);

    // A job of a closed window is cancelled and dropped at the next poll; its worker still
    // holds the channel and ends on its own.
    w.open = false;
    ASSERT_TRUE(sp::start_recognition_job(w, [](char32_t, float) {
        geom::BezPath p;
        p.move_to({0, 0}), p.line_to({10, 0}), p.line_to({10, 10}), p.close_path();
        return std::optional<geom::BezPath>(p);
    }));
    const auto cancel = w.job->cancel;
    const auto channel = w.job->channel;
    sp::poll_specimen(app::specimen_host(app));
    EXPECT_FALSE(w.job);
    EXPECT_TRUE(cancel->load());
    channel->wait();
}

}  // namespace
}  // namespace quillery
