// Folders of specimen cards: the images listed with the stems they write under, the summary line,
// and a folder of rendered cards built on one and on four workers, cancelled between cards, and
// refused its output folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "app/ui/specimen/cards.h"
#include "support/test_support.h"

namespace quillery::ui::specimen {
namespace {

namespace fs = std::filesystem;

const char* const PEERS = QUILLERY_SOURCE_DIR "/tests/support/card_peers.py";

std::vector<std::string> stems_of(const std::vector<CardImage>& images) {
    std::vector<std::string> out;
    for (const CardImage& i : images) out.push_back(i.path.filename().string() + " " + i.stem);
    return out;
}

TEST(SpecimenCards, ImagesOfAFolderAndTheirStems) {
    test::TempDir dir;
    for (const char* name : {"b.txt", "a.PNG", "a.jpg", "a-jpg.bmp", "c.tiff", "c.tif", ".png", "d.jpeg", "notes",
                             "e.gif", "f.png.txt"})
        test::write_file(dir / name, "x");
    fs::create_directory(dir / "g.png");  // a folder with an image's name is listed like a file
    // In file-name order; a stem taken by an earlier image gets "-" and the extension.
    EXPECT_EQ(stems_of(card_images(dir.path())),
              (std::vector<std::string>{"a-jpg.bmp a-jpg", "a.PNG a", "a.jpg a-jpg-jpg", "c.tif c", "c.tiff c-tiff",
                                        "d.jpeg d", "g.png g"}));
    EXPECT_TRUE(card_images(dir / "missing").empty());
}

CardRecord record_of(json::Value v) { return {std::move(v), std::nullopt}; }

json::Value card(bool error, bool text, bool flagged_line, bool untranscribed) {
    json::Value v = json::Value::object();
    if (error) v["erreur"] = "x";
    v["texte"] = text ? json::Value("t.txt") : json::Value(nullptr);
    json::Value line = json::Value::object();
    line["flagged"] = flagged_line;
    v["alignement"].push(line);
    v["lignes_non_transcrites"] = json::Value::array();
    if (untranscribed) v["lignes_non_transcrites"].push(json::Value::object());
    return v;
}

TEST(SpecimenCards, SummaryCountsEachMeasureOnItsOwn) {
    test::TempDir dir;
    std::vector<CardRecord> records;
    // Two failed, two without text, three to check (one of them also failed).
    records.push_back(record_of(card(true, true, true, false)));
    records.push_back(record_of(card(true, true, false, false)));
    records.push_back(record_of(card(false, false, false, false)));
    records.push_back(record_of(card(false, true, true, false)));
    records.push_back(record_of(card(false, true, false, true)));
    while (records.size() < 14) records.push_back(record_of(card(false, true, false, false)));
    json::Value no_text_member = json::Value::object();
    records.push_back(record_of(no_text_member));  // no "texte" at all counts as without text
    const std::string folder = dir.path().string();
    EXPECT_EQ(write_batch_summary(true, dir.path(), records),
              "13 / 15 fonts written to " + folder + " · 2 without text · 3 to check (lot.json)");
    EXPECT_EQ(write_batch_summary(false, dir.path(), {}),
              "0 / 0 fontes écrites dans " + folder + " · 0 sans texte · 0 à relire (lot.json)");
    EXPECT_EQ(test::read_file(dir / "lot.json"), "[]\n");

    // A record whose report could not be written, and a folder that takes no lot.json: the line
    // ends with the error instead of sending the reader to lot.json.
    records[3].write_error = "r.rapport.json : refused";
    const std::string with_report = write_batch_summary(true, dir.path(), records);
    EXPECT_TRUE(with_report.ends_with(" · 3 to check · r.rapport.json : refused")) << with_report;
    const std::string lot_refused =
        write_batch_summary(true, dir / "missing", records);
    EXPECT_TRUE(lot_refused.starts_with("13 / 15 fonts written to ")) << lot_refused;
    EXPECT_TRUE(lot_refused.find(" · 3 to check · " + (dir / "missing" / "lot.json").string() + " : ") !=
                std::string::npos)
        << lot_refused;
}

// ---- Rendered cards ----

const char* const CARD_TEXT = "ABCDEFGHIJKLMNOPQRSTUVWXYZ\nabcdefghijklmnopqrstuvwxyz\n1234567890 &$£+=<>/@";

void render(const fs::path& out, int dpi) {
    const auto run = test::run_program({"/usr/bin/python3", PEERS, "render",
                                        (test::corpus_dir() / "source-sans" / "SourceSans3-Regular.ttf").string(),
                                        std::to_string(dpi), out.string()});
    ASSERT_EQ(run.status, 0) << run.err;
}

// A folder of six cards: a.png and a.jpg (one stem, one transcription a.txt), b.png with its own
// text, c.png with none, d.png that is no image, e.bmp; "meta.json" names the family of the
// transcribed cards. A second folder keeps its metadata in "source/".
struct CardFolders {
    test::TempDir dir;
    fs::path lot = dir / "lot";
    fs::path other = dir / "other";
    fs::path plain = dir / "plain";

