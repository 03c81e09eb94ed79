// The SVG document reader: the lenient XML reader, entities, the choice of the "svg"
// element, the viewport, style rules, transforms, "use", the report of skipped content,
// the fitting step and the texts of both languages.
#include <cmath>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/lang/lang.h"
#include "core/model/layer.h"
#include "core/svg/svg.h"

namespace quillery {
namespace {

using svg::Ignored;
using IK = svg::Ignored::Kind;

svg::ParsedSvg parsed(std::string_view text) {
    auto r = svg::parse(text);
    EXPECT_TRUE(r.has_value()) << text;
    return r ? *r : svg::ParsedSvg{};
}

std::string wrap(std::string_view body) { return "<svg xmlns=\"http://www.w3.org/2000/svg\">" + std::string(body) + "</svg>"; }

std::vector<std::string> labels(const std::vector<Ignored>& items, bool french) {
    std::vector<std::string> out;
    for (const Ignored& i : items) out.push_back(i.label(french));
    return out;
}

// ---- XML reader ----

TEST(SvgXml, LenientReading) {
    // Unquoted value running into the slash: not self-closing, so the siblings nest.
    {
        const svg::Element root = svg::read_xml("<svg><rect width=10/><circle r=\"1\"/></svg>");
        const svg::Element& s = root.children.at(0);
        ASSERT_EQ(s.children.size(), 1u);
        EXPECT_EQ(s.children[0].attributes.at(0).value, "10/");
        EXPECT_EQ(s.children[0].children.at(0).name, "circle");
    }
    for (const char* self_closing : {"<svg><rect width=\"10\"/><circle/></svg>", "<svg><rect width=10 /><circle/></svg>",
                                     "<svg><rect / width=10><circle/></svg>"}) {
        const svg::Element root = svg::read_xml(self_closing);
        EXPECT_EQ(root.children.at(0).children.size(), 2u) << self_closing;
    }
    // Closing tags close whatever is open; a stray one at the top is ignored.
    {
        const svg::Element root = svg::read_xml("</x><svg><g><path/></svg></g><rect/>");
        ASSERT_EQ(root.children.size(), 2u);
        EXPECT_EQ(root.children[0].name, "svg");
        EXPECT_EQ(root.children[0].children.at(0).name, "g");
        EXPECT_EQ(root.children[1].name, "rect");
    }
    // An unterminated comment keeps what was read; CDATA is raw; prefixes are stripped.
    {
        const svg::Element root = svg::read_xml("<svg:svg a:b='1' c><svg:g>x &amp; y<![CDATA[&lt;]]></svg:g><!-- <rect/>");
        const svg::Element& s = root.children.at(0);
        EXPECT_EQ(s.name, "svg");
        ASSERT_EQ(s.attributes.size(), 2u);
        EXPECT_EQ(s.attributes[0].name, "a:b");
        EXPECT_EQ(s.attributes[1].value, "");
        EXPECT_EQ(s.children.at(0).name, "g");
        EXPECT_EQ(s.children[0].text, "x & y&lt;");
        EXPECT_TRUE(s.children[0].children.empty());
    }
    // Declarations with an internal subset, processing instructions, duplicates kept.
    {
        const svg::Element root = svg::read_xml(
            "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY a 'b'>]><svg id=\"1\" id=\"2\" v='&a;'/>");
        ASSERT_EQ(root.children.size(), 1u);
        EXPECT_EQ(root.children[0].attributes.size(), 3u);
        EXPECT_EQ(root.children[0].attributes[2].value, "&a;");  // declared entities are not recognised
    }
    // Unterminated processing instruction or subset stops reading.
    EXPECT_EQ(svg::read_xml("<svg/><?x <rect/>").children.size(), 1u);
    EXPECT_EQ(svg::read_xml("<svg/><!DOCTYPE [ <rect/>").children.size(), 1u);
    // A quoted value running to the end of the text.
    EXPECT_EQ(svg::read_xml("<svg a=\"xyz").children.at(0).attributes.at(0).value, "xyz");
}

TEST(SvgXml, DeepNestingStaysFlatBelowTheLimit) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "<g>";
    text += "<svg/>";
    const svg::Element root = svg::read_xml(text);
    std::size_t depth = 0;
    const svg::Element* e = &root;
    while (!e->children.empty()) {
        e = &e->children.back();
        ++depth;
    }
    EXPECT_EQ(depth, svg::max_xml_depth + 1);
    EXPECT_EQ(e->name, "svg");
    // Still a document: its "svg" element is found and yields nothing, without a crash.
    EXPECT_TRUE(svg::parse(text).has_value());
}

TEST(SvgXml, Entities) {
    const std::pair<const char*, const char*> cases[] = {
        {"&#X41;", "&#X41;"}, {"&#x41;", "A"}, {"&#65;", "A"}, {"AT&T; x", "AT&T; x"},
        {"&lt;&gt;&amp;&quot;&apos;", "<>&\"'"}, {"&#xD800;", "&#xD800;"}, {"&#x110000;", "&#x110000;"},
        {"&#x1F600;", "\xF0\x9F\x98\x80"}, {"a & b", "a & b"}, {"&&amp;", "&&"}, {"&#;", "&#;"},
        {"&#99999999999999999999;", "&#99999999999999999999;"}, {"&amp", "&amp"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(svg::decode_entities(in), out) << in;
}

// ---- Documents ----

TEST(SvgParse, ErrorsAndTheChoiceOfTheSvgElement) {
    using EK = svg::SvgError::Kind;
    const std::pair<const char*, EK> errors[] = {
        {"hello", EK::NotSvg}, {"", EK::Empty}, {"   \n", EK::Empty}, {"<!-- only -->", EK::Empty},
        {"<?xml version='1.0'?>", EK::Empty}, {"<html><body/></html>", EK::NoSvgElement}, {"<SVG/>", EK::NoSvgElement},
    };
    for (auto [text, kind] : errors) {
        auto r = svg::parse(text);
        ASSERT_FALSE(r.has_value()) << text;
        EXPECT_EQ(r.error().kind, kind) << text;
    }
    EXPECT_EQ(parsed("<html><body><svg><rect width='1' height='1'/></svg></body></html>").contours.size(), 1u);
    EXPECT_EQ(parsed("<a/><svg><rect width='1' height='1'/></svg>").contours.size(), 1u);
    EXPECT_EQ(parsed("<svg:svg xmlns:svg='x'><svg:rect width='2' height='2'/></svg:svg>").contours.size(), 1u);
}

TEST(SvgParse, ViewportMapping) {
    {
        const auto d = parsed("<svg width='100mm' height='50mm'><rect x='1' y='2' width='3' height='4'/></svg>");
        ASSERT_TRUE(d.size);
        EXPECT_DOUBLE_EQ(d.size->first, 377.9527559055118);
        EXPECT_DOUBLE_EQ(d.size->second, 188.9763779527559);
        EXPECT_EQ(d.bounds, (geom::Rect{1, -6, 4, -2}));  // user units, y turned
    }
    {
        // s = 1, centred horizontally: tx = 50.
        const auto d = parsed("<svg width='200' height='100' viewBox='0 0 100 100'><rect width='100' height='100'/></svg>");
        EXPECT_EQ(d.bounds, (geom::Rect{50, -100, 150, 0}));
    }
    {
        const auto d = parsed("<svg width='20' height='20' viewBox='5 5 10 10'><rect x='5' y='5' width='10' height='10'/></svg>");
        EXPECT_EQ(d.bounds, (geom::Rect{0, -20, 20, 0}));
    }
    // No size: the viewBox only moves; three numbers or a zero width make it absent.
    EXPECT_EQ(parsed("<svg viewBox='10 20 5 5'><rect x='10' y='20' width='5' height='5'/></svg>").bounds, (geom::Rect{0, -5, 5, 0}));
    EXPECT_EQ(parsed("<svg viewBox='10 20 5'><rect x='10' y='20' width='5' height='5'/></svg>").bounds, (geom::Rect{10, -25, 15, -20}));
    EXPECT_EQ(parsed("<svg width='50' height='50' viewBox='0 0 0 5'><rect width='5' height='5'/></svg>").bounds, (geom::Rect{0, -5, 5, 0}));
    EXPECT_EQ(parsed("<svg width='50%' height='50'><rect width='5' height='5'/></svg>").size, std::nullopt);
    EXPECT_EQ(parsed("<svg/>").bounds, (geom::Rect{0, 0, 0, 0}));
}

TEST(SvgParse, ShapesDirectionsAndDegenerates) {
    const auto d = parsed(wrap("<rect width='10' height='10'/><circle cx='5' cy='5' r='2'/><ellipse rx='3' ry='1'/>"
                               "<line x1='0' y1='0' x2='5' y2='5' stroke='black'/><polyline points='0,0 10,0 10,10 5'/>"
                               "<polygon points='0 0 3 0 6 0'/><polygon points='5'/><circle r='-1'/>"));
    ASSERT_EQ(d.contours.size(), 5u);
    // The rectangle runs clockwise on screen, and still clockwise once y points up: the
    // flip of the axis keeps the drawing's look, so its signed area is negative.
    EXPECT_LT(d.contours[0].area(), 0.0);
    EXPECT_TRUE(d.contours[3].closed == false);  // a line is never closed
    EXPECT_TRUE(d.contours[4].closed);           // a filled polyline is closed
    EXPECT_EQ(d.contours[4].nodes.size(), 3u);   // the lone 5 is dropped
    ASSERT_EQ(d.ignored.size(), 1u);             // the collinear triangle
    EXPECT_EQ(d.ignored[0].kind, IK::DegenerateContour);

    // Open paths stay open when only stroked; neither fill nor stroke is an invisible shape.
    const auto s = parsed(wrap("<path d='M0 0 L10 10 L20 0' fill='none' stroke='black'/><path d='M0 0 L10 10 L20 0' fill='none'/>"));
    ASSERT_EQ(s.contours.size(), 1u);
    EXPECT_FALSE(s.contours[0].closed);
    EXPECT_EQ(labels(s.ignored, false), std::vector<std::string>{"invisible <path>"});
    EXPECT_EQ(labels(parsed(wrap("<path d='M0 0 Q'/>")).ignored, true), std::vector<std::string>{"path illisible (nombre attendu)"});
}

TEST(SvgParse, StyleRules) {
    struct Case {
        const char* body;
        std::size_t contours;
    };
    const char* shape = "<path class='a' d='M0 0H10V10Z'/>";
    auto with_sheet = [&](const std::string& sheet, const std::string& element = "") {
        return "<style>" + sheet + "</style>" + (element.empty() ? std::string(shape) : element);
    };
    const std::pair<std::string, std::size_t> cases[] = {
        {with_sheet(".a { fill: none } path { fill: red }"), 0},
        {with_sheet("path { fill: red } .a { fill: none }"), 0},
        {with_sheet("path { fill: black }", "<path fill='none' d='M0 0H10V10Z'/>"), 0},
        {with_sheet("path { fill: black }", "<path fill='none' style='fill: black' d='M0 0H10V10Z'/>"), 1},
        {"<path style='FILL: NONE !important' d='M0 0H10V10Z'/>", 0},
        {"<path style='fill: none ! important' d='M0 0H10V10Z'/>", 1},
        {"<path style='opacity: 0' d='M0 0H10V10Z'/>", 0},
        {"<path style='opacity: -1' d='M0 0H10V10Z'/>", 0},
        {"<path style='opacity: 0%' d='M0 0H10V10Z'/>", 1},
        {"<path style='opacity: 0.5' d='M0 0H10V10Z'/>", 1},
        {"<path style='fill-opacity: 0' d='M0 0H10V10Z'/>", 1},
        {"<g visibility='hidden'><path style='visibility: visible' d='M0 0H10V10Z'/></g>", 0},
        {"<g display='none'><path d='M0 0H10V10Z'/></g>", 0},
        {"<g style='display:None'><path d='M0 0H10V10Z'/></g>", 0},
        {with_sheet("/* a } b */ path { fill: none }"), 0},
        {with_sheet("path { fill: none } /* unterminated"), 0},
        {with_sheet("/* unterminated path { fill: none }"), 1},
        {with_sheet("g path { fill: none } path:hover { fill: none }"), 1},
        {with_sheet("circle, path { fill: none }"), 0},
        {with_sheet("path{fill:none}"), 0},
        {"<path style='fill' d='M0 0H10V10Z'/>", 1},
        {"<path FILL='none' d='M0 0H10V10Z'/>", 1},
        {with_sheet(".a { fill: none } .b { fill: red }", "<path class='a b' d='M0 0H10V10Z'/>"), 1},
        {with_sheet(".b { fill: red } .a { fill: none }", "<path class='b a' d='M0 0H10V10Z'/>"), 0},
        {with_sheet("#p { fill: none } .a { fill: red }", "<path id='p' class='a' d='M0 0H10V10Z'/>"), 0},
        {with_sheet("* { fill: none }"), 0},
        {with_sheet("path.a { fill: none }"), 1},
        {with_sheet("@media screen { path { fill: none } } path { stroke: none }"), 1},
        {with_sheet("@media screen { rect { x: 1 } path { fill: none } }"), 0},
        {"<path fill='transparent' d='M0 0H10V10Z'/>", 0},
        {"<path fill='url(#g)' d='M0 0H10V10Z'/>", 1},
    };
    for (const auto& [body, n] : cases) EXPECT_EQ(parsed(wrap(body)).contours.size(), n) << body;
    // The svg element's own attributes are not applied.
    EXPECT_EQ(parsed("<svg fill='none'><path d='M0 0H10V10Z'/></svg>").contours.size(), 1u);
    // A sheet outside the chosen svg element plays no part.
    EXPECT_EQ(parsed("<html><style>path{fill:none}</style><svg><path d='M0 0H10V10Z'/></svg></html>").contours.size(), 1u);
}

TEST(SvgParse, Transforms) {
    auto apply = [](const char* t, geom::Point p) { return svg::parse_transform(t).apply(p); };
    EXPECT_EQ(apply("translate(10,20) rotate(90)", {1, 0}).x, 10.0);
    EXPECT_NEAR(apply("translate(10,20) rotate(90)", {1, 0}).y, 21.0, 1e-12);
    EXPECT_EQ(apply("translate(10,20", {1, 0}), (geom::Point{1, 0}));
    EXPECT_EQ(apply("bogus(3) translate(5)", {1, 1}), (geom::Point{6, 1}));
    EXPECT_EQ(apply("translate(10) scale(2)", {1, 1}), (geom::Point{12, 2}));
    EXPECT_EQ(apply(" , scale(2,3),translate(1 1)", {0, 0}), (geom::Point{2, 3}));
    EXPECT_EQ(apply("matrix(1 0 0 1 5 6)", {0, 0}), (geom::Point{5, 6}));
    EXPECT_EQ(apply("matrix(1 0 0 1 5)", {0, 0}), (geom::Point{0, 0}));
    EXPECT_EQ(apply("scale(1 2 3)", {1, 1}), (geom::Point{1, 1}));
    const geom::Point r = apply("rotate(180 5 5)", {0, 0});
    EXPECT_NEAR(r.x, 10, 1e-12);
    EXPECT_NEAR(r.y, 10, 1e-12);
    EXPECT_NEAR(apply("skewX(45)", {0, 1}).x, 1.0, 1e-12);
    EXPECT_NEAR(apply("skewY(45)", {1, 0}).y, 1.0, 1e-12);
    // Group and element transforms compose, parent first; a nested svg moves by x, y.
    const auto d = parsed(wrap("<g transform='translate(100 0)'><svg x='5' y='7'><rect width='1' height='1' transform='scale(2)'/></svg></g>"));
    EXPECT_EQ(d.bounds, (geom::Rect{105, -9, 107, -7}));
}

TEST(SvgParse, UseAndIgnoredReport) {
    {
        const auto d = parsed(wrap("<defs><rect id='r' width='1' height='1'/></defs><use href='#r' x='3'/>"
                                   "<use xlink:href='#nothing'/><use/><use href='r'/>"));
        ASSERT_EQ(d.contours.size(), 1u);
        EXPECT_EQ(d.bounds.x0, 3.0);
        EXPECT_EQ(labels(d.ignored, false), (std::vector<std::string>{"use #nothing", "use ", "use r"}));
    }
    {
        // A symbol's children are drawn at the use; the use's paint is inherited.
        const auto d = parsed(wrap("<symbol id='s'><path d='M0 0H4V4Z'/></symbol><use href='#s' fill='none'/><use href='#s'/>"));
        EXPECT_EQ(d.contours.size(), 1u);
        EXPECT_EQ(labels(d.ignored, false), std::vector<std::string>{"invisible <path>"});
    }
    {
        // A chain of use elements: nothing past the eighth level.
        std::string body = "<rect id='u0' width='1' height='1'/>";
        for (int i = 1; i <= 10; ++i)
            body += "<g id='u" + std::to_string(i) + "' transform='translate(10 0)'><use href='#u" + std::to_string(i - 1) + "'/></g>";
        const auto d = parsed(wrap("<defs>" + body + "</defs><use href='#u10'/>"));
        EXPECT_EQ(d.contours.size(), 0u);
        const auto e = parsed(wrap("<defs>" + body + "</defs><use href='#u8'/>"));
        EXPECT_EQ(e.contours.size(), 0u);
        const auto f = parsed(wrap("<defs>" + body + "</defs><use href='#u7'/>"));
        EXPECT_EQ(f.contours.size(), 1u);
    }
    {
        const auto d = parsed(wrap("<linearGradient id='g1'/><defs><radialGradient id='g2'/></defs><text>a</text>"
                                   "<g mask='url(#m)'><rect width='1' height='1' clip-path='url(#c)'/></g><image/>"));
        EXPECT_EQ(labels(d.ignored, false), (std::vector<std::string>{"gradient #g1", "gradient #g2", "gradient", "text",
                                                                       "mask on <g>", "clipping on <rect>", "image"}));
        EXPECT_EQ(labels(d.ignored, true), (std::vector<std::string>{"dégradé #g1", "dégradé #g2", "dégradé", "texte",
                                                                      "masque sur <g>", "écrêtage sur <rect>", "image"}));
        EXPECT_EQ(d.contours.size(), 1u);  // clipped, but drawn unclipped
    }
}

TEST(SvgParse, DepthLimitAndUseBomb) {
    std::string deep;
    for (int i = 0; i < 70; ++i) deep += "<g><rect width='1' height='1'/>";
    const auto d = parsed(wrap(deep));
    // The svg element's children are at depth 1: the rectangles of depths 2 to 64 remain.
    EXPECT_EQ(d.contours.size(), 63u);

    // Ten uses of the previous level, eight levels deep: 10^8 rectangles if expanded.
    std::string bomb = "<defs><rect id='l0' width='1' height='1'/>";
    for (int level = 1; level <= 8; ++level) {
        bomb += "<g id='l" + std::to_string(level) + "'>";
        for (int k = 0; k < 10; ++k) bomb += "<use href='#l" + std::to_string(level - 1) + "'/>";
        bomb += "</g>";
    }
    bomb += "</defs><use href='#l8'/>";
    auto r = svg::parse(wrap(bomb));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, svg::SvgError::Kind::TooComplex);
    EXPECT_EQ(r.error().message(false), "SVG too complex");
    EXPECT_EQ(r.error().message(true), "SVG trop complexe");
}

// Nested "use" levels that multiply one square into stacks of copies, each far under the
// outline bound: past the contour bound the drawing is refused (its fit would weigh every
// contour against every other), at the bound it reads and fits.
TEST(SvgParse, ContoursBounded) {
    auto stack = [](std::initializer_list<int> fans) {
        std::string s = "<defs><rect id='l0' width='1' height='1'/>";
        int level = 0;
        for (int fan : fans) {
            ++level;
            s += "<g id='l" + std::to_string(level) + "'>";
            for (int k = 0; k < fan; ++k) s += "<use href='#l" + std::to_string(level - 1) + "'/>";
            s += "</g>";
        }
        return s + "</defs><use href='#l" + std::to_string(level) + "'/>";
    };
    static_assert(svg::max_drawn_contours == 2000);
    struct Case {
        std::string body;
        std::size_t contours;  // 0: refused
    };
    const Case cases[] = {
        {stack({10, 10, 10, 2}), 2000},
        {stack({10, 10, 10, 2}) + "<rect width='2' height='2'/>", 0},
        {stack({10, 10, 10, 10}), 0},  // 10,000 copies: 50,000 outline elements
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contours);
        auto r = svg::parse(wrap(c.body));
        if (c.contours == 0) {
            ASSERT_FALSE(r.has_value());
            EXPECT_EQ(r.error().message(false), "SVG too complex");
            continue;
        }
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->contours.size(), c.contours);
        EXPECT_EQ(svg::fit_counted(*r, svg::Fit::units()).contours.size(), c.contours);
    }
}

