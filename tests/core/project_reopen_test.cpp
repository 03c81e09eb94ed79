// A saved project always reopens: every font the import reads (the corpus binaries and
// sources, and binaries with flipped bits in their tags) saves and loads again, and a text
// the reader would refuse is never written over the file.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/files.h"
#include "core/lang/lang.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/open/open.h"
#include "core/project/project.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// Saves the font and opens the file again; the error of whichever step failed.
std::string project_reopen_fault(const model::Font& font, const fs::path& file) {
    if (auto saved = project::save(font, file); !saved) return "save: " + saved.error().text(false);
    auto loaded = project::load(file);
    if (!loaded) return "reopen: " + loaded.error().message_in(false);
    if (loaded->glyphs.size() != font.glyphs.size()) return "reopen: another number of glyphs";
    return {};
}

TEST(ProjectReopen, EveryImportedCorpusFontSavesAndReopens) {
    const fs::path corpus = test::corpus_dir();
    const std::vector<fs::path> fonts = {
        corpus / "source-sans" / "SourceSans3-Regular.otf",      corpus / "source-sans" / "SourceSans3-Bold.otf",
        corpus / "source-sans" / "SourceSans3-Regular.ttf",      corpus / "source-sans" / "SourceSans3-Regular.otf.woff",
        corpus / "source-sans" / "SourceSans3-Regular.ttf.woff2", corpus / "source-sans" / "SourceSans3VF-Upright.otf",
        corpus / "source-sans" / "SourceSans3VF-Upright.ttf",    corpus / "source-sans" / "SourceSans3VF-Upright.ttf.woff2",
        corpus / "mulish" / "ufo" / "Mulish.designspace",        corpus / "mulish" / "Mulish.glyphs",
        corpus / "signika" / "Signika.glyphs",                   corpus / "dosis" / "Dosis.glyphs",
        corpus / "orbitron" / "Orbitron.glyphs",                 corpus / "googlesans-code" / "GoogleSansCode.glyphspackage",
    };
    test::TempDir dir;
    for (const fs::path& path : fonts) {
        auto font = open::open_font(path);
        ASSERT_TRUE(font) << path << ": " << font.error();
        EXPECT_EQ(project_reopen_fault(*font, dir / "f.quillery"), "") << path;
    }
}

// Where a binary font keeps the tags that the import turns into texts, as (offset, length):
// the script and feature records of GSUB and GPOS, and the axis records of fvar.
std::vector<std::pair<std::size_t, std::size_t>> project_reopen_tag_records(const std::string& font) {
    auto u16 = [&](std::size_t at) { return std::size_t(std::uint8_t(font[at])) << 8 | std::uint8_t(font[at + 1]); };
    auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
    std::vector<std::pair<std::size_t, std::size_t>> records;
    for (std::size_t i = 0, count = u16(4); i < count; ++i) {
        const std::string tag = font.substr(12 + 16 * i, 4);
        const std::size_t table = u32(12 + 16 * i + 8);
        if (tag == "GSUB" || tag == "GPOS") {
            for (std::size_t list_offset : {4, 6}) {  // the script list, the feature list
                const std::size_t list = table + u16(table + list_offset);
                records.emplace_back(list + 2, 6 * u16(list));
            }
        } else if (tag == "fvar") {
            records.emplace_back(table + u16(table + 4), 20 * u16(table + 8));
        }
    }
    return records;
}

// Flipped bits among the tags of a binary: whatever the import still reads must save and reopen.
TEST(ProjectReopen, BinariesWithFlippedBytesThatImportSaveAndReopen) {
    const fs::path corpus = test::corpus_dir();
    test::TempDir dir;
    std::mt19937 rng(9601);
    int imported = 0;
    for (const char* name : {"SourceSans3-Regular.ttf", "SourceSans3VF-Upright.ttf"}) {
        const std::string original = *files::read_bytes(corpus / "source-sans" / name);
        const auto records = project_reopen_tag_records(original);
        ASSERT_GE(records.size(), 4u) << name;
        for (int n = 0; n < 30; ++n) {
            std::string bytes = original;
            const auto [offset, length] = records[std::uniform_int_distribution<std::size_t>(0, records.size() - 1)(rng)];
            const int flips = std::uniform_int_distribution<int>(1, 4)(rng);
            for (int k = 0; k < flips; ++k) {
                const std::size_t at = offset + std::uniform_int_distribution<std::size_t>(0, length - 1)(rng);
                bytes[at] = static_cast<char>(bytes[at] ^ (1 << std::uniform_int_distribution<int>(0, 7)(rng)));
            }
            const fs::path mutated = dir / (std::to_string(n) + "-" + name);
            test::write_file(mutated, bytes);
            auto font = open::open_font(mutated);
            fs::remove(mutated);
            if (!font) continue;
            ++imported;
            EXPECT_EQ(project_reopen_fault(*font, dir / "f.quillery"), "") << name << " mutant " << n;
        }
    }
    EXPECT_GT(imported, 20) << "too few mutants import to say anything";
}

// Texts the reader refuses, however they came into the font: the save says why and leaves
// the previous file in place.
TEST(ProjectReopen, ATextTheReaderWouldRefuseIsNotWritten) {
    struct Case {
        const char* what;
        void (*spoil)(model::Font&);
        const char* starts_fr;
        const char* starts_en;
    } cases[] = {
        {"a glyph name cut inside a character", [](model::Font& f) { f.glyphs.push_back(model::Glyph::make("caf\xC3", 0)); },
         "le texte à enregistrer ne se relirait pas : UTF-8 invalide à l’octet ",
         "the text to save would not read back: invalid UTF-8 at byte "},
        {"a lone continuation byte in the family", [](model::Font& f) { f.info.family = "a\x80z"; },
         "le texte à enregistrer ne se relirait pas : UTF-8 invalide à l’octet ",
         "the text to save would not read back: invalid UTF-8 at byte "},
        {"crossing sources nested deeper than the reader goes",
         [](model::Font& f) {
             for (int level = 0; level < 70; ++level) {
                 auto source = std::make_shared<model::CrossSource>();
                 source->a = f;
                 f = model::Font{};
                 f.cross = std::move(source);
             }
         },
         "le texte à enregistrer ne se relirait pas (", "the text to save would not read back ("},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        const fs::path file = dir / "f.quillery";
        ASSERT_TRUE(project::save(model::Font{}, file));
        const std::string before = *files::read_bytes(file);
        model::Font font;
        c.spoil(font);
        font.reindex();
        auto saved = project::save(font, file);
        ASSERT_FALSE(saved) << c.what;
        EXPECT_TRUE(saved.error().detail.starts_with(c.starts_en)) << c.what << ": " << saved.error().detail;
        EXPECT_TRUE(saved.error().detail_fr.starts_with(c.starts_fr)) << c.what << ": " << saved.error().detail_fr;
        EXPECT_EQ(*files::read_bytes(file), before) << c.what;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << c.what;
    }
}

}  // namespace
}  // namespace quillery
