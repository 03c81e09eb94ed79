// Corpus sources opened, exported as sources (UFOs with their designspace, and .glyphs) and read
// back by glyphsLib and ufoLib2: the font information, kerning, kerning groups, anchors,
// components and feature code the editor keeps come back as the source holds them, and what it
// does not keep is exactly what opening names.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <future>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "core/glyphs/glyphs.h"
#include "core/model/font.h"
#include "core/open/open.h"
#include "core/ufo/ufo.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;
using Left = model::ImportNotes::Left;

bool peers_present() {
    return test::run_program({"/usr/bin/python3", "-c", "import glyphsLib, ufoLib2"}).status == 0;
}

// The script's lines, sorted, by their first word.
using Facts = std::map<std::string, std::vector<std::string>>;

Facts facts_of(const std::string& out) {
    Facts facts;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) facts[line.substr(0, line.find(' '))].push_back(line);
    for (auto& [kind, lines] : facts) std::sort(lines.begin(), lines.end());
    return facts;
}

std::future<test::RunResult> read_with_peer(const std::string& path, const std::string& ids, bool converted_anchors = false) {
    return std::async(std::launch::async, [=] {
        std::vector<std::string> argv{"/usr/bin/python3", (fs::path(QUILLERY_SOURCE_DIR) / "tests" / "support" / "source_roundtrip.py").string()};
        if (converted_anchors) argv.push_back("--converted-anchors");
        argv.insert(argv.end(), {path, ids});
        return test::run_program(argv);
    });
}

// The bytes of a text as hexadecimal digits, as the script writes the feature code.
std::string hex_of(const std::string& text) {
    std::string out;
    for (unsigned char c : text) out += fmt::format("{:02x}", c);
    return out;
}

// "m01,m02,…" for n masters: the order the exported files hold them in.
std::string positions(std::size_t n) {
    std::string out;
    for (std::size_t i = 1; i <= n; ++i) out += fmt::format("{}m{:02}", i > 1 ? "," : "", i);
    return out;
}

// The kinds the peer script counts, by its names.
const std::map<std::string, Left> left_kinds = {
    {"'background layers'", Left::background_layers}, {"'hints'", Left::hints},
    {"'guides'", Left::guides},                       {"'metrics keys'", Left::metrics_keys},
    {"'colours'", Left::colours},                     {"'notes'", Left::notes},
    {"'alignment zones'", Left::alignment_zones},     {"'stems'", Left::stems},
    {"'font lib keys'", Left::font_lib_keys},         {"'glyph lib keys'", Left::glyph_lib_keys},
    {"'images'", Left::images},                       {"'other layers'", Left::other_layers},
    {"'font information keys'", Left::info_keys},
};

struct Source {
    const char* path;  // in the corpus
    // The kinds of data the source holds that the editor does not keep: what opening names.
    std::set<Left> left;
};

