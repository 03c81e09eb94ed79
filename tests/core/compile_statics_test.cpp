// Static instances as static fonts are published: overlapping contours merged (contours, contours
// with components, and composites in CFF), the variable font left with its overlaps; component
// offsets and anchors interpolated from every master and rounded once, halves upwards. A small
// two-master font, read back with fontTools and HarfBuzz, and against fontmake's static build
// of the sources we export from it.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "core/compile/compile.h"
#include "core/geom/geom.h"
#include "core/model/glyph.h"
#include "core/ufo/ufo.h"
#include "model_test_util.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

model::Contour statics_rect(double x0, double y0, double x1, double y1) {
    return test::contour({test::on(x0, y0), test::on(x1, y0), test::on(x1, y1), test::on(x0, y1)});
}

// Two masters on wght, 100 (the default) and 300; the instances at 150 and 250 lie a quarter
// and three quarters of the way. `with_open`: a glyph that also draws an open contour (fontmake
// refuses to merge such a glyph and stops the build).
model::Font statics_fixture(bool with_open) {
    model::Font f;
    f.glyphs.reserve(16);
    f.info.family = "Statics";
    f.axes = {model::Axis{"wght", "Weight", 100, 100, 300, {}}};
    f.masters = {model::Master{}, model::Master{}};
    f.masters[0].id = "m01", f.masters[0].name = "Thin", f.masters[0].location = {{"wght", 100}};
    f.masters[1].id = "m02", f.masters[1].name = "Bold", f.masters[1].location = {{"wght", 300}};
    f.instances = {{"Light", {{"wght", 150}}}, {"Medium", {{"wght", 250}}}};
    auto both = [&](const std::string& name, std::optional<std::uint32_t> cp, auto draw) {
        auto& g = test::add(f, name, cp);
        for (const char* id : {"m01", "m02"}) {
            auto& l = g.layers[id];
            l.width = 600;
            draw(l, std::string_view(id) == "m01" ? 1.0 : 3.0);
        }
    };
    // Four bars that overlap: a stem and three arms, thicker in the bold master.
    both("E", 0x45, [](model::Layer& l, double s) {
        l.contours = {statics_rect(50, 0, 50 + 100 * s, 700), statics_rect(50, 0, 500, 100 * s), statics_rect(50, 300, 450, 300 + 100 * s),
                      statics_rect(50, 700 - 100 * s, 500, 700)};
    });
    both("I", 0x49, [](model::Layer& l, double) {
        l.contours = {statics_rect(100, 0, 200, 500)};
        l.anchors = {{"top", 150, 500}};
    });
    // A bar drawn across a component of I.
    both("T", 0x54, [](model::Layer& l, double) {
        l.contours = {statics_rect(0, 200, 400, 300)};
        l.components = {test::component("I")};
    });
    // Two components of I that overlap.
    both("H", 0x48, [](model::Layer& l, double) { l.components = {test::component("I"), test::component("I", 50, 100)}; });
    // A tail left out of the font, drawn into Q across its I.
    both("_tail", std::nullopt, [](model::Layer& l, double) { l.contours = {statics_rect(150, -100, 300, 50)}; });
    f.glyphs.back().export_ = false;
    both("Q", 0x51, [](model::Layer& l, double) { l.components = {test::component("I"), test::component("_tail")}; });
    // Nothing overlaps: two bars side by side and a counter, drawn as they are.
    both("O", 0x4F, [](model::Layer& l, double) {
        l.contours = {statics_rect(0, 0, 100, 500), statics_rect(300, 0, 500, 500), statics_rect(320, 100, 480, 400)};
        l.contours.back().reverse();
    });
    if (with_open)
        both("P", 0x50, [](model::Layer& l, double) {
            l.contours = {statics_rect(0, 0, 300, 300), statics_rect(200, 0, 500, 300),
                          test::contour({test::on(100, 100), test::on(500, 500), test::on(100, 500)}, false)};
        });
    // An offset that moves by (14, -14): (3.5, -3.5) at 150.
    both("J", 0x4A, [](model::Layer& l, double s) { l.components = {test::component("I", (s - 1) * 7, (1 - s) * 7)}; });
    // A glyph of a contour and a component, which TrueType cannot hold together: drawn whole
    // where the interpolated offset puts it, (0.35, 0) at 150, over the bar's interpolated
    // points (100.25 to 200.25), and rounded once: 101 to 201 (rounding the offset first would
    // give 100 to 200).
    both("bar", std::nullopt, [](model::Layer& l, double s) { l.contours = {statics_rect(100 + (s - 1) * 0.5, 0, 200 + (s - 1) * 0.5, 100)}; });
    both("K", 0x4B, [](model::Layer& l, double s) {
        l.contours = {statics_rect(0, 0, 50, 50)};
        l.components = {test::component("bar", (s - 1) * 0.7, 0)};
    });
    // An anchor that moves by (2, -2): (300.5, -100.5) at 150.
    both("A", 0x41, [](model::Layer& l, double s) {
        l.contours = {statics_rect(0, 0, 600, 500)};
        l.anchors = {{"top", 300, 500}, {"bottom", 299 + s, -99 - s}};
    });
    both("acutecomb", 0x301, [](model::Layer& l, double) {
        l.width = 0;
        l.contours = {statics_rect(-20, 20, 20, 120)};
        l.anchors = {{"_top", 0, 0}};
    });
    both("dotbelowcomb", 0x323, [](model::Layer& l, double) {
        l.width = 0;
        l.contours = {statics_rect(-20, -60, 20, -20)};
        l.anchors = {{"_bottom", 0, 0}};
    });
    // A mark drawn clockwise, against the others: the merge turns it, so that the composite
    // built on it fills it as it fills I.
    both("gravecomb", 0x300, [](model::Layer& l, double) {
        l.width = 0;
        l.contours = {statics_rect(-20, 20, 20, 100)};
        l.contours.back().reverse();
    });
    both("Igrave", 0xCC, [](model::Layer& l, double) { l.components = {test::component("I"), test::component("gravecomb", 150, 500)}; });
    // The accent aligned on I's top in the thin master, placed by hand 28 units to the right
    // and 40 up in the bold one: 7 and 10 units from the anchor at 150.
    both("Iacute", 0xCD, [](model::Layer& l, double s) {
        l.components = {test::component("I", 0, 0, s == 1.0), test::component("acutecomb", 150, 500, s == 1.0)};
        if (s != 1.0) l.components[1].xform.e = 178, l.components[1].xform.f = 540;
    });
    f.reindex();
    return f;
}

