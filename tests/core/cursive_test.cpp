// Connection anchors, their refresh and staleness, forms, and the new handwritten font.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/compile/compile.h"
#include "core/compile_fixtures.h"
#include "core/cursive/cursive.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/model_test_util.h"
#include "core/project/project.h"
#include "core/ufo/ufo.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using test::on;

// Corners run counter-clockwise with y up, starting at the lower left, so the shape is filled like
// the outer contours of the ellipse helper below. With only straight vertical sides, a horizontal
// line through the shape meets it at exactly x0 and x1, which lets the tests expect whole numbers.
model::Contour cursive_rect(double x0, double y0, double x1, double y1) {
    return test::contour({on(x0, y0), on(x1, y0), on(x1, y1), on(x0, y1)});
}

// A round letter of four cubic quarters, centre (cx, 215), radii rx, ry.
model::Contour ellipse(double cx, double cy, double rx, double ry) {
    // Handle length as a fraction of the radius, the usual value for making a cubic quarter follow
    // a circle closely.
    constexpr double k = 0.5523;
    using test::curve;
    using test::off;
    // Starts at the rightmost point and goes counter-clockwise, one on-curve node and two handles
    // per quarter. The last two handles have no on-curve node after them: the closing curve ends
    // on the first node.
    return test::contour({curve(cx + rx, cy), off(cx + rx, cy + k * ry), off(cx + k * rx, cy + ry), curve(cx, cy + ry),
                          off(cx - k * rx, cy + ry), off(cx - rx, cy + k * ry), curve(cx - rx, cy),
                          off(cx - rx, cy - k * ry), off(cx - k * rx, cy - ry), curve(cx, cy - ry),
                          off(cx + k * rx, cy - ry), off(cx + rx, cy - k * ry)});
}

// A one-master font with a mix of glyphs that should and should not get connection anchors.
// Lowercase letters and a form of one (o, n, a.init) are to be joined; the capital, the small
// capital and the empty space are not.
struct CursiveFont {
    model::Font font;
    // Has to stay declared after font: members are initialised in declaration order, and this one
    // reads the first master.
    std::string m = font.masters[0].id;
    CursiveFont() {
        font.masters[0].x_height = 430;
        // The centre is at 200 while the tests connect at 215, so the line crosses o about half a
        // unit inside its extremes of 50 and 350. The crossing has to be computed; the bounding
        // box would not give it.
        add("o", 'o', {ellipse(200, 200, 150, 190)});
        // Two stems and a bar at the top. A line at 215 or at 100 passes under the bar and meets
        // the stems alone, so the outermost crossings are 40 and 360.
        add("n", 'n', {cursive_rect(40, 0, 100, 430), cursive_rect(100, 380, 300, 430), cursive_rect(300, 0, 360, 430)});
        add("A", 'A', {cursive_rect(0, 0, 500, 660)});
        add("A.sc", std::nullopt, {cursive_rect(0, 0, 400, 500)});
        add("a.init", std::nullopt, {cursive_rect(20, 0, 300, 430)});
        add("space", ' ', {});
    }
    model::Layer& add(const std::string& name, std::optional<std::uint32_t> cp, std::vector<model::Contour> cs) {
        auto& l = test::add(font, name, cp).layers[m];
        l.contours = std::move(cs);
        l.width = 500;
        return l;
    }
    // The name must be in the font, since the lookup result is dereferenced unchecked; a missing
    // layer makes at() throw.
    model::Layer& layer(const std::string& name) { return font.glyph(name)->layers.at(m); }
};

std::vector<std::string> anchor_names(const model::Layer& l) {
    std::vector<std::string> out;
    for (const auto& a : l.anchors) out.push_back(a.name);
    return out;
}