    CardFolders() {
        fs::create_directories(lot);
        fs::create_directories(other / "source");
        render(lot / "a.png", 90);
        const auto jpg = test::run_program({"/usr/bin/python3", "-c",
                                            "import sys; from PIL import Image; "
                                            "Image.open(sys.argv[1]).convert('L').save(sys.argv[2], quality=95)",
                                            (lot / "a.png").string(), (lot / "a.jpg").string()});
        EXPECT_EQ(jpg.status, 0) << jpg.err;
        test::write_file(lot / "a.txt", CARD_TEXT);
        render(lot / "b.png", 110);
        test::write_file(lot / "b.txt", CARD_TEXT);
        render(lot / "c.png", 100);
        test::write_file(lot / "d.png", "not a picture");
        const auto bmp = test::run_program({"/usr/bin/python3", "-c",
                                            "import sys; from PIL import Image; "
                                            "Image.open(sys.argv[1]).convert('L').save(sys.argv[2])",
                                            (lot / "b.png").string(), (lot / "e.bmp").string()});
        EXPECT_EQ(bmp.status, 0) << bmp.err;
        test::write_file(lot / "e.txt", CARD_TEXT);
        test::write_file(lot / "meta.json", R"({"nom": "Brume", "designer": "Léa", "année": 1931})");
        fs::copy_file(lot / "b.png", other / "x.png");
        test::write_file(other / "x.txt", CARD_TEXT);
        test::write_file(other / "source" / "meta.json", R"({"nom": "Givre", "designer": 7})");
        fs::create_directories(plain / "source");
        fs::copy_file(lot / "b.png", plain / "y.png");
        test::write_file(plain / "y.txt", CARD_TEXT);
        test::write_file(plain / "meta.json", "{ not json");
        test::write_file(plain / "source" / "meta.json", R"({"nom": "Givre"})");
    }
};

std::string run_batch(const fs::path& folder, std::size_t workers) {
    const fs::path output = folder / "fontes";
    fs::create_directories(output);
    auto work = std::make_shared<CardWork>();
    work->output = output;
    work->english = true;
    auto channel = std::make_shared<BatchChannel>();
    card_folder_thread(card_images(folder), work, workers, channel);
    std::lock_guard lock(channel->mutex);
    EXPECT_TRUE(channel->sender_gone);
    return channel->summary.value_or("");
}

std::map<std::string, std::string> outputs(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(folder / "fontes"))
        out[e.path().filename().string()] = test::read_file(e.path());
    return out;
}

// The records of lot.json as python's json module reads them: image, family, error, text.
std::string lot_by_python(const fs::path& folder) {
    const auto run = test::run_program(
        {"/usr/bin/python3", "-c",
         "import json, os, sys\n"
         "for r in json.load(open(sys.argv[1])):\n"
         "    print(os.path.basename(r['image']), os.path.basename(r.get('fonte') or '-'),\n"
         "          'error' if 'erreur' in r else 'ok', os.path.basename(r.get('texte') or '-'))\n",
         (folder / "fontes" / "lot.json").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

TEST(SpecimenCards, RenderedFolderOnOneAndFourWorkers) {
    if (!fs::exists("/usr/bin/hb-view") || !fs::exists(test::corpus_dir() / "source-sans"))
        GTEST_SKIP() << "hb-view or the corpus missing";
    CardFolders cards;
    const std::string one = run_batch(cards.lot, 1);
    const auto first = outputs(cards.lot);
    fs::remove_all(cards.lot / "fontes");
    const std::string four = run_batch(cards.lot, 4);
    EXPECT_EQ(one, four);
    const auto second = outputs(cards.lot);
    ASSERT_EQ(first.size(), second.size());
    for (const auto& [name, bytes] : first) EXPECT_TRUE(second.at(name) == bytes) << name;

    const std::string out = (cards.lot / "fontes").string();
    EXPECT_TRUE(one.starts_with("5 / 6 fonts written to " + out + " · 2 without text · ")) << one;
    EXPECT_TRUE(one.ends_with(" to check (lot.json)")) << one;
    EXPECT_EQ(lot_by_python(cards.lot),
              "a.jpg a.quillery ok a.txt\n"
              "a.png a-png.quillery ok a.txt\n"
              "b.png b.quillery ok b.txt\n"
              "c.png c.quillery ok -\n"
              "d.png - error -\n"
              "e.bmp e.quillery ok e.txt\n");
    for (const char* name : {"a.quillery", "a-png.quillery", "b.quillery", "c.quillery", "e.quillery",
                             "a.rapport.json", "a-png.rapport.json", "c.rapport.json", "lot.json"})
        EXPECT_TRUE(second.contains(name)) << name;
    EXPECT_FALSE(second.contains("d.quillery"));
    // The transcribed cards take the family of meta.json, the one without text its stem.
    EXPECT_NE(second.at("a.quillery").find("\"Brume\""), std::string::npos);
    EXPECT_NE(second.at("a.quillery").find("\"Léa\""), std::string::npos);
    EXPECT_EQ(second.at("c.quillery").find("\"Brume\""), std::string::npos);

    // Metadata kept in source/ when the folder has none; a designer that is no text is left out.
    const std::string other = run_batch(cards.other, 2);
    EXPECT_TRUE(other.starts_with("1 / 1 fonts written to ")) << other;
    const std::string x = test::read_file(cards.other / "fontes" / "x.quillery");
    EXPECT_NE(x.find("\"Givre\""), std::string::npos);
    // A meta.json that reads but is no JSON object is passed over silently: the stem names the
    // family, and source/ is not looked at.
    const std::string plain = run_batch(cards.plain, 1);
    EXPECT_TRUE(plain.starts_with("1 / 1 fonts written to ")) << plain;
    const std::string y = test::read_file(cards.plain / "fontes" / "y.quillery");
    EXPECT_EQ(y.find("\"Givre\""), std::string::npos);
}

TEST(SpecimenCards, CancelBetweenCardsAndARefusedOutputFolder) {
    if (!fs::exists("/usr/bin/hb-view") || !fs::exists(test::corpus_dir() / "source-sans"))
        GTEST_SKIP() << "hb-view or the corpus missing";
    CardFolders cards;
    const fs::path output = cards.lot / "fontes";
    fs::create_directories(output);
    auto work = std::make_shared<CardWork>();
    work->output = output;
    work->english = true;
    auto channel = std::make_shared<BatchChannel>();
    // Cancelled as soon as the first card is done: the card in hand is finished, no other begins.
    std::jthread canceller([work](std::stop_token stop) {
        while (!stop.stop_requested() && work->done->load() == 0) std::this_thread::yield();
        work->cancel->store(true);
    });
    card_folder_thread(card_images(cards.lot), work, 1, channel);
    const std::uint64_t done = work->done->load();
    EXPECT_GE(done, 1u);
    EXPECT_LT(done, 6u);
    ASSERT_TRUE(channel->summary);
    EXPECT_NE(channel->summary->find(" / " + std::to_string(done) + " fonts written to "), std::string::npos)
        << *channel->summary;
    // The queue is taken from its end: the last images were handled.
    const std::string lot = test::read_file(output / "lot.json");
    EXPECT_NE(lot.find("e.bmp"), std::string::npos);
    EXPECT_EQ(lot.find("a.jpg"), std::string::npos);

    // An output folder that is a file: nothing can be written, and the summary says so.
    test::TempDir refused;
    fs::copy_file(cards.lot / "c.png", refused / "c.png");
    test::write_file(refused / "fontes", "a file");
    const std::string summary = run_card_folder(true, refused.path(), {});
    EXPECT_TRUE(summary.starts_with("0 / 1 fonts written to ")) << summary;
    EXPECT_NE(summary.find((refused / "fontes" / "lot.json").string() + " : "), std::string::npos) << summary;
}

}  // namespace
}  // namespace quillery::ui::specimen