void statics_write(const fs::path& path, const compile::Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One line per glyph, "name how area box": how is "composite I@0,0 I@50,100" or "contours 2"
// in glyf, "closes 1" in CFF; the area unsigned, rounded; the box's whole units. At a location
// when given (a variable font).
const char* STATICS_FACTS = R"PY(
import sys
from fontTools.ttLib import TTFont
from fontTools.pens.areaPen import AreaPen
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.recordingPen import DecomposingRecordingPen
font = TTFont(sys.argv[1])
loc = {"wght": float(sys.argv[2])} if len(sys.argv) > 2 else None
gs = font.getGlyphSet(location=loc) if loc else font.getGlyphSet()
for name in sorted(gs.keys()):
    if name == ".notdef":
        continue
    g = gs[name]
    area, bounds, rec = AreaPen(gs), BoundsPen(gs), DecomposingRecordingPen(gs)
    g.draw(area); g.draw(bounds); g.draw(rec)
    if "glyf" in font and loc is None and font["glyf"][name].isComposite():
        how = "composite " + " ".join(f"{c.glyphName}@{c.x},{c.y}" for c in font["glyf"][name].components)
    else:
        how = "closes %d" % sum(1 for op, _ in rec.value if op == "closePath")
    box = ",".join(str(round(v)) for v in bounds.bounds) if bounds.bounds else "-"
    print(name, how, round(abs(area.value)), box)
)PY";

std::map<std::string, std::string> statics_facts(const fs::path& font, std::optional<double> wght = std::nullopt) {
    std::vector<std::string> argv{"/usr/bin/python3", "-c", STATICS_FACTS, font.string()};
    if (wght) argv.push_back(fmt::format("{}", *wght));
    auto r = test::run_program(argv);
    EXPECT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::string> out;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) out[line.substr(0, line.find(' '))] = line.substr(line.find(' ') + 1);
    return out;
}

bool statics_peers_present() { return fs::exists("/usr/bin/python3") && fs::exists("/usr/bin/hb-shape"); }