TEST(Cursive, ConnectionHeight) {
    struct Case {
        const char* what;
        std::vector<model::Guide> guides;
        double expected;
    };
    // In each guide the second number is the height and the third the angle. In the last case the
    // slanted guide at 300 is passed over, then 180 is taken because it comes before 250, not
    // because it is lower.
    const Case cases[] = {
        {"a horizontal guide", {{0, 215, 0, false}}, 215},
        {"no guide: half the x-height", {}, 215},
        {"a slanted guide is not the connection", {{0, 300, 12, false}}, 215},
        {"the first horizontal guide wins", {{0, 300, 12, false}, {0, 180, 0, false}, {0, 250, 0, false}}, 180},
    };
    for (const auto& c : cases) {
        model::Font f;
        f.masters[0].x_height = 430;
        f.masters[0].guides = c.guides;
        EXPECT_EQ(cursive::connect_height(f, f.masters[0].id), c.expected) << c.what;
        // An id that matches no master still gives the height of the font's one master.
        EXPECT_EQ(cursive::connect_height(f, "none"), c.expected) << c.what;
    }
}

TEST(Cursive, AnchorsSitOnTheDrawnOutline) {
    CursiveFont f;
    EXPECT_EQ(cursive::connection_anchors(f.font, f.m, 215), 3u);  // o, n, a.init
    // Placing again reports the same three glyphs but must replace their anchors: the next check
    // would find four names on o if the second call had appended.
    EXPECT_EQ(cursive::connection_anchors(f.font, f.m, 215), 3u);
    EXPECT_EQ(anchor_names(f.layer("o")), (std::vector<std::string>{"entry", "exit"}));
    EXPECT_TRUE(f.layer("A").anchors.empty());
    EXPECT_TRUE(f.layer("A.sc").anchors.empty());
    EXPECT_EQ(f.layer("n").anchors[0].x, 40);
    EXPECT_EQ(f.layer("n").anchors[1].x, 360);
    // Densely sampled, the outline of o crosses y = 215 at the anchors (to the unit they are rounded to).
    const auto path = f.layer("o").contours[0].path();
    // The bounds start inverted so that the first sample near the line sets both. Along this
    // outline y moves by at most about 0.016 per step, well under the 0.1 height of the accepted
    // band, so no crossing can slip between two samples.
    double lo = 1e9, hi = -1e9;
    for (const auto& seg : geom::segments(path))
        for (int i = 0; i <= 20000; ++i) {
            const auto p = geom::eval(seg, i / 20000.0);
            if (std::fabs(p.y - 215) < 0.05) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
        }
    // Index 0 is the entry, on the left, and index 1 the exit, on the right. Rounding to whole
    // units can move an anchor by half a unit, hence the tolerance.
    EXPECT_NEAR(f.layer("o").anchors[0].x, lo, 0.5 + 1e-6);
    EXPECT_NEAR(f.layer("o").anchors[1].x, hi, 0.5 + 1e-6);
    EXPECT_EQ(f.layer("o").anchors[0].y, 215);
    EXPECT_TRUE(cursive::stale_connection_anchors(f.font).empty());
    // Anchors just placed already agree with the drawing, so there is nothing to update.
    EXPECT_EQ(cursive::refresh_connection_anchors(f.font), 0u);
}