TEST(SourceRoundTripPeers, ExportedSourcesReadBackAsTheSourceWithWhatOpeningNames) {
    if (!peers_present()) GTEST_SKIP() << "glyphsLib or ufoLib2 is not installed";
    // Mulish as UFOs (guidelines, blue values, stem snaps, lib keys) and as a format 2 file
    // (backgrounds, guides, metrics keys, colours, zones), Dosis (hints, two axes) and Orbitron
    // (format 3, stems): between them every construct the readers carry or leave out.
    const Source sources[] = {
        {"mulish/ufo/Mulish.designspace",
         {Left::guides, Left::alignment_zones, Left::stems, Left::font_lib_keys, Left::glyph_lib_keys}},
        {"mulish/Mulish.glyphs",
         {Left::background_layers, Left::guides, Left::metrics_keys, Left::colours, Left::alignment_zones, Left::stems,
          Left::custom_parameters, Left::user_data}},
        {"dosis/Dosis.glyphs",
         {Left::background_layers, Left::hints, Left::guides, Left::metrics_keys, Left::colours, Left::alignment_zones,
          Left::stems, Left::custom_parameters, Left::user_data}},
        {"orbitron/Orbitron.glyphs",
         {Left::background_layers, Left::metrics_keys, Left::colours, Left::alignment_zones, Left::stems,
          Left::custom_parameters, Left::user_data}},
    };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.path);
        const fs::path path = test::corpus_dir() / source.path;
        if (!fs::exists(path)) {
            ADD_FAILURE() << "missing from the corpus";
            continue;
        }
        auto font = open::open_font(path);
        ASSERT_TRUE(font) << font.error();
        std::string ids;
        for (const auto& m : font->masters) ids += (ids.empty() ? "" : ",") + m.id;
        auto original = read_with_peer(path.string(), ids);
        // A .glyphs source's UFOs hold the anchors its conversion to UFOs writes.
        const bool from_ufo = fs::path(source.path).extension() != ".glyphs";
        auto converted = read_with_peer(path.string(), ids, !from_ufo);

        test::TempDir dir;
        auto sources_path = ufo::export_sources(*font, (dir / "sources").string(), false);
        ASSERT_TRUE(sources_path) << sources_path.error();
        const fs::path glyphs_path = dir / "export.glyphs";
        ASSERT_TRUE(glyphs::write(*font, glyphs_path.string()));
        auto as_ufo = read_with_peer(*sources_path, positions(font->masters.size()));
        // The .glyphs export holds the masters in the source's order, under the source's ids.
        auto as_glyphs = read_with_peer(glyphs_path.string(), from_ufo ? positions(font->masters.size()) : ids);

        const auto runs = std::array{original.get(), as_ufo.get(), as_glyphs.get(), converted.get()};
        for (const auto& run : runs) ASSERT_EQ(run.status, 0) << run.err;
        const Facts theirs = facts_of(runs[0].out), ufo_back = facts_of(runs[1].out), glyphs_back = facts_of(runs[2].out);
        const Facts theirs_converted = facts_of(runs[3].out);

        // What the editor keeps comes back in both exports.
        for (const char* kind : {"info", "master", "kern", "group", "anchor", "component"}) {
            SCOPED_TRACE(kind);
            auto expect_same = [&](const Facts& back, const char* format) {
                const Facts& source_facts = !from_ufo && &back == &ufo_back && std::string_view(kind) == "anchor" ? theirs_converted : theirs;
                const auto a = source_facts.contains(kind) ? source_facts.at(kind) : std::vector<std::string>{};
                const auto b = back.contains(kind) ? back.at(kind) : std::vector<std::string>{};
                EXPECT_EQ(a.size(), b.size()) << format;
                std::vector<std::string> only_a, only_b;
                std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(only_a));
                std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(only_b));
                EXPECT_TRUE(only_a.empty() && only_b.empty())
                    << format << ": " << only_a.size() << " lines only in the source, such as "
                    << (only_a.empty() ? "" : only_a.front()) << "; " << only_b.size()
                    << " only in the export, such as " << (only_b.empty() ? "" : only_b.front());
            };
            expect_same(ufo_back, "UFO export");
            expect_same(glyphs_back, ".glyphs export");
        }
        // UFO font information beyond the .glyphs writer's fields travels UFO to UFO.
        if (from_ufo) {
            EXPECT_EQ(theirs.at("infox"), ufo_back.at("infox"));
        }
        // The feature code comes back as the editor joined it; the .glyphs export of a .glyphs
        // source holds its classes, prefixes and features as the source does, that of UFOs one
        // prefix, which the reader heads with the prefix's name.
        ASSERT_EQ(theirs.at("features").size(), 1u);
        EXPECT_EQ(ufo_back.at("features"), theirs.at("features"));
        if (from_ufo)
            EXPECT_EQ(glyphs_back.at("features").front(),
                      "features " + hex_of(font->features.empty() ? "" : "# Prefix: Quillery\n" + font->features));
        else
            EXPECT_EQ(glyphs_back.at("features"), theirs.at("features"));

        // What opening names is what the source holds and no export does.
        const model::ImportNotes& notes = font->load_notes;
        std::set<Left> named;
        for (std::size_t k = 0; k < notes.left.size(); ++k)
            if (notes.left[k] != 0) named.insert(static_cast<Left>(k));
        EXPECT_EQ(named, source.left);
        for (const std::string& line : theirs.at("left")) {
            SCOPED_TRACE(line);
            const auto space = line.rfind(' ');
            const Left kind = left_kinds.at(line.substr(5, space - 5));
            EXPECT_EQ(std::to_string(notes.left_count(kind)), line.substr(space + 1));
        }
        for (const Facts* back : {&ufo_back, &glyphs_back})
            for (const std::string& line : back->at("left")) EXPECT_TRUE(line.ends_with(" 0")) << line;
        EXPECT_EQ(theirs.at("dropped"),
                  (std::vector<std::string>{"dropped 'missing glyph' 0",
                                            "dropped 'undefined group' " + std::to_string(notes.undefined_group_pairs)}));
        // Opening says it.
        EXPECT_NE(open::notes_summary(notes, true).find(open::left_out_text(notes, true)), std::string::npos);
        std::cout << source.path << ": " << open::notes_summary(notes, true) << '\n';
    }
}

}  // namespace
}  // namespace quillery