// Each glyph of the instance at 150 in our TrueType and CFF builds, and in the variable font
// there: merged where contours overlap, composites merged in CFF alone, offsets rounded once,
// and a component drawn into its glyph at its own offset.
TEST(CompileStatics, OverlapsMergedInStaticInstancesKeptInTheVariableFont) {
    if (!statics_peers_present()) GTEST_SKIP() << "python3 or hb-shape missing";
    const model::Font font = statics_fixture(true);
    test::TempDir dir;
    std::vector<compile::Error> warnings;
    auto ttf = compile::compile_instance(font, font.instances.front(), {.warnings = &warnings});
    ASSERT_TRUE(ttf) << ttf.error();
    auto otf = compile::compile_instance_otf(font, font.instances.front(), &warnings);
    ASSERT_TRUE(otf) << otf.error();
    auto variable = compile::compile(font, {.warnings = &warnings});
    ASSERT_TRUE(variable) << variable.error();
    // Every union succeeded: no glyph is said to be unmerged.
    EXPECT_TRUE(std::ranges::none_of(warnings, [](const compile::Error& e) { return e.kind == compile::Error::Kind::overlaps_not_merged; }));
    statics_write(dir / "light.ttf", *ttf);
    statics_write(dir / "light.otf", *otf);
    statics_write(dir / "variable.ttf", *variable);
    const auto in_ttf = statics_facts(dir / "light.ttf"), in_otf = statics_facts(dir / "light.otf"), in_vf = statics_facts(dir / "variable.ttf", 150);
    struct Case {
        const char* glyph;
        const char* ttf;
        const char* otf;
        const char* variable;
    };
    const Case cases[] = {
        {"E", "closes 1 232500 50,0,500,700", "closes 1 232500 50,0,500,700", "closes 4 300000 50,0,500,700"},
        {"T", "closes 1 80000 0,0,400,500", "closes 1 80000 0,0,400,500", "closes 2 90000 0,0,400,500"},
        {"H", "composite I@0,0 I@50,100 100000 100,0,250,600", "closes 1 80000 100,0,250,600", "closes 2 100000 100,0,250,600"},
        {"Q", "closes 1 70000 100,-100,300,500", "closes 1 70000 100,-100,300,500", "closes 2 72500 100,-100,300,500"},
        {"O", "closes 3 102000 0,0,500,500", "closes 3 102000 0,0,500,500", "closes 3 102000 0,0,500,500"},
        // The open contour is not filled: the two squares merge, nothing else is drawn.
        {"P", "closes 1 150000 0,0,500,300", "closes 1 150000 0,0,500,300", "closes 2 180000 0,0,500,300"},
        {"Igrave", "composite I@0,0 gravecomb@150,500 53200 100,0,200,600", "closes 2 53200 100,0,200,600",
         "closes 2 46800 100,0,200,600"},
        {"J", "composite I@4,-3 50000 104,-3,204,497", "closes 1 50000 104,-3,204,497", nullptr},
        {"K", "closes 2 12500 0,0,201,100", "closes 2 12500 0,0,201,100", nullptr},
        {"Iacute", "composite I@0,0 acutecomb@157,510 54000 100,0,200,630", "closes 2 54000 100,0,200,630",
         "closes 2 54000 100,0,200,630"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(in_ttf.at(c.glyph), c.ttf) << c.glyph << " TrueType";
        EXPECT_EQ(in_otf.at(c.glyph), c.otf) << c.glyph << " CFF";
        if (c.variable) {
            EXPECT_EQ(in_vf.at(c.glyph), c.variable) << c.glyph << " variable at 150";
        }
    }

    // The marks sit on the anchors rounded once: (300.5, -100.5) is (301, -100), (150, 500)
    // stays, in both outline formats.
    for (const char* file : {"light.ttf", "light.otf"}) {
        auto r = test::run_program({"/usr/bin/hb-shape", "--no-glyph-names", "--no-clusters", (dir / file).string(), "A\u0323A\u0301"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("@-299,-100+0"), std::string::npos) << file << ": " << r.out;
        EXPECT_NE(r.out.find("@-300,500+0"), std::string::npos) << file << ": " << r.out;
    }
}

// Both instances of the fixture without its open contour (fontmake stops on it), against
// fontmake's static build of the sources we export: every glyph drawn alike (merged or kept as a
// composite, the same area and box), and the marks placed alike.
TEST(CompileStatics, InstancesAgreeWithFontmake) {
    if (!statics_peers_present() || !fs::exists("/usr/bin/fontmake")) GTEST_SKIP() << "fontmake, python3 or hb-shape missing";
    const model::Font font = statics_fixture(false);
    test::TempDir dir;
    auto designspace = ufo::export_sources(font, (dir / "sources").string(), true);
    ASSERT_TRUE(designspace) << designspace.error();
    auto built = test::run_program({test::fontmake_program(), "-m", *designspace, "-o", "ttf", "otf", "-i", "--no-production-names",
                                    "--output-dir", (dir / "peer").string()});
    ASSERT_EQ(built.status, 0) << built.err.substr(built.err.size() > 2000 ? built.err.size() - 2000 : 0);
    for (const model::Instance& instance : font.instances) {
        auto ttf = compile::compile_instance(font, instance);
        auto otf = compile::compile_instance_otf(font, instance);
        ASSERT_TRUE(ttf && otf) << instance.name;
        for (const auto& [ext, bytes] : {std::pair{".ttf", *ttf}, std::pair{".otf", *otf}}) {
            const fs::path ours = dir / (instance.name + ext), peer = dir / "peer" / ("Statics-" + instance.name + ext);
            statics_write(ours, bytes);
            ASSERT_TRUE(fs::exists(peer)) << peer;
            EXPECT_EQ(statics_facts(ours), statics_facts(peer)) << instance.name << ext;
            auto shape = [](const fs::path& p) {
                return test::run_program({"/usr/bin/hb-shape", "--no-clusters", p.string(), "A\u0323A\u0301\u00CD"}).out;
            };
            EXPECT_EQ(shape(ours), shape(peer)) << instance.name << ext;
        }
    }
}

double statics_filled_area(const model::Layer& layer) {
    geom::BezPath path;
    for (const auto& c : layer.contours)
        if (c.closed) c.append_to(path);
    return std::abs(geom::signed_area(path));
}

// The merge itself on a one-master font: open contours stay beside the merged ones, a mirrored
// component winds as its base, composites merge only when asked; a glyph whose union fails
// stays as drawn, named and noted for the export's messages.
TEST(CompileStatics, MergeOnTheModel) {
    model::Font font;
    font.glyphs.reserve(8);  // the references below stay valid while glyphs are added
    auto& I = test::add(font, "I", 0x49);
    I.layers["m01"].contours = {statics_rect(100, 0, 200, 500)};
    auto& P = test::add(font, "P", 0x50);
    const model::Contour open = test::contour({test::on(100, 100), test::on(500, 500), test::on(100, 500)}, false);
    P.layers["m01"].contours = {statics_rect(0, 0, 300, 300), statics_rect(200, 0, 500, 300), open};
    auto& H = test::add(font, "H", 0x48);
    H.layers["m01"].components = {test::component("I"), test::component("I", 50, 100)};
    // I mirrored about x = 175: 150 … 250, crossing the first I.
    auto& X = test::add(font, "X", 0x58);
    X.layers["m01"].contours = {statics_rect(0, 200, 400, 300)};
    X.layers["m01"].components = {model::Component{"I", model::Affine{-1, 0, 0, 1, 350, 0}, false}, test::component("I")};
    // The same drawn through a composite of the mirrored I.
    auto& mirrored = test::add(font, "Imirrored", 0x2160);
    mirrored.layers["m01"].components = {model::Component{"I", model::Affine{-1, 0, 0, 1, 350, 0}, false}};
    auto& Z = test::add(font, "Z", 0x5A);
    Z.layers["m01"].contours = {statics_rect(0, 200, 400, 300)};
    Z.layers["m01"].components = {test::component("Imirrored"), test::component("I")};
    auto& bad = test::add(font, "Q", 0x51);
    bad.layers["m01"].contours = {statics_rect(0, 0, 300, 300), statics_rect(200, 0, std::nan(""), 300)};
    // NaN equals nothing: the layer is compared by its finite contour and its count.
    const model::Contour bad_first = bad.layers["m01"].contours.front();
    font.reindex();

    struct Case {
        const char* glyph;
        bool composites;
        std::size_t closed, open, components;
        double area;
    };
    const Case cases[] = {
        {"P", false, 1, 1, 0, 150000},
        {"H", false, 0, 0, 2, 0},
        {"H", true, 1, 0, 0, 80000},
        // The bar (40,000) across the two I, which cover 100 … 250 (75,000) and share 15,000 with it.
        {"X", false, 1, 0, 0, 100000},
        {"Z", false, 1, 0, 0, 100000},
    };
    for (const Case& c : cases) {
        model::Font copy = font;
        std::vector<std::string> failed = compile::merge_overlaps(copy, c.composites);
        EXPECT_EQ(failed, std::vector<std::string>{"Q"}) << c.glyph;
        const model::Layer& l = copy.glyph(c.glyph)->layers.at("m01");
        EXPECT_EQ(static_cast<std::size_t>(std::ranges::count_if(l.contours, [](const model::Contour& k) { return k.closed; })), c.closed) << c.glyph;
        EXPECT_EQ(static_cast<std::size_t>(std::ranges::count_if(l.contours, [](const model::Contour& k) { return !k.closed; })), c.open) << c.glyph;
        EXPECT_EQ(l.components.size(), c.components) << c.glyph;
        if (c.closed) {
            EXPECT_NEAR(statics_filled_area(l), c.area, 1.0) << c.glyph;
        }
        if (c.open) {
            EXPECT_EQ(l.contours.back(), open) << c.glyph;
        }
        const model::Layer& kept = copy.glyph("Q")->layers.at("m01");
        EXPECT_EQ(kept.contours.size(), 2u);
        EXPECT_EQ(kept.contours.front(), bad_first);
    }
}

}  // namespace
}  // namespace quillery