// A closed path of `segments` straight segments on a circle of radius 20000: one move, the
// segments, one close.
std::string long_path(std::size_t segments) {
    std::string d = "M20000 0";
    d.reserve(segments * 24);
    for (std::size_t i = 1; i <= segments; ++i) {
        const double a = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(segments + 1);
        d += fmt::format("L{:.3f} {:.3f}", 20000.0 * std::cos(a), 20000.0 * std::sin(a));
    }
    return d + "Z";
}

// `points` points going up in a zigzag.
std::string zigzag_points(std::size_t points) {
    std::string out;
    for (std::size_t i = 0; i < points; ++i) out += fmt::format("{} {} ", i % 2 == 0 ? 0 : 10, i);
    return out;
}

TEST(SvgParse, OutlineElementsBounded) {
    const std::size_t bound = svg::max_outline_elements;
    struct Case {
        std::string body;
        bool accepted;
    };
    const std::vector<Case> cases = {
        // One path exactly at the bound: a move, the segments, a close.
        {"<path d='" + long_path(bound - 2) + "'/>", true},
        {"<path d='" + long_path(bound - 1) + "'/>", false},
        {"<path d='" + long_path(1000000) + "'/>", false},
        // The bound is for the whole drawing, shapes and "use" copies included.
        {"<path d='" + long_path(bound / 2 - 2) + "'/><path d='" + long_path(bound / 2 - 2) + "'/>", true},
        {"<path id='p' d='" + long_path(bound / 2 - 2) + "'/><use href='#p'/><rect width='1' height='1'/>", false},
        // A polygon's points count as well.
        {"<polygon points='" + zigzag_points(bound) + "'/>", false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        auto r = svg::parse(wrap(cases[i].body));
        if (cases[i].accepted) {
            ASSERT_TRUE(r.has_value());
            ASSERT_FALSE(r->contours.empty());
            // The fit keeps every node of the dense outline (none is within half a unit of the next).
            const auto fitted = svg::fit_counted(*r, svg::Fit::units());
            EXPECT_EQ(fitted.contours.size(), r->contours.size());
            EXPECT_EQ(fitted.contours.front().nodes.size(), r->contours.front().nodes.size());
        } else {
            ASSERT_FALSE(r.has_value());
            EXPECT_EQ(r.error().kind, svg::SvgError::Kind::TooComplex);
            EXPECT_EQ(r.error().message(false), "SVG too complex");
            EXPECT_EQ(r.error().message(true), "SVG trop complexe");
        }
    }
}

TEST(SvgFit, DenseTraceMergesInOnePass) {
    // A hundred thousand nodes a hundredth of a unit apart: the fit merges the whole run.
    std::string d = "M0 0";
    for (int i = 1; i <= 90000; ++i) d += fmt::format("L{} 0", i * 0.01);
    d += "L900 0L900 900L0 900Z";
    auto r = svg::parse(wrap("<path d='" + d + "'/>"));
    ASSERT_TRUE(r.has_value());
    const auto fitted = svg::fit_counted(*r, svg::Fit::units());
    ASSERT_EQ(fitted.contours.size(), 1u);
    EXPECT_LE(fitted.contours[0].nodes.size(), 1810u);
    EXPECT_EQ(geom::bbox(fitted.contours[0].path()), (geom::Rect{0, 0, 900, 900}));
}

// ---- Fitting ----

svg::ParsedSvg drawing_of(std::vector<std::vector<geom::Point>> polygons, bool closed = true) {
    svg::ParsedSvg d;
    geom::Rect box;
    for (const auto& poly : polygons) {
        model::Contour c;
        c.closed = closed;
        for (geom::Point p : poly) c.nodes.push_back({p.x, p.y, model::NodeKind::Line});
        box = box.union_with(geom::bbox(c.path()));
        d.contours.push_back(c);
    }
    if (!polygons.empty()) d.bounds = box;
    return d;
}

TEST(SvgFit, ScaleOriginMergeAndDrop) {
    const auto d = drawing_of({{{20, -50}, {120, -40}, {20, 300}}});
    auto fitted = svg::fit_counted(d, svg::Fit::units());
    ASSERT_EQ(fitted.contours.size(), 1u);
    bool found = false;
    for (const auto& n : fitted.contours[0].nodes) found = found || (n.x == 100 && n.y == 10);
    EXPECT_TRUE(found);

    const auto tall = drawing_of({{{0, 0}, {100, 0}, {100, 350}, {0, 350}}});
    auto cap = svg::fit_counted(tall, svg::Fit::cap_height(700));
    EXPECT_EQ(geom::bbox(cap.contours.at(0).path()), (geom::Rect{0, 0, 200, 700}));
    auto x = svg::fit_counted(tall, svg::Fit::x_height(500));
    EXPECT_NEAR(geom::bbox(x.contours.at(0).path()).x1, 100 * 500.0 / 350, 1e-9);
    auto half = svg::fit_counted(tall, svg::Fit::factor(0.5));
    EXPECT_EQ(geom::bbox(half.contours.at(0).path()), (geom::Rect{0, 0, 50, 175}));

    const auto flat = drawing_of({{{0, 5}, {10, 5}}}, false);
    auto f = svg::fit_counted(flat, svg::Fit::cap_height(700));
    EXPECT_EQ(geom::bbox(f.contours.at(0).path()), (geom::Rect{0, 0, 10, 0}));

    // Close nodes merge below 0.5 units; a closed contour left with two nodes is dropped.
    EXPECT_EQ(svg::fit_counted(drawing_of({{{0, 0}, {10, 0}, {10, 0.3}, {0, 10}}}), svg::Fit::units()).contours.at(0).nodes.size(), 3u);
    EXPECT_EQ(svg::fit_counted(drawing_of({{{0, 0}, {10, 0}, {10, 0.5}, {0, 10}}}), svg::Fit::units()).contours.at(0).nodes.size(), 4u);
    auto squashed = svg::fit_counted(drawing_of({{{0, 0}, {10, 0}, {10, 0.2}}}), svg::Fit::units());
    EXPECT_TRUE(squashed.contours.empty());
    EXPECT_EQ(squashed.dropped, 1u);
    auto collinear = svg::fit_counted(drawing_of({{{0, 0}, {5, 5}, {10, 10}}}), svg::Fit::units());
    EXPECT_EQ(collinear.dropped, 1u);
    EXPECT_EQ(svg::fit_counted(drawing_of({{{0, 0}, {5, 5}, {10, 10}}}, false), svg::Fit::units()).contours.size(), 1u);
    auto none = svg::fit_counted(svg::ParsedSvg{}, svg::Fit::cap_height(700));
    EXPECT_TRUE(none.contours.empty());
    EXPECT_EQ(none.dropped, 0u);

    // Nested squares, inner first, both counter-clockwise: outer first, inner reversed.
    auto nested = svg::fit_counted(drawing_of({{{10, 10}, {20, 10}, {20, 20}, {10, 20}}, {{0, 0}, {30, 0}, {30, 30}, {0, 30}}}),
                                   svg::Fit::units());
    ASSERT_EQ(nested.contours.size(), 2u);
    EXPECT_GT(nested.contours[0].area(), 800.0);
    EXPECT_LT(nested.contours[1].area(), 0.0);
}

// ---- Texts and files ----

TEST(SvgTexts, MessagesGroupsLabels) {
    using EK = svg::SvgError::Kind;
    EXPECT_EQ((svg::SvgError{EK::Empty}).to_string(), "document SVG vide");
    EXPECT_EQ((svg::SvgError{EK::NotSvg}).message(false), "this is not an SVG document (no tags)");
    EXPECT_EQ((svg::SvgError{EK::NotSvg}).message(true), "ce n'est pas un document SVG (aucune balise)");
    EXPECT_EQ((svg::SvgError{EK::NoSvgElement}).message(false), "no <svg> element");
    EXPECT_EQ((svg::SvgError{EK::NoSvgElement}).message(true), "pas d'élément <svg>");
    const svg::SvgError missing{EK::Read, "/a", std::make_error_code(std::errc::no_such_file_or_directory)};
    EXPECT_EQ(missing.message(true), "/a\u00a0: " + lang::io_reason(missing.error, false));
    EXPECT_EQ(missing.message(false), "/a: " + lang::io_reason(missing.error, true));
    EXPECT_NE(missing.message(true), missing.message(false));

    struct Case {
        Ignored item;
        const char *group_en, *group_fr, *label_en, *label_fr;
    };
    const Case cases[] = {
        {Ignored::unsupported("linearGradient", "g1"), "gradient", "dégradé", "gradient #g1", "dégradé #g1"},
        {Ignored::unsupported("clipPath"), "clipping path", "masque d'écrêtage", "clipping path", "masque d'écrêtage"},
        {Ignored::unsupported("foreignObject"), "foreign object", "objet étranger", "foreign object", "objet étranger"},
        {Ignored::unsupported("pattern"), "pattern", "motif", "pattern", "motif"},
        {Ignored::unsupported("filter"), "filter", "filtre", "filter", "filtre"},
        {Ignored::unsupported("blink"), "blink", "blink", "blink", "blink"},
        {Ignored::clip_or_mask("g", true), "mask", "masque", "mask on <g>", "masque sur <g>"},
        {Ignored::clip_or_mask("path", false), "clipping", "écrêtage", "clipping on <path>", "écrêtage sur <path>"},
        {Ignored::invisible_shape("rect"), "invisible shape", "forme invisible", "invisible <rect>", "<rect> invisible"},
        {Ignored::unreadable_path("drapeau attendu"), "unreadable path", "path illisible", "unreadable path", "path illisible (drapeau attendu)"},
        {Ignored::use_without_target("#x"), "use without target", "use sans cible", "use #x", "use #x"},
        {Ignored::degenerate_contour(), "degenerate contour", "contour dégénéré", "degenerate contour", "contour dégénéré"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.item.group(false), c.group_en);
        EXPECT_EQ(c.item.group(true), c.group_fr);
        EXPECT_EQ(c.item.label(false), c.label_en);
        EXPECT_EQ(c.item.label(true), c.label_fr);
    }
}

TEST(SvgFile, ReadFile) {
    auto missing = svg::read_file("/nonexistent/a.svg");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, svg::SvgError::Kind::Read);
    EXPECT_TRUE(missing.error().message(false).starts_with("/nonexistent/a.svg: ")) << missing.error().message(false);
    const auto dir = std::filesystem::temp_directory_path() / ("svgtest-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream(dir / "bad.svg") << "<svg>\xff</svg>";
        std::ofstream(dir / "ok.svg") << wrap("<rect width='2' height='3'/>");
    }
    auto bad = svg::read_file((dir / "bad.svg").string());
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().kind, svg::SvgError::Kind::Read);
    auto ok = svg::read_file((dir / "ok.svg").string());
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->contours.size(), 1u);
    std::filesystem::remove_all(dir);
}

TEST(SvgDetectCases, AgainstTheDocumentedCases) {
    EXPECT_TRUE(svg::is_svg("  <?xml version='1.0'?><svg/>"));
    EXPECT_TRUE(svg::is_svg("<!-- c --><svg width='1'/>"));
    EXPECT_FALSE(svg::is_svg("<SVG/>"));
    EXPECT_FALSE(svg::is_svg(""));
}

}  // namespace
}  // namespace quillery