TEST(Cursive, StaleRefreshAndRemove) {
    struct Case {
        const char* what;
        double entry_dx;
        bool stale;
    };
    // The entry of n belongs at 40, so the cases put it at 0, −0.5 and 80. A distance of exactly
    // 40 is still accepted on either side; staleness begins beyond it.
    const Case cases[] = {{"40 units off is fine", -40, false}, {"40.5 units off is stale", -40.5, true},
                          {"40 units inside is fine", 40, false}};
    for (const auto& c : cases) {
        // A fresh font for each case keeps the shifts from adding up.
        CursiveFont f;
        cursive::connection_anchors(f.font, f.m, 215);
        f.layer("n").anchors[0].x += c.entry_dx;
        EXPECT_EQ(cursive::stale_connection_anchors(f.font),
                  c.stale ? std::vector<std::string>{"n"} : std::vector<std::string>{})
            << c.what;
    }
    CursiveFont f;
    // Each glyph has just one of the two connection anchors, at its own height, and n also has an
    // unrelated one. Refreshing has to supply the missing partner.
    f.layer("n").anchors = {{"top", 200, 430}, {"exit", 999, 100}};
    f.layer("A").anchors = {{"entry", 3, 300}};
    // The count covers n and A. A is included although placement skips capitals, because it
    // already has an entry; o and a.init have no connection anchors and are left alone.
    EXPECT_EQ(cursive::refresh_connection_anchors(f.font), 2u);
    const auto& n = f.layer("n").anchors;
    ASSERT_EQ(n.size(), 3u);
    // The unrelated anchor keeps its first place and the pair follows it. Both are measured at
    // 100, the height of the old exit, and the exit's wrong 999 gives way to the stem edge at 360.
    EXPECT_EQ(n[1].name, "entry");
    EXPECT_EQ(n[1].x, 40);
    EXPECT_EQ(n[1].y, 100);
    EXPECT_EQ(n[2].x, 360);
    // The entry at height 300 gains an exit on the right edge of the rectangle.
    EXPECT_EQ(f.layer("A").anchors[1].x, 500);
    EXPECT_EQ(cursive::remove_connection_anchors(f.font), 2u);
    EXPECT_EQ(anchor_names(f.layer("n")), (std::vector<std::string>{"top"}));
    EXPECT_EQ(cursive::remove_connection_anchors(f.font), 0u);
}

TEST(Cursive, Forms) {
    model::Font f;
    test::add(f, "a", 'a');
    test::add(f, "b", 'b');
    test::add(f, "a.alt");
    auto& hidden = test::add(f, "c", 'c');
    hidden.export_ = false;
    const std::vector<std::string> suffixes(std::begin(cursive::FORM_SUFFIXES), std::end(cursive::FORM_SUFFIXES));
    // Two letters times two suffixes. The glyph a.alt is already a variant and c is not exported,
    // so neither gets forms.
    EXPECT_EQ(cursive::add_forms(f, suffixes), 4u);
    std::vector<std::string> names;
    for (const auto& g : f.glyphs) names.push_back(g.name);
    // New forms are appended after the existing glyphs, grouped by letter, leaving the old order
    // untouched.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "a.alt", "c", "a.init", "a.fina", "b.init", "b.fina"}));
    // The plain letter keeps the code point; a form that shared it would give one character two
    // glyphs.
    EXPECT_TRUE(f.glyph("a.init")->unicodes.empty());
    // Forms that already exist are not added twice.
    EXPECT_EQ(cursive::add_forms(f, suffixes), 0u);
}

TEST(Cursive, NewHandwrittenFont) {
    const auto setup = cursive::Setup::in_language(true);
    const auto font = cursive::new_font(setup);
    EXPECT_EQ(font.info.family, "Manuscrite");
    EXPECT_EQ(cursive::Setup::in_language(false).family, "Handwritten");
    const auto& m = font.masters[0];
    EXPECT_EQ(m.ascender, 780);
    EXPECT_EQ(m.descender, -240);
    EXPECT_EQ(m.x_height, 430);
    EXPECT_EQ(m.cap_height, 660);
    EXPECT_EQ(m.italic_angle, 8);
    // The single horizontal guide sits at half the x-height, 430 / 2 = 215, the same height the
    // connection would take without a guide.
    ASSERT_EQ(m.guides.size(), 1u);
    EXPECT_EQ(m.guides[0].y, 215);
    EXPECT_EQ(m.guides[0].angle, 0);
    EXPECT_TRUE(font.auto_features);
    ASSERT_FALSE(font.glyphs.empty());
    const auto first = brush::Brush::presets().front();
    EXPECT_EQ(first.name, "Feutre");
    for (const auto& g : font.glyphs)
        for (const auto& [key, layer] : g.layers) EXPECT_EQ(layer.ink, first) << g.name;

    const auto text = project::to_json(font);
    ASSERT_TRUE(text) << text.error();
    const auto back = project::from_json(*text);
    ASSERT_TRUE(back) << back.error();
    // Comparing the second writing with the first shows that reading lost nothing the format
    // writes.
    EXPECT_EQ(project::to_json(*back), text);

    auto with_forms = setup;
    with_forms.forms = true;
    with_forms.anchors = true;
    const auto full = cursive::new_font(with_forms);
    EXPECT_TRUE(full.glyph("a.init"));
    EXPECT_TRUE(full.glyph("z.fina"));
    // The glyphs are still empty: the anchors wait for the drawing.
    EXPECT_TRUE(full.glyph("a")->layers.at(m.id).anchors.empty());
    EXPECT_EQ(full.glyph("a.fina")->layers.at(m.id).ink, first);
}

