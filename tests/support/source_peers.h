// Exported sources and built fonts checked by other tools: fontTools' interpolation check,
// fontmake's variable build, ots-sanitize, and fontTools' own glyph boxes.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/vmetrics/vmetrics.h"
#include "support/test_support.h"

namespace quillery::test {

inline bool source_peers_present() {
    return std::filesystem::exists("/usr/bin/ots-sanitize") &&
           run_program({"/usr/bin/python3", "-c", "import fontmake, fontTools"}).status == 0;
}

// The designspace at `designspace`: fontTools finds nothing that does not interpolate,
// fontmake builds a variable font at `ttf` from it, and ots-sanitize accepts that font.
inline void expect_builds_variable_with_peers(const std::string& designspace, const std::filesystem::path& ttf) {
    const auto interpolatable = run_program({"/usr/bin/python3", "-m", "fontTools.varLib.interpolatable", designspace});
    EXPECT_EQ(interpolatable.status, 0) << interpolatable.out << interpolatable.err;
    EXPECT_EQ(interpolatable.out.find("Glyph"), std::string::npos) << interpolatable.out;
    const auto built = run_program(
        {"/usr/bin/python3", "-m", "fontmake", "-m", designspace, "-o", "variable", "--output-path", ttf.string()});
    ASSERT_EQ(built.status, 0) << built.out << built.err;
    const auto ots = run_program({"/usr/bin/ots-sanitize", ttf.string(), (ttf.parent_path() / "ots.ttf").string()});
    EXPECT_EQ(ots.status, 0) << ots.out << ots.err;
}

// Each named glyph's box in the binary font at `font` as fontTools' BoundsPen measures it,
// rounded: {x0, y0, x1, y1}. Empty when the script fails (its error is reported).
inline std::map<std::string, std::array<double, 4>> peer_boxes(const std::filesystem::path& font,
                                                                const std::vector<std::string>& names) {
    static const char* script = R"(
import sys
from fontTools.ttLib import TTFont
from fontTools.pens.boundsPen import BoundsPen
f = TTFont(sys.argv[1])
gs = f.getGlyphSet()
for name in sys.argv[2:]:
    pen = BoundsPen(gs)
    gs[name].draw(pen)
    print(name, *[round(v) for v in pen.bounds])
)";
    std::vector<std::string> command = {"/usr/bin/python3", "-c", script, font.string()};
    command.insert(command.end(), names.begin(), names.end());
    const auto measured = run_program(command);
    EXPECT_EQ(measured.status, 0) << measured.err;
    std::map<std::string, std::array<double, 4>> boxes;
    if (measured.status != 0) return boxes;
    std::istringstream lines(measured.out);
    for (std::string name; lines >> name;) {
        std::array<double, 4> box{};
        lines >> box[0] >> box[1] >> box[2] >> box[3];
        boxes[name] = box;
    }
    return boxes;
}

// Every named glyph of the binary font at `ttf`, compiled from `master` of `font`, has the box
// fontTools measures as its exact inked box (to the unit), and every name was measured.
inline void expect_peer_boxes_exact(const model::Font& font, const std::string& master, const std::filesystem::path& ttf,
                                    const std::vector<std::string>& names) {
    const auto boxes = peer_boxes(ttf, names);
    EXPECT_EQ(boxes.size(), names.size());
    for (const auto& [name, peer] : boxes) {
        SCOPED_TRACE(name);
        const model::Glyph* g = font.glyph(name);
        ASSERT_NE(g, nullptr);
        const auto box = vmetrics::inked_bounds(font, g->layers.at(master), master);
        ASSERT_TRUE(box);
        EXPECT_NEAR(box->x0, peer[0], 1);
        EXPECT_NEAR(box->y0, peer[1], 1);
        EXPECT_NEAR(box->x1, peer[2], 1);
        EXPECT_NEAR(box->y1, peer[3], 1);
    }
}

}  // namespace quillery::test
