// The glyph clipboard: the clip text, its reader, and Copy, Cut and Paste on a layer.
#include <cmath>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/clip/clip.h"
#include "core/svg/svg.h"
#include "core/lang/lang.h"

namespace quillery {
namespace {

using model::Component;
using model::Contour;
using model::Layer;
using model::Node;
using model::NodeKind;
using testing::HasSubstr;
using clip::ClipSelection;
using clip::PasteKind;

// A square of 10 units at x on the baseline, open unless `closed`.
Contour square_at(double x, bool closed = true) {
    Contour c;
    c.closed = closed;
    for (auto [dx, dy] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}})
        c.nodes.push_back(Node{x + dx, dy, NodeKind::Line});
    return c;
}

Component clip_component(const std::string& base) {
    Component c;
    c.base = base;
    c.xform = model::Affine{1, 0, 0, 1, 50, 0};
    return c;
}

brush::Brush named_brush(const std::string& name) {
    brush::Brush b;
    b.name = name;
    return b;
}

// Three contours (the middle one open), two components.
Layer sample_layer() {
    Layer layer;
    layer.contours = {square_at(0), square_at(100, false), square_at(200)};
    layer.components = {clip_component("a"), clip_component("b")};
    layer.anchors = {model::Anchor{"top", 0, 700}};
    return layer;
}

TEST(GlyphClip, EmptyClipText) {
    EXPECT_EQ(clip::copy_clip(Layer{}, {}), "{\"quillery_clip\":1,\"contours\":[],\"components\":[]}");
}