// Anchors placed on the three-letter fixture, compiled by our cursive writer and shaped by
// HarfBuzz: each letter's exit lands on the next letter's entry.
TEST(Cursive, ShapedLettersJoin) {
    if (!std::filesystem::exists("/usr/bin/hb-shape")) GTEST_SKIP() << "hb-shape is not installed";
    auto font = test::cursive_font();
    const std::string m = font.masters[0].id;
    // The fixture may bring its own anchors; clearing them makes sure the joins below rest on
    // those placed at 150.
    cursive::remove_connection_anchors(font);
    ASSERT_GE(cursive::connection_anchors(font, m, 150), 2u);
    ASSERT_EQ(anchor_names(font.glyph("a")->layers.at(m)), (std::vector<std::string>{"entry", "exit"}));
    ASSERT_EQ(anchor_names(font.glyph("b")->layers.at(m)), (std::vector<std::string>{"entry", "exit"}));
    const auto bytes = compile::compile_master(font, m);
    ASSERT_TRUE(bytes) << bytes.error();
    test::TempDir dir;
    test::write_file(dir / "f.ttf", std::string(bytes->begin(), bytes->end()));
    // The text "aab" covers a letter joined to itself and to a different one.
    const auto r = test::run_program({"/usr/bin/hb-shape", (dir / "f.ttf").string(), "--text=aab", "--no-glyph-names",
                                      "--no-clusters", "--output-format=text"});
    ASSERT_EQ(r.status, 0) << r.err;
    // "[g@dx,dy+ax|...]": origins from the advances and offsets.
    struct Placed {
        double x, y;
        std::string glyph;
    };
    std::vector<Placed> placed;
    std::string body = r.out.substr(r.out.find('[') + 1);
    body = body.substr(0, body.find(']'));
    std::stringstream ss(body);
    std::string item;
    // The pen adds up advances alone; an offset shifts its own glyph without moving the next. For
    // "5+500|6@-40,-20+560" the origins are (0, 0) and (460, −20), so an exit at (500, 100) meets
    // an entry at (40, 120).
    double pen = 0;
    while (std::getline(ss, item, '|')) {
        double dx = 0, dy = 0, ax = 0;
        const auto at = item.find('@');
        const auto plus = item.find('+');
        if (at != std::string::npos) std::sscanf(item.c_str() + at + 1, "%lf,%lf", &dx, &dy);
        if (plus != std::string::npos) ax = std::stod(item.substr(plus + 1));
        // The glyph id ends at whichever mark comes first. A mark that is absent yields npos, the
        // largest value, so min picks the other.
        placed.push_back({pen + dx, dy, item.substr(0, std::min(at, plus))});
        pen += ax;
    }
    ASSERT_EQ(placed.size(), 3u) << r.out;
    const char* names[] = {"a", "a", "b"};
    for (std::size_t i = 0; i + 1 < placed.size(); ++i) {
        const auto& a = font.glyph(names[i])->layers.at(m).anchors;
        const auto& b = font.glyph(names[i + 1])->layers.at(m).anchors;
        const auto exit = std::find_if(a.begin(), a.end(), [](const auto& x) { return x.name == "exit"; });
        const auto entry = std::find_if(b.begin(), b.end(), [](const auto& x) { return x.name == "entry"; });
        // The iterators are dereferenced without a check; the assertions on the anchor names of a
        // and b guarantee that both are found.
        EXPECT_EQ(placed[i].x + exit->x, placed[i + 1].x + entry->x) << r.out;
        EXPECT_EQ(placed[i].y + exit->y, placed[i + 1].y + entry->y) << r.out;
    }
}

// Cursive attachment in a variable font: the entry and exit anchors take every master's position
// at its location, as the mark anchors do, so the connection follows each master: shaped at both
// ends of the axis as fontmake's build of the same sources shapes.
std::string cursive_variable_shape(const std::filesystem::path& font, const std::string& text, const std::string& variations) {
    // A fixed UTF-8 locale keeps the reading of the text independent of the machine's settings.
    auto run = test::run_program({"/usr/bin/hb-shape", font.string(), text, "--variations=" + variations},
                                 {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string out = run.out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

void cursive_variable_write(const std::filesystem::path& path, const compile::Bytes& bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // the shaper opens the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(CompileCursiveVariable, EntryAndExitAnchorsVaryWithTheMasters) {
    namespace fs = std::filesystem;
    if (!fs::exists("/usr/bin/hb-shape")) GTEST_SKIP() << "hb-shape is not installed";
    model::Font f;
    f.info.family = "Cursive Masters";
    f.axes = {model::Axis{"wght", "Weight", 400, 400, 700, {}}};
    f.masters = {model::Master{}, model::Master{}};
    f.masters[0].id = "m01", f.masters[0].name = "Regular", f.masters[0].location = {{"wght", 400}};
    f.masters[1].id = "m02", f.masters[1].name = "Bold", f.masters[1].location = {{"wght", 700}};
    // Each master's exit differs: Regular leaves at (500, 100), Bold at (560, 180).
    for (const char* name : {"a", "b"}) {
        auto& g = test::add(f, name, static_cast<std::uint32_t>(name[0]));
        for (std::size_t k = 0; k < 2; ++k) {
            auto& layer = g.layers[f.masters[k].id];
            layer.width = 600;
            layer.contours.push_back(test::square(50, 0, 500));
            // The entry moves in x alone, from 40 to 50; the exit moves in both directions, so x
            // and y variation are both exercised.
            layer.anchors = {{"entry", 40.0 + 10.0 * k, 120.0}, {"exit", k ? 560.0 : 500.0, k ? 180.0 : 100.0}};
        }
    }
    f.reindex();
    const test::TempDir dir;
    auto bytes = compile::compile(f);
    ASSERT_TRUE(bytes) << bytes.error();
    cursive_variable_write(dir / "ours.ttf", *bytes);
    const std::string light = cursive_variable_shape(dir / "ours.ttf", "ab", "wght=400");
    const std::string bold = cursive_variable_shape(dir / "ours.ttf", "ab", "wght=700");
    // Regular: a's advance ends at its exit (500), b starts at its entry (40) and rises by 100 − 120.
    EXPECT_EQ(light, "[a=0+500|b=1@-40,-20+560]");
    // Bold: exit (560, 180), entry (50, 120).
    EXPECT_EQ(bold, "[a=0+560|b=1@-50,60+550]");

    // The comparison with fontmake is an extra: without it the test ends here and still counts,
    // since the fixed strings above have been checked.
    if (!fs::exists("/usr/bin/fontmake")) return;
    auto designspace = ufo::export_sources(f, (dir / "sources").string(), false);
    ASSERT_TRUE(designspace) << designspace.error();
    auto run = test::run_program({test::fontmake_program(), "-m", *designspace, "-o", "variable", "--output-path", (dir / "peer.ttf").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(cursive_variable_shape(dir / "peer.ttf", "ab", "wght=400"), light) << "fontmake";
    EXPECT_EQ(cursive_variable_shape(dir / "peer.ttf", "ab", "wght=700"), bold) << "fontmake";
}

}  // namespace
}  // namespace quillery