TEST(GlyphClip, CopyChoosesWholeContoursAndSelectedComponents) {
    const Layer layer = sample_layer();
    struct Case {
        const char* label;
        ClipSelection selection;
        std::vector<std::size_t> contours;
        std::vector<std::size_t> components;
    };
    const Case cases[] = {
        {"nothing selected: the whole layer", {}, {0, 1, 2}, {0, 1}},
        {"one node takes its contour", {.nodes = {{2, 3}}}, {2}, {}},
        {"nodes of two contours, in layer order", {.nodes = {{2, 0}, {0, 1}, {0, 2}}}, {0, 2}, {}},
        {"a component", {.components = {1}}, {}, {1}},
        {"only an anchor", {.anchors = {0}}, {}, {}},
        {"only a guide", {.guide = true}, {}, {}},
        {"only a note", {.note = true}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto clip = clip::parse_clip(clip::copy_clip(layer, c.selection));
        ASSERT_TRUE(clip.has_value()) << clip.error();
        EXPECT_EQ(clip->quillery_clip, 1);
        std::vector<Contour> contours;
        for (std::size_t i : c.contours) contours.push_back(layer.contours[i]);
        std::vector<Component> components;
        for (std::size_t i : c.components) components.push_back(layer.components[i]);
        EXPECT_EQ(clip->contours, contours);
        EXPECT_EQ(clip->components, components);
    }
}

TEST(GlyphClip, OpenBrushlessContoursCarryTheLayerBrush) {
    Layer layer = sample_layer();
    layer.ink = named_brush("layer");
    layer.contours.push_back(square_at(300, false));
    layer.contours.back().ink = named_brush("own");
    auto clip = clip::parse_clip(clip::copy_clip(layer, {}));
    ASSERT_TRUE(clip.has_value()) << clip.error();
    ASSERT_EQ(clip->contours.size(), 4u);
    EXPECT_FALSE(clip->contours[0].ink);  // closed: never given the layer's brush
    EXPECT_EQ(clip->contours[1].ink, named_brush("layer"));
    EXPECT_EQ(clip->contours[3].ink, named_brush("own"));
}

TEST(GlyphClip, CutRemovesWhatWasCopied) {
    Layer layer = sample_layer();
    clip::cut_selection(layer, {.nodes = {{1, 0}, {1, 3}}, .components = {0}});
    EXPECT_EQ(layer.contours, (std::vector<Contour>{square_at(0), square_at(200)}));
    EXPECT_EQ(layer.components, (std::vector<Component>{clip_component("b")}));
    Layer untouched = sample_layer();
    clip::cut_selection(untouched, {.anchors = {0}});
    EXPECT_EQ(untouched, sample_layer());
}

TEST(GlyphClip, PasteAppendsSelectsAndLendsTheBrush) {
    Layer source = sample_layer();
    source.ink = named_brush("ink");
    auto request = clip::classify_paste(clip::copy_clip(source, {.nodes = {{1, 0}, {2, 0}}}));
    ASSERT_EQ(request.kind, PasteKind::Clip);

    Layer target;
    target.contours = {square_at(-50)};
    auto selection = clip::paste_into_layer(target, request.clip);
    ASSERT_EQ(target.contours.size(), 3u);
    EXPECT_EQ(target.contours[0], square_at(-50));
    EXPECT_EQ(target.ink, named_brush("ink"));  // from the first open contour with a brush
    std::set<std::pair<std::size_t, std::size_t>> expected;
    for (std::size_t i = 1; i < 3; ++i)
        for (std::size_t j = 0; j < 4; ++j) expected.insert({i, j});
    EXPECT_EQ(selection, expected);

    // A layer with a brush keeps it; a clip without contours selects nothing.
    target.ink = named_brush("kept");
    EXPECT_TRUE(clip::paste_into_layer(target, request.clip).size() == 8);
    EXPECT_EQ(target.ink, named_brush("kept"));
    clip::Clip components_only{1, {}, {clip_component("z")}};
    EXPECT_TRUE(clip::paste_into_layer(target, components_only).empty());
    EXPECT_EQ(target.components.back(), clip_component("z"));
}

TEST(GlyphClip, NonFiniteCoordinatesComeBackAsNaN) {
    Layer layer;
    layer.contours = {square_at(0)};
    layer.contours[0].nodes[1].x = std::numeric_limits<double>::infinity();
    layer.contours[0].nodes[2].y = std::numeric_limits<double>::quiet_NaN();
    std::string text = clip::copy_clip(layer, {});
    EXPECT_THAT(text, HasSubstr("\"x\":null"));
    auto clip = clip::parse_clip(text);
    ASSERT_TRUE(clip.has_value()) << clip.error();
    EXPECT_TRUE(std::isnan(clip->contours[0].nodes[1].x));
    EXPECT_TRUE(std::isnan(clip->contours[0].nodes[2].y));
}

TEST(GlyphClip, PastedTextsAndWhatTheyBecome) {
    const std::string clip = clip::copy_clip(sample_layer(), {});
    struct Case {
        std::string text;
        PasteKind kind;
    };
    const Case cases[] = {
        {clip, PasteKind::Clip},
        {" \n" + clip + " \t\r\n", PasteKind::Clip},
        {R"({"components":[],"extra":{"a":[1,[2]]},"contours":[],"quillery_clip":1,"quillery_board":[{"Image":{}}]})",
         PasteKind::Clip},
        {"[1,[],[]]", PasteKind::Clip},
        {"[1,[]]", PasteKind::Ignored},
        {"[1,[],[],[]]", PasteKind::Ignored},
        {"[1,[],[],]", PasteKind::Ignored},
        {R"({"quillery_clip":2,"contours":[],"components":[]})", PasteKind::Ignored},
        {R"({"quillery_clip":"1","contours":[],"components":[]})", PasteKind::Ignored},
        {R"({"quillery_clip":1.0,"contours":[],"components":[]})", PasteKind::Ignored},
        {R"({"contours":[],"components":[]})", PasteKind::Ignored},
        {R"({"quillery_clip":1,"components":[]})", PasteKind::Ignored},
        {R"({"quillery_clip":1,"contours":null,"components":[]})", PasteKind::Ignored},
        {R"({"quillery_clip":1,"quillery_clip":1,"contours":[],"components":[]})", PasteKind::Ignored},
        {clip + "{}", PasteKind::Ignored},
        {clip + "x", PasteKind::Ignored},
        {"plain text", PasteKind::Ignored},
        {"", PasteKind::Ignored},
        {R"({"quillery_clip":1,"contours":[{"nodes":[{"x":0}],"closed":true}],"components":[]})", PasteKind::Ignored},
        // A clip is read first: "<svg" inside it (a brush name) does not send it to the SVG import.
        {R"({"quillery_clip":1,"contours":[],"components":[],"note":"<svg"})", PasteKind::Clip},
        {R"( {"quillery_clip":2,"contours":[],"components":[],"note":"<svg"})", PasteKind::Svg},
        {"\u00a0\u2003\n<?xml version=\"1.0\"?><g/>", PasteKind::Svg},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\"/>", PasteKind::Svg},
        {"x<?xml", PasteKind::Ignored},
    };
    for (const Case& c : cases) EXPECT_EQ(clip::classify_paste(c.text).kind, c.kind) << c.text;
}

TEST(GlyphClip, ReaderMessages) {
    // The reader's English words, which other JSON tools share.
    const std::pair<const char*, const char*> cases[] = {
        {"[1,[]]", "invalid length 2, expected struct Clip with 3 elements"},
        {"[1,[],[],[]]", "trailing characters"},
        {"[1,[],[],]", "trailing comma"},
        {R"({"quillery_clip":1,"contours":[]})", "missing field `components`"},
        {R"({"components":[]})", "missing field `quillery_clip`"},
        {R"({"quillery_clip":1,"contours":[],"contours":[],"components":[]})", "duplicate field `contours`"},
        {R"({"quillery_clip":256,"contours":[],"components":[]})", "invalid value: integer `256`, expected u8"},
        {"true", "invalid type: boolean `true`, expected struct Clip"},
    };
    for (const auto& [text, message] : cases) {
        auto clip = clip::parse_clip(text);
        ASSERT_FALSE(clip.has_value()) << text;
        EXPECT_THAT(clip.error().message_in(true), HasSubstr(message)) << text;
    }
    // A skipped value may nest deeper than records ever do.
    auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    EXPECT_TRUE(clip::parse_clip("{\"quillery_clip\":1,\"contours\":[],\"components\":[],\"x\":" +
                                         nested(300) + "}"));
}

}  // namespace
}  // namespace quillery
