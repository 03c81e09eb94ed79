// The record forms of the project file: each record read from the forms a file may hold
// and written back, or refused with its error text.
#include <cmath>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "core/lang/lang.h"
#include "core/project/records.h"

namespace quillery {
namespace {

using json::Reader;
using namespace project::rec;

// Reads one record of the codec's kind and writes it back, or gives the error text.
template <class C, class T>
std::string round_trip(std::string_view text) {
    // C supplies the reading and writing functions and T the value they fill. Neither can be
    // deduced from the string_view argument, so a caller names both, as in round_trip<NodeC,
    // model::Node>. The lambda fits the codec's static read to the callback that read_document
    // takes. The outcome is tested as a success or a failure before the value in it is used.
    auto got = json::read_document<T>(text, [](Reader& r, T& v) { return C::read(r, v); });
    // Returning here keeps a refused record from being written: *got is reached only after a
    // successful read. The prefix lets one string carry either outcome, because the written
    // records in the tables begin with a brace and so can't be mistaken for an error. Line and
    // column are part of the message, so a row fails when the reader stops at another place, even
    // if its wording is the same.
    if (!got) return "error: " + got.error().message_in(true);
    std::string out;
    // The text is compared character by character later, so this call pins key order, number form
    // and left-out fields as well as the values. For example, a node read from [10, 20, "Curve"]
    // comes out as {"x":10.0,"y":20.0,"kind":"Curve"}: named keys, a decimal point on whole
    // coordinates, and none of the six optional fields.
    C::write(out, *got);
    return out;
}

using Kind = std::function<std::string(std::string_view)>;

// Maps the short name in a row to the round trip of one codec, so that a single table can mix
// record types. Type erasure makes this work: each instantiation of round_trip has the same
// signature and converts to Kind. A new record type needs an entry here before a row can name it;
// until then check stops at that row.
const std::map<std::string, Kind>& kinds() {
    // Built on the first call and kept until the program ends, so later lookups cost only a
    // search. The names must differ: with two entries under one name the map would hold just one
    // of them, with no diagnostic, and rows meant for the other would run the wrong codec. The
    // codec and the value type in an entry must belong together, since round_trip passes a T to
    // both C::read and C::write.
    static const std::map<std::string, Kind> k{
        {"node", round_trip<NodeC, model::Node>},
        {"contour", round_trip<ContourC, model::Contour>},
        {"component", round_trip<ComponentC, model::Component>},
        {"anchor", round_trip<AnchorC, model::Anchor>},
        {"guide", round_trip<GuideC, model::Guide>},
        {"note", round_trip<NoteC, model::Note>},
        {"color_layer", round_trip<ColorLayerC, model::ColorLayer>},
        {"brush", round_trip<BrushC, brush::Brush>},
        {"seam", round_trip<SeamC, seam::Seam>},
        {"liquid_node", round_trip<LiquidNodeC, liquid::LiquidNode>},
        {"liquid_stroke", round_trip<LiquidStrokeC, liquid::LiquidStroke>},
        {"liquid_style", round_trip<LiquidStyleC, liquid::LiquidStyle>},
        {"spacing", round_trip<SpacingC, automate::SpacingParams>},
        {"scan_image", round_trip<ScanImageC, scan::ScanImage>},
        {"scan_glyph", round_trip<ScanGlyphC, scan::ScanGlyph>},
        {"layer", round_trip<LayerC, model::Layer>},
        {"glyph", round_trip<GlyphC, model::Glyph>},
        {"module_grid", round_trip<ModuleGridC, modules::ModuleGrid>},
        {"fix", round_trip<FixC, collide::Fix>},
        {"poster", round_trip<PosterC, poster::Poster>},
        {"board", round_trip<BoardC, board::Board>},
        {"board_item", round_trip<BoardItemC, board::BoardItem>},
        {"info", round_trip<InfoC, model::Info>},
        {"axis", round_trip<AxisC, model::Axis>},
        {"master", round_trip<MasterC, model::Master>},
        {"instance", round_trip<InstanceC, model::Instance>},
        {"rule", round_trip<RuleC, model::Rule>},
        {"font", round_trip<FontC, model::Font>},
    };
    // The map goes out by reference, which check depends on: it compares an iterator from one call
    // of kinds() with end() from another, and that is valid only when both belong to the same
    // container. Returning a copy would make the comparison undefined.
    return k;
}

// One case of a table. It is an aggregate of plain pointers, so rows can be written as brace lists
// and own no text. Literals live as long as the program, but a pointer taken from a std::string
// with c_str() is good only while that string lives unchanged, as the font test must ensure for
// its longer expected texts.
struct Row {
    const char* kind;
    // Turned into a string_view when the round trip is called, which measures it up to the first
    // zero byte. Raw string literals keep the JSON quotes unescaped, which matters here because
    // the columns in the expected errors are counted on the text exactly as it stands. Adding or
    // removing one space in an input shifts the columns after it.
    const char* input;
    const char* expected;  // the record written back, or "error: " and the reading error
};

// Runs the rows in order through the codec each one names. A wrong result is recorded and the next
// row still runs, so one run shows every mismatch in the list; an unknown kind ends the list at
// once. It returns void because the ASSERT macros leave the function with a plain return. That
// return ends only check, so a test with statements after the call goes on to them.
void check(std::initializer_list<Row> rows) {
    for (const auto& row : rows) {
        auto it = kinds().find(row.kind);
        // Must come before the next line, which dereferences the iterator: for a misspelt kind it
        // would be end(). The streamed name tells which spelling was not found. This is an ASSERT
        // and not an EXPECT because the row cannot be run without its codec.
        ASSERT_NE(it, kinds().end()) << row.kind;
        // The left side is a std::string, so this compares contents and not the addresses of two
        // literals. A failure is reported at this line whatever row caused it, so the kind and the
        // input are streamed to identify the row in its table.
        EXPECT_EQ(it->second(row.input), row.expected) << row.kind << " " << row.input;
    }
}

// Nodes, contours, components, anchors, guides, notes and color layers. A node needs x, y and
// kind: [10, 20, "Curve"] is enough although the record has nine positions, while [10, 20] is
// refused with its length. When several required fields are absent, the first in field order is
// named: {"kind":"Line"} lacks both x and y and reports x. A null x is kept as null, but a null w
// counts as not set and is left out on writing.
TEST(ProjectRecords, OutlineElements) {
    // Columns count from 1. A missing field is reported at the closing brace, so {"x":1,"y":2}
    // gives 13; a number out of range at its last digit, so 4294967296, one more than a u32 holds,
    // gives 44; a repeated key at the colon after it, so the second x of the anchor gives 30; a
    // surplus array value at its first character, so the 5 of the guide gives 18. A number written
    // 1e3 is refused for a u16 although its value is whole, because its form is floating point.
    check({
        {"node", R"({"x":100,"y":200,"kind":"Line"})", R"({"x":100.0,"y":200.0,"kind":"Line"})"},
        {"node", R"({"x":null,"y":1,"kind":"Off","w":null,"seam":3,"comment":[1,{"a":2}]})",
         R"({"x":null,"y":1.0,"kind":"Off","seam":3})"},
        {"node", R"([10, 20, "Curve"])", R"({"x":10.0,"y":20.0,"kind":"Curve"})"},
        {"node", R"([10, 20, "Curve", true, true, 1, 2, 3, 4])",
         R"({"x":10.0,"y":20.0,"kind":"Curve","smooth":true,"star":true,"w":1.0,"cap":2.0,"seam":3,"a":4.0})"},
        {"node", R"([10, 20])", "error: invalid length 2, expected struct Node with 9 elements at line 1 column 8"},
        {"node", R"({"x":1,"y":2})", "error: missing field `kind` at line 1 column 13"},
        {"node", R"({"kind":"Line"})", "error: missing field `x` at line 1 column 15"},
        {"node", R"({"x":1,"y":2,"kind":"Spline"})",
         "error: unknown variant `Spline`, expected one of `Move`, `Line`, `Curve`, `Off` at line 1 column 28"},
        {"node", R"({"x":1,"y":2,"kind":"Line","seam":4294967296})",
         "error: invalid value: integer `4294967296`, expected u32 at line 1 column 44"},
        {"contour", R"({"nodes":[],"closed":true,"ink":null})", R"({"nodes":[],"closed":true})"},
        {"contour", R"({"nodes":[]})", "error: missing field `closed` at line 1 column 12"},
        {"contour", R"({"nodes":[],"closed":false,"ink":{"name":"Plume"}})",
         R"({"nodes":[],"closed":false,"ink":{"name":"Plume","nib":"Round","min":8.0,"max":130.0,"gamma":1.4,"taper":90.0,"angle":0.0,"edge":0.0,"smoothing":0.6,"melt":0.0}})"},
        {"component", R"({"base":"a","xform":[1,0,0,1,10,-5],"aligned":true})",
         R"({"base":"a","xform":[1.0,0.0,0.0,1.0,10.0,-5.0],"aligned":true})"},
        {"component", R"({"base":"_s","xform":[1,0,0,1,0,0],"piece":{"Length":150}})",
         R"({"base":"_s","xform":[1.0,0.0,0.0,1.0,0.0,0.0],"piece":{"Length":150.0}})"},
        {"component", R"({"base":"a","xform":[1,0,0,1,10]})",
         "error: invalid length 5, expected an array of length 6 at line 1 column 32"},
        {"component", R"({"base":"a","xform":[1,0,0,1,null,0]})",
         "error: invalid type: null, expected f64 at line 1 column 33"},
        {"anchor", R"({"name":"top","x":1,"y":2,"x":3})", "error: duplicate field `x` at line 1 column 30"},
        {"guide", R"([1, 2, 90, true])", R"({"x":1.0,"y":2.0,"angle":90.0,"locked":true})"},
        {"guide", R"([1, 2, 90, true, 5])", "error: trailing characters at line 1 column 18"},
        {"guide", R"({"x":1,"y":2,"angle":0,"comment":"x"})", R"({"x":1.0,"y":2.0,"angle":0.0})"},
        {"note", R"({"x":1,"y":2})", "error: missing field `text` at line 1 column 13"},
        {"color_layer", R"({"glyph":"a","color":65535})", R"({"glyph":"a","color":65535})"},
        {"color_layer", R"({"glyph":"a","color":65536})",
         "error: invalid value: integer `65536`, expected u16 at line 1 column 26"},
        {"color_layer", R"({"glyph":"a","color":1e3})",
         "error: invalid type: floating point `1000.0`, expected u16 at line 1 column 24"},
    });
}

// Nodes and contours as the writer writes them are read straight from the text; every other
// form (white space, another key order, the fields the writer leaves out, array forms) must
// read as the table reads it, with the same errors at the same places.
TEST(ProjectRecords, NodesAndContoursReadAlikeInEveryForm) {
    // The rows step off the written form one detail at a time: spaces, another key order, an
    // explicit false, an extra field, a repeated key after a complete node. Positions must count
    // from the start of the document and not of the node. Alone, the node with kind Spline fails
    // at column 28; as the second node of the contour it starts after 37 characters and fails at
    // 37 + 28 = 65. The space before the closing bracket and the array node between two object
    // nodes check that a change of form inside the list loses no nodes.
    check({
        {"node", R"({"x":-1.5,"y":2,"kind":"Move","smooth":true,"star":true})",
         R"({"x":-1.5,"y":2.0,"kind":"Move","smooth":true,"star":true})"},
        {"node", R"({ "x": 1, "y": 2, "kind": "Off" })", R"({"x":1.0,"y":2.0,"kind":"Off"})"},
        {"node", R"({"kind":"Curve","y":2,"x":1e2,"smooth":true})", R"({"x":100.0,"y":2.0,"kind":"Curve","smooth":true})"},
        {"node", R"({"x":1,"y":2,"kind":"Off","smooth":false,"star":true})", R"({"x":1.0,"y":2.0,"kind":"Off","star":true})"},
        {"node", R"({"x":1,"y":2,"kind":"Off","a":0.5})", R"({"x":1.0,"y":2.0,"kind":"Off","a":0.5})"},
        {"node", R"({"x":1,"y":2,"kind":"Off","x":3})", "error: duplicate field `x` at line 1 column 30"},
        {"node", R"({"x":01,"y":2,"kind":"Off"})", "error: invalid number at line 1 column 7"},
        {"node", R"({"x":1,"y":2,"kind":"Of"})", "error: unknown variant `Of`, expected one of `Move`, `Line`, `Curve`, `Off` at line 1 column 24"},
        {"contour", R"({"nodes":[{"x":1,"y":2,"kind":"Off"},[3,4,"Line"],{"x":5,"y":6,"kind":"Curve","w":2}],"closed":true})",
         R"({"nodes":[{"x":1.0,"y":2.0,"kind":"Off"},{"x":3.0,"y":4.0,"kind":"Line"},{"x":5.0,"y":6.0,"kind":"Curve","w":2.0}],"closed":true})"},
        {"contour", R"({"nodes":[{"x":1,"y":2,"kind":"Off"}],"closed":true,"ink":null})",
         R"({"nodes":[{"x":1.0,"y":2.0,"kind":"Off"}],"closed":true})"},
        {"contour", R"({"nodes":[{"x":1,"y":2,"kind":"Off"} ],"closed":false})",
         R"({"nodes":[{"x":1.0,"y":2.0,"kind":"Off"}],"closed":false})"},
        {"contour", R"({"closed":true,"nodes":[{"x":1,"y":2,"kind":"Off"}]})",
         R"({"nodes":[{"x":1.0,"y":2.0,"kind":"Off"}],"closed":true})"},
        {"contour", R"({"nodes":[{"x":1,"y":2,"kind":"Off"},{"x":1,"y":2,"kind":"Spline"}],"closed":true})",
         "error: unknown variant `Spline`, expected one of `Move`, `Line`, `Curve`, `Off` at line 1 column 65"},
        {"contour", R"({"nodes":[{"x":1,"y":2,"kind":"Off"},],"closed":true})", "error: trailing comma at line 1 column 38"},
        {"contour", R"({"nodes":[{"x":1,"y":2,"kind":"Off"}],"closed":1})",
         "error: invalid type: integer `1`, expected a boolean at line 1 column 48"},
        {"contour", R"({"nodes":[{"x":1,"y":2,"kind":"Off"}])", "error: EOF while parsing an object at line 1 column 37"},
    });
}

// Seams, brushes and the liquid records. A seam is read only from an object, and its id is the
// first missing field named even when continuity is absent too. Its optional parts vanish at their
// plain values: a null target and parts of 1 are not written, while parts of 2 is. Brush and
// liquid style fill each absent field with a default, so {} is a full record for them, whereas a
// liquid stroke requires nodes and a liquid node all three of its numbers.
TEST(ProjectRecords, StrokeRecords) {
    // Where a seam error is placed depends on the field. A null tension, a continuity of 5 and a
    // repeated ease are reported at the closing brace of the record, columns 81, 72 and 87, but
    // parts of 256 at the number itself, column 89. Named choices differ as well: a seam accepts
    // {"spiro":null} and {"curvature":{}} and writes them back as plain strings, while a brush
    // refuses {"Broad":{}} because it expects no content. A short array fills a liquid style from
    // the front: the sixth value, true, lands in mirror, and step onward keep their defaults.
    check({
        {"seam", R"({"id":1,"kind":"bridge","continuity":"angle","tension":1,"ease":0.5,"live":true})",
         R"({"id":1,"kind":"bridge","continuity":"angle","tension":1.0,"ease":0.5,"live":true})"},
        {"seam", R"({"tension":0.75,"id":2,"kind":{"spiro":null},"ease":2,"live":false,"continuity":{"curvature":{}},"parts":2,"target":null})",
         R"({"id":2,"kind":"spiro","continuity":"curvature","tension":0.75,"ease":2.0,"live":false,"parts":2})"},
        {"seam", R"({"id":1,"kind":"tangent","continuity":"tangent","tension":1,"ease":1,"live":true,"target":7,"parts":1})",
         R"({"id":1,"kind":"tangent","continuity":"tangent","tension":1.0,"ease":1.0,"live":true,"target":7})"},
        {"seam", R"({"id":1,"kind":"bridge","continuity":"angle","tension":1,"ease":1})",
         "error: missing field `live` at line 1 column 66"},
        {"seam", R"({"kind":"bridge","tension":1,"ease":1,"live":true})", "error: missing field `id` at line 1 column 50"},
        {"seam", R"([1,"bridge"])", "error: invalid type: sequence, expected struct Seam at line 1 column 1"},
        {"seam", R"({"id":1,"kind":"bridge","continuity":"angle","tension":null,"ease":1,"live":true})",
         "error: invalid type: null, expected f64 at line 1 column 81"},
        {"seam", R"({"id":1,"kind":"bridge","continuity":{"angle":null,"tangent":null},"tension":1,"ease":1,"live":true})",
         "error: invalid value: map, expected map with a single key at line 1 column 100"},
        {"seam", R"({"id":1,"kind":"bridge","continuity":5,"tension":1,"ease":1,"live":true})",
         "error: invalid type: integer `5`, expected string or map at line 1 column 72"},
        {"seam", R"({"id":1,"kind":"bridge","continuity":"angle","tension":1,"ease":1,"live":true,"ease":2})",
         "error: duplicate field `ease` at line 1 column 87"},
        {"seam", R"({"id":1,"kind":"bridge","continuity":"angle","tension":1,"ease":1,"live":true,"parts":256})",
         "error: invalid value: integer `256`, expected u8 at line 1 column 89"},
        {"brush", "{}",
         R"({"name":"Pinceau","nib":"Round","min":8.0,"max":130.0,"gamma":1.4,"taper":90.0,"angle":0.0,"edge":0.0,"smoothing":0.6,"melt":0.0})"},
        {"brush", R"({"nib":"Broad","soft_pressure":true})",
         R"({"name":"Pinceau","nib":"Broad","min":8.0,"max":130.0,"gamma":1.4,"taper":90.0,"angle":0.0,"edge":0.0,"smoothing":0.6,"melt":0.0,"soft_pressure":true})"},
        {"brush", R"({"nib":"broad"})", "error: unknown variant `broad`, expected `Round` or `Broad` at line 1 column 14"},
        {"brush", R"({"nib":{"Broad":{}}})", "error: invalid type: map, expected unit at line 1 column 17"},
        {"brush", R"({"nib":1})", "error: expected value at line 1 column 8"},
        {"liquid_style", "{}",
         R"({"mass":1.0,"melt":40.0,"tension":0.0,"wobble":0.0,"smooth":0.5,"mirror":false,"step":6.0,"radius":60.0,"pressure_min":0.2,"pressure_curve":1.0,"spacing":0.5})"},
        {"liquid_style", R"({"radius":null})", "error: invalid type: null, expected f64 at line 1 column 14"},
        {"liquid_node", "[10, 20, 5]", R"({"x":10.0,"y":20.0,"r":5.0})"},
        {"liquid_node", "[10, 20]", "error: invalid length 2, expected struct LiquidNode with 3 elements at line 1 column 8"},
        {"liquid_stroke", "{}", "error: missing field `nodes` at line 1 column 2"},
        {"liquid_stroke", R"({"nodes":[]})", R"({"nodes":[]})"},
        {"liquid_style", R"({"mass":2,"colour":"red"})",
         R"({"mass":2.0,"melt":40.0,"tension":0.0,"wobble":0.0,"smooth":0.5,"mirror":false,"step":6.0,"radius":60.0,"pressure_min":0.2,"pressure_curve":1.0,"spacing":0.5})"},
        {"liquid_style", "[2, 10, 0.5, 0, 1, true]",
         R"({"mass":2.0,"melt":10.0,"tension":0.5,"wobble":0.0,"smooth":1.0,"mirror":true,"step":6.0,"radius":60.0,"pressure_min":0.2,"pressure_curve":1.0,"spacing":0.5})"},
        {"liquid_stroke", "[[[1, 2, 3], {\"x\":4,\"y\":5,\"r\":6}]]", R"({"nodes":[{"x":1.0,"y":2.0,"r":3.0},{"x":4.0,"y":5.0,"r":6.0}]})"},
        {"liquid_node", "[1, 2, 3, 4]", "error: trailing characters at line 1 column 11"},
        {"spacing", R"({"depth":20})", R"({"space":60.0,"depth":20.0})"},
    });
}

// Glyphs, layers and scans. Both glyph and layer read from {}, and each has a core of fields that
// is written even when empty, such as mark as null or contours as []. The others appear only when
// they say something, so empty modules, liquid, category or smart parts disappear on the way back.
// Layers are written sorted by key: m02 before m01 in the input comes out as m01, m02, and
// {wght=700} comes last because a brace sorts after the letters.
TEST(ProjectRecords, GlyphsLayersAndScans) {
    // Array forms fix the field order. A glyph has thirteen positions, so the fourteenth value is
    // refused at column 46; a layer has fourteen, so the fifteenth is refused at column 64. A
    // scan_xform equal to the identity [1,0,0,1,0,0] is left out, and changing its last number to
    // 0.5 is enough to keep it. In a scan glyph the image may be null but must be stated in the
    // array form: ["a", {}] is too short, ["a", {}, null] is accepted. The Base64 rows require
    // full padding and no space: the space at offset 4 is byte 32.
    check({
        {"glyph", "{}", R"({"name":"","unicodes":[],"layers":{},"export":false,"mark":null,"note":""})"},
        {"glyph", R"(["a", [97]])", R"({"name":"a","unicodes":[97],"layers":{},"export":false,"mark":null,"note":""})"},
        {"glyph", R"({"mark":256})", "error: invalid value: integer `256`, expected u8 at line 1 column 11"},
        {"glyph", R"({"mark":-1})", "error: invalid value: integer `-1`, expected u8 at line 1 column 10"},
        {"glyph", R"({"unicodes":[65.5]})", "error: invalid type: floating point `65.5`, expected u32 at line 1 column 17"},
        {"glyph", R"({"modules":[[1]]})", "error: invalid length 1, expected a tuple of size 2 at line 1 column 15"},
        {"glyph", R"({"name":"a","modules":[[2,5],[3,5]],"layers":{"m02":{},"m01":{},"{wght=700}":{}},"export":true,"mark":3})",
         R"({"name":"a","unicodes":[],"layers":{"m01":{"width":0.0,"contours":[],"components":[],"anchors":[],"guides":[]},"m02":{"width":0.0,"contours":[],"components":[],"anchors":[],"guides":[]},"{wght=700}":{"width":0.0,"contours":[],"components":[],"anchors":[],"guides":[]}},"export":true,"mark":3,"note":"","modules":[[2,5],[3,5]]})"},
        {"glyph", R"({"modules":[],"liquid":[],"liquid_base":{},"color_layers":[]})",
         R"({"name":"","unicodes":[],"layers":{},"export":false,"mark":null,"note":""})"},
        {"glyph", "[1,2,3,4,5,6,7,8,9,10,11]", "error: invalid type: integer `1`, expected a string at line 1 column 2"},
        {"glyph", R"(["",[],{},false,null,"",[],[],{},[],{},"",{},0])", "error: trailing characters at line 1 column 46"},
        // The stated category, each part left out when empty; files without it still open.
        {"glyph", R"({"name":"a","category":{"category":"Mark","sub_category":"Spacing Combining"}})",
         R"({"name":"a","unicodes":[],"layers":{},"export":false,"mark":null,"note":"","category":{"category":"Mark","sub_category":"Spacing Combining"}})"},
        {"glyph", R"({"name":"a","category":{"opentype":"component"}})",
         R"({"name":"a","unicodes":[],"layers":{},"export":false,"mark":null,"note":"","category":{"opentype":"component"}})"},
        {"glyph", R"({"name":"a","category":{}})", R"({"name":"a","unicodes":[],"layers":{},"export":false,"mark":null,"note":""})"},
        {"glyph", R"({"category":{"category":1}})", "error: invalid type: integer `1`, expected a string at line 1 column 25"},
        {"glyph", R"({"name":"alef-hb","production":"uni05D0"})",
         R"({"name":"alef-hb","unicodes":[],"layers":{},"export":false,"mark":null,"note":"","production":"uni05D0"})"},
        // A smart glyph's axes and poles, left out for a glyph that is none.
        {"glyph", R"({"name":"_s","smart":{"axes":[{"name":"Length","bottom":0,"top":850,"top_name":"High"}],"selection":{"m01":{"Length":1}},"layers":[{"master":"m01","name":"long","selection":{"Length":2},"layer":{}}]}})",
         R"({"name":"_s","unicodes":[],"layers":{},"export":false,"mark":null,"note":"","smart":{"axes":[{"name":"Length","bottom":0.0,"top":850.0,"top_name":"High"}],"selection":{"m01":{"Length":1}},"layers":[{"master":"m01","name":"long","selection":{"Length":2},"layer":{"width":0.0,"contours":[],"components":[],"anchors":[],"guides":[]}}]}})"},
        {"glyph", R"({"name":"a","smart":{}})", R"({"name":"a","unicodes":[],"layers":{},"export":false,"mark":null,"note":""})"},
        {"layer", "{}", R"({"width":0.0,"contours":[],"components":[],"anchors":[],"guides":[]})"},
        {"layer", R"({"width":null,"lsb_key":null,"ink":null,"image":null})",
         R"({"width":null,"contours":[],"components":[],"anchors":[],"guides":[]})"},
        {"layer", R"({"scan_xform":[1,0,0,1,0,0]})", R"({"width":0.0,"contours":[],"components":[],"anchors":[],"guides":[]})"},
        {"layer", R"({"scan_xform":[1,0,0,1,0,0.5],"lsb_key":"=a","width_key":"=|b+10"})",
         R"({"width":0.0,"contours":[],"components":[],"anchors":[],"guides":[],"lsb_key":"=a","width_key":"=|b+10","scan_xform":[1.0,0.0,0.0,1.0,0.0,0.5]})"},
        {"layer", R"({"scan_xform":[1,0,0,1,0]})", "error: invalid length 5, expected an array of length 6 at line 1 column 25"},
        {"layer", R"({"contours":[],"contours":[]})", "error: duplicate field `contours` at line 1 column 26"},
        {"layer", R"({"locked":true})", R"({"width":0.0,"contours":[],"components":[],"anchors":[],"guides":[]})"},
        // Every field in the table's order reads by position; one value more than the table holds
        // is refused, so a field put between two others fails here.
        {"layer", R"([5,[],[],[],[],null,[],"=a","=b","=c",[],null,[1,0,0,1,0,2],[]])",
         R"({"width":5.0,"contours":[],"components":[],"anchors":[],"guides":[],"lsb_key":"=a","rsb_key":"=b","width_key":"=c","scan_xform":[1.0,0.0,0.0,1.0,0.0,2.0]})"},
        {"layer", R"([5,[],[],[],[],null,[],"=a","=b","=c",[],null,[1,0,0,1,0,2],[],0])", "error: trailing characters at line 1 column 64"},
        {"scan_image", R"({"w":2,"h":2,"png":"","x":0,"y":2,"scale":1})", R"({"w":2,"h":2,"png":"","x":0.0,"y":2.0,"scale":1.0})"},
        {"scan_image", R"({"w":2,"h":2,"png":"iVBORw==","x":0,"y":2,"scale":1,"xform":null})",
         R"({"w":2,"h":2,"png":"iVBORw==","x":0.0,"y":2.0,"scale":1.0})"},
        {"scan_image", R"({"w":2,"h":2,"png":"","x":0,"y":2,"scale":1,"xform":[2,0,0,2,0,0]})",
         R"({"w":2,"h":2,"png":"","x":0.0,"y":2.0,"scale":1.0,"xform":[2.0,0.0,0.0,2.0,0.0,0.0]})"},
        {"scan_image", R"({"w":2,"h":2,"x":0,"y":2})", "error: missing field `png` at line 1 column 25"},
        {"scan_image", R"({"w":-1,"h":2,"png":"","x":0,"y":2,"scale":1})", "error: invalid value: integer `-1`, expected u32 at line 1 column 7"},
        {"scan_image", R"({"w":2,"h":2,"png":"iVBO Rw==","x":0,"y":2,"scale":1})", "error: invalid Base64 text: byte 32 at offset 4 is not a Base64 character at line 1 column 30"},
        {"scan_image", R"({"w":2,"h":2,"png":"iVBORw","x":0,"y":2,"scale":1})", "error: invalid Base64 text: its \"=\" padding is missing or misplaced at line 1 column 27"},
        {"scan_image", "[2,2,\"\",0,2]", "error: invalid length 5, expected struct ScanImage with 7 elements at line 1 column 12"},
        {"scan_glyph", R"(["a", {}])", "error: invalid length 2, expected struct ScanGlyph with 3 elements at line 1 column 9"},
        {"scan_glyph", R"(["a", {}, null])",
         R"({"name":"a","layer":{"width":0.0,"contours":[],"components":[],"anchors":[],"guides":[]},"image":null})"},
        {"scan_glyph", R"({"layer":{}})", "error: missing field `name` at line 1 column 12"},
    });
}

// Font information, axes, masters, instances, rules, module grids and fixes. A repeated field of a
// record is an error, but a repeated key inside a map is not: there the later value replaces the
// earlier one whole. So id given twice is refused, wght given twice in a location ends as 700, and
// a second "A" in the kerning leaves only {"T":-90.0}, with V and W gone and not merged. Maps come
// back sorted by byte value, which puts A before a and b.
TEST(ProjectRecords, FontLevelRecords) {
    // Type is checked before range. A cols of 18446744073709551615 is the largest 64-bit unsigned
    // number, so it reads and is then brought down to 64, while -1 and 2.5 are refused as not
    // being a usize at all. The lower ends hold too: cols of 0 and rows of 0 become 1. Line
    // metrics keep unset apart from zero: ten array values set the first ten fields, and the
    // others are not written. Open ends of a rule condition are written as null, whether the key
    // was null or absent.
    check({
        {"info", "{}",
         R"({"family":"Sans titre","designer":"","designer_url":"","manufacturer":"","manufacturer_url":"","copyright":"","license":"","license_url":"","description":"","vendor_id":"NONE","version_major":1,"version_minor":0,"upm":1000})"},
        {"info", R"({"upm":1000.5})", "error: invalid type: floating point `1000.5`, expected u16 at line 1 column 13"},
        {"info", R"({"upm":-1})", "error: invalid value: integer `-1`, expected u16 at line 1 column 9"},
        {"info", R"({"upm":65536})", "error: invalid value: integer `65536`, expected u16 at line 1 column 12"},
        {"axis", R"({"tag":"wght","name":"Weight","min":100,"default":400})",
         "error: missing field `max` at line 1 column 54"},
        {"axis", R"({"tag":"wght","min":100,"default":400})", "error: missing field `name` at line 1 column 38"},
        {"axis", R"({"tag":"wght","name":"W","min":1,"default":1,"max":2,"map":[]})",
         R"({"tag":"wght","name":"W","min":1.0,"default":1.0,"max":2.0})"},
        {"axis", R"({"tag":"wght","name":"W","min":1,"default":1,"max":2,"map":[[1,2]]})",
         R"({"tag":"wght","name":"W","min":1.0,"default":1.0,"max":2.0,"map":[[1.0,2.0]]})"},
        {"axis", R"({"tag":"wght","name":"W","min":1,"default":1,"max":2,"map":[[1,2,3]]})",
         "error: trailing characters at line 1 column 66"},
        {"axis", R"(["wght","W",1,1])", "error: invalid length 4, expected struct Axis with 7 elements at line 1 column 16"},
        // An older file's records, without the label, the instance's own values or the newer
        // metrics, read as they were.
        {"axis", R"(["wght","W",1,1,2,[]])", R"({"tag":"wght","name":"W","min":1.0,"default":1.0,"max":2.0})"},
        {"axis", R"({"tag":"wght","name":"weight","min":1,"default":1,"max":2,"label":"Weight"})",
         R"({"tag":"wght","name":"weight","min":1.0,"default":1.0,"max":2.0,"label":"Weight"})"},
        {"instance", R"(["R",{"wght":400},"","",false,false])", R"({"name":"R","location":{"wght":400.0}})"},
        {"instance", R"({"name":"R","panose":[2,11,5,9,3,5,2,4,2,4],"fixed_pitch":true})",
         R"({"name":"R","location":{},"panose":[2,11,5,9,3,5,2,4,2,4],"fixed_pitch":true})"},
        {"instance", R"({"name":"R","replaced_features":[["dist","pos a b -10;"]]})",
         R"({"name":"R","location":{},"replaced_features":[["dist","pos a b -10;"]]})"},
        {"master", R"({"line_metrics":[1,2,3,4,5,6,7,8,9,10]})",
         R"({"id":"m01","name":"Regular","location":{},"ascender":800.0,"descender":-200.0,"x_height":500.0,"cap_height":700.0,"italic_angle":0.0,"line_gap":0.0,"kerning":{},"guides":[],"line_metrics":{"hhea_ascender":1.0,"hhea_descender":2.0,"hhea_line_gap":3.0,"typo_ascender":4.0,"typo_descender":5.0,"typo_line_gap":6.0,"win_ascent":7.0,"win_descent":8.0,"underline_position":9.0,"underline_thickness":10.0}})"},
        // The caret comes last: an array of every line metric reads it into its own fields.
        {"master", R"({"line_metrics":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,1000,212,-120]})",
         R"({"id":"m01","name":"Regular","location":{},"ascender":800.0,"descender":-200.0,"x_height":500.0,"cap_height":700.0,"italic_angle":0.0,"line_gap":0.0,"kerning":{},"guides":[],"line_metrics":{"hhea_ascender":1.0,"hhea_descender":2.0,"hhea_line_gap":3.0,"typo_ascender":4.0,"typo_descender":5.0,"typo_line_gap":6.0,"win_ascent":7.0,"win_descent":8.0,"underline_position":9.0,"underline_thickness":10.0,"strikeout_size":11.0,"strikeout_position":12.0,"subscript_x_size":13.0,"subscript_y_size":14.0,"subscript_x_offset":15.0,"subscript_y_offset":16.0,"superscript_x_size":17.0,"superscript_y_size":18.0,"superscript_x_offset":19.0,"superscript_y_offset":20.0,"caret_slope_rise":1000.0,"caret_slope_run":212.0,"caret_offset":-120.0}})"},
        {"master", R"({"line_metrics":{"caret_offset":-120}})",
         R"({"id":"m01","name":"Regular","location":{},"ascender":800.0,"descender":-200.0,"x_height":500.0,"cap_height":700.0,"italic_angle":0.0,"line_gap":0.0,"kerning":{},"guides":[],"line_metrics":{"caret_offset":-120.0}})"},
        {"instance", "{}", R"({"name":"","location":{}})"},
        {"instance", R"({"location":{"wght":400,"wdth":100,"wght":700}})",
         R"({"name":"","location":{"wdth":100.0,"wght":700.0}})"},
        {"rule", "{}", R"({"name":"","axis":"","min":0.0,"max":0.0,"subs":[]})"},
        {"rule", R"({"subs":[["a"]]})", "error: invalid length 1, expected a tuple of size 2 at line 1 column 14"},
        // Several sets of conditions, open ends and another feature are kept; older readers skip them.
        {"rule",
         R"({"name":"r","axis":"wght","min":600,"max":900,"subs":[["a","a.alt"]],"sets":[[{"axis":"wght","min":600,"max":900}],[{"axis":"wdth","max":60},{"axis":"wght","min":null}]],"feature":"rclt"})",
         R"({"name":"r","axis":"wght","min":600.0,"max":900.0,"subs":[["a","a.alt"]],"sets":[[{"axis":"wght","min":600.0,"max":900.0}],[{"axis":"wdth","min":null,"max":60.0},{"axis":"wght","min":null,"max":null}]],"feature":"rclt"})"},
        {"rule", R"(["r","wght",1,2,[],[[{"axis":"wdth"}]]])",
         R"({"name":"r","axis":"wght","min":1.0,"max":2.0,"subs":[],"sets":[[{"axis":"wdth","min":null,"max":null}]]})"},
        {"rule", R"({"sets":[[{"min":1}]]})", "error: missing field `axis` at line 1 column 19"},
        {"master", "{}",
         R"({"id":"m01","name":"Regular","location":{},"ascender":800.0,"descender":-200.0,"x_height":500.0,"cap_height":700.0,"italic_angle":0.0,"line_gap":0.0,"kerning":{},"guides":[]})"},
        {"master", R"(["m02","Bold"])",
         R"({"id":"m02","name":"Bold","location":{},"ascender":800.0,"descender":-200.0,"x_height":500.0,"cap_height":700.0,"italic_angle":0.0,"line_gap":0.0,"kerning":{},"guides":[]})"},
        {"master", R"({"location":{"wght":null}})", "error: invalid type: null, expected f64 at line 1 column 24"},
        {"master", R"({"kerning":{"A":{"V":-80,"W":-60},"A":{"T":-90}},"ascender":750,"color":"#fff"})",
         R"({"id":"m01","name":"Regular","location":{},"ascender":750.0,"descender":-200.0,"x_height":500.0,"cap_height":700.0,"italic_angle":0.0,"line_gap":0.0,"kerning":{"A":{"T":-90.0}},"guides":[]})"},
        {"master", R"({"kerning":{"b":{"y":1,"x":2},"a":{"z":3},"A":{"V":-80,"V":-70}}})",
         R"({"id":"m01","name":"Regular","location":{},"ascender":800.0,"descender":-200.0,"x_height":500.0,"cap_height":700.0,"italic_angle":0.0,"line_gap":0.0,"kerning":{"A":{"V":-70.0},"a":{"z":3.0},"b":{"x":2.0,"y":1.0}},"guides":[]})"},
        {"master", R"({"kerning":{"A":5}})", "error: invalid type: integer `5`, expected a map at line 1 column 17"},
        {"master", R"({"kerning":[]})", "error: invalid type: sequence, expected a map at line 1 column 12"},
        {"master", R"({"kerning":null})", "error: invalid type: null, expected a map at line 1 column 15"},
        {"master", R"({"id":"a","id":"b"})", "error: duplicate field `id` at line 1 column 15"},
        {"master", "[1,2,3,4,5,6,7,8,9,10,11,12]", "error: invalid type: integer `1`, expected a string at line 1 column 2"},
        {"module_grid", "{}",
         R"({"cols":5,"rows":8,"below":2,"cell":0.0,"bridge":1.0,"diagonals":true,"fillet":0.0,"style":{"shape":[2.0,2.0,2.0,2.0],"size":[1.0,1.0,1.0,1.0]},"per_master":{}})"},
        {"module_grid", "[6, 10]",
         R"({"cols":6,"rows":10,"below":2,"cell":0.0,"bridge":1.0,"diagonals":true,"fillet":0.0,"style":{"shape":[2.0,2.0,2.0,2.0],"size":[1.0,1.0,1.0,1.0]},"per_master":{}})"},
        {"module_grid", R"({"style":{"shape":[1,1,1,1]}})", "error: missing field `size` at line 1 column 28"},
        {"module_grid", R"({"style":{"shape":[1,2,3],"size":[1,1,1,1]}})",
         "error: invalid length 3, expected an array of length 4 at line 1 column 25"},
        // Dimensions out of bounds (a hand-edited file, an old one) come back within them.
        {"module_grid", R"({"cols":0,"rows":1000,"below":99})",
         R"({"cols":1,"rows":64,"below":32,"cell":0.0,"bridge":1.0,"diagonals":true,"fillet":0.0,"style":{"shape":[2.0,2.0,2.0,2.0],"size":[1.0,1.0,1.0,1.0]},"per_master":{}})"},
        {"module_grid", R"({"cols":18446744073709551615,"rows":0,"below":18446744073709551615})",
         R"({"cols":64,"rows":1,"below":32,"cell":0.0,"bridge":1.0,"diagonals":true,"fillet":0.0,"style":{"shape":[2.0,2.0,2.0,2.0],"size":[1.0,1.0,1.0,1.0]},"per_master":{}})"},
        {"module_grid", R"({"cols":-1})", "error: invalid value: integer `-1`, expected usize at line 1 column 10"},
        {"module_grid", R"({"cols":2.5})", "error: invalid type: floating point `2.5`, expected usize at line 1 column 11"},
        {"module_grid", R"({"per_master":{"m10":{"shape":[1,1,1,1],"size":[1,1,1,1]},"m02":[[3,3,3,3],[1,1,1,1]],"m10":[[4,4,4,4],[1,1,1,1]]}})",
         R"({"cols":5,"rows":8,"below":2,"cell":0.0,"bridge":1.0,"diagonals":true,"fillet":0.0,"style":{"shape":[2.0,2.0,2.0,2.0],"size":[1.0,1.0,1.0,1.0]},"per_master":{"m02":{"shape":[3.0,3.0,3.0,3.0],"size":[1.0,1.0,1.0,1.0]},"m10":{"shape":[4.0,4.0,4.0,4.0],"size":[1.0,1.0,1.0,1.0]}}})"},
        {"fix", R"({"first":"f","second":"i","kind":"Ligature","note":1})", R"({"first":"f","second":"i","kind":"Ligature"})"},
        {"fix", R"({"first":"f","second":"i","kind":"Swash"})",
         "error: unknown variant `Swash`, expected `Ligature` or `Alternate` at line 1 column 40"},
        {"fix", R"(["f","i"])", "error: invalid length 2, expected struct Fix with 3 elements at line 1 column 9"},
    });
}

// Posters, boards and board items. An item is an object with a single key that names its variant,
// so a bare string is refused, and a second key fails at the comma before it, column 33 for Guide
// followed by Text. Variant names are case-sensitive: glyphcopy is unknown. Most content has
// defaults, but a Drawing needs its name and layer, and name is reported first when both are
// absent.
TEST(ProjectRecords, PostersAndBoards) {
    // Absent and null are different for the fill of a Shape: {} gives the default [17,17,17],
    // while {"fill":null} stays null, so a shape without a fill survives the round trip. Defaults
    // also differ between variants: an Image starts with locked true, a Staff or Text with locked
    // false. Colors are three numbers of u8 range, so a fourth is refused at its first digit and
    // 256 at its last. An empty images list is left out, whereas items is written even when empty.
    check({
        {"poster", "{}",
         R"({"name":"Affiche","width":210.0,"height":297.0,"margins":[15.0,15.0,15.0,15.0],"grid":{"columns":6,"gutter":5.0,"rows":0,"row_gutter":5.0,"baseline":14.0,"show":true},"background":[255,255,255],"items":[]})"},
        {"poster", R"({"items":[{"Text":{}},{"Shape":{"fill":null}},{"Shape":{}}],"images":[]})",
         R"({"name":"Affiche","width":210.0,"height":297.0,"margins":[15.0,15.0,15.0,15.0],"grid":{"columns":6,"gutter":5.0,"rows":0,"row_gutter":5.0,"baseline":14.0,"show":true},"background":[255,255,255],"items":[{"Text":{"x":0.0,"y":0.0,"w":80.0,"h":40.0,"text":"","master":"","vars":[],"size":12.0,"leading":0.0,"tracking":0.0,"align":"Left","features":[],"color":[17,17,17],"face":"Font"}},{"Shape":{"kind":"Rect","x":0.0,"y":0.0,"w":40.0,"h":40.0,"fill":null,"stroke":null,"stroke_width":0.3,"path":[]}},{"Shape":{"kind":"Rect","x":0.0,"y":0.0,"w":40.0,"h":40.0,"fill":[17,17,17],"stroke":null,"stroke_width":0.3,"path":[]}}]})"},
        {"poster", R"({"items":["Text"]})", "error: invalid type: unit variant, expected newtype variant at line 1 column 16"},
        {"poster", R"({"items":[{"Picture":{}}]})", "error: unknown variant `Picture`, expected `Text` or `Shape` at line 1 column 20"},
        {"poster", R"({"background":[255,255,255,255]})", "error: trailing characters at line 1 column 28"},
        {"poster", R"({"items":[{"Text":{"color":[256,0,0]}}]})",
         "error: invalid value: integer `256`, expected u8 at line 1 column 31"},
        {"poster", R"({"items":[{"Text":{"x":1,"x":2}}]})", "error: duplicate field `x` at line 1 column 29"},
        {"poster", R"({"items":[{"Text":{"vars":[["wght",400.5],["wdth",0.1]]}}]})",
         R"({"name":"Affiche","width":210.0,"height":297.0,"margins":[15.0,15.0,15.0,15.0],"grid":{"columns":6,"gutter":5.0,"rows":0,"row_gutter":5.0,"baseline":14.0,"show":true},"background":[255,255,255],"items":[{"Text":{"x":0.0,"y":0.0,"w":80.0,"h":40.0,"text":"","master":"","vars":[["wght",400.5],["wdth",0.1]],"size":12.0,"leading":0.0,"tracking":0.0,"align":"Left","features":[],"color":[17,17,17],"face":"Font"}}]})"},
        {"board", "{}", R"({"name":"Planche","items":[]})"},
        {"board", R"(["Mine"])", R"({"name":"Mine","items":[]})"},
        {"board", R"({"canvas":{"components":[{"base":"a","xform":[1,0,0,1,0,0]}]}})",
         R"({"name":"Planche","items":[],"canvas":{"width":0.0,"contours":[],"components":[{"base":"a","xform":[1.0,0.0,0.0,1.0,0.0,0.0]}],"anchors":[],"guides":[]}})"},
        {"board", R"({"name":"a","name":"b"})", "error: duplicate field `name` at line 1 column 19"},
        {"board_item", R"({"Image":{}})",
         R"({"Image":{"image":{"w":1,"h":1,"png":"","x":0.0,"y":0.0,"scale":1.0},"opacity":1.0,"locked":true}})"},
        {"board_item", R"({"Staff":{"x":10}})",
         R"({"Staff":{"x":10.0,"y":0.0,"width":1000.0,"master":"","ascender":800.0,"cap_height":700.0,"x_height":500.0,"descender":-200.0,"locked":false}})"},
        {"board_item", R"({"Drawing":{"name":"a"}})", "error: missing field `layer` at line 1 column 23"},
        {"board_item", R"({"Drawing":{}})", "error: missing field `name` at line 1 column 13"},
        {"board_item", R"({"Drawing":["a"]})",
         "error: invalid length 1, expected struct variant BoardItem::Drawing with 3 elements at line 1 column 16"},
        {"board_item", R"("Drawing")", "error: invalid type: unit variant, expected struct variant at line 1 column 9"},
        {"board_item", R"("GlyphCopy")", "error: invalid type: unit variant, expected newtype variant at line 1 column 11"},
        {"board_item", R"({"glyphcopy":{}})",
         "error: unknown variant `glyphcopy`, expected one of `Drawing`, `Text`, `Image`, `Staff`, `Guide`, `GlyphCopy` at line 1 column 12"},
        {"board_item", R"({"Text":{"text":"a","text":"b"}})", "error: duplicate field `text` at line 1 column 27"},
        {"board_item", R"({"Guide":{"x":1,"y":2,"angle":0},"Text":{}})", "error: expected value at line 1 column 33"},
        {"board_item", "[1]", "error: expected value at line 1 column 1"},
        {"board_item", R"({"Image":{"image":null}})", "error: invalid type: null, expected struct ScanImage at line 1 column 22"},
        {"board_item", R"({"Text":{"text":"Hamburgefonstiv","master":"m01","size":200,"x":1,"y":2}})",
         R"({"Text":{"text":"Hamburgefonstiv","master":"m01","size":200.0,"x":1.0,"y":2.0,"locked":false}})"},
    });
}

// A file may claim any number; the sizes, counts and places of these records are kept within
// what the editor lets a designer set (pages of 20 to 2000 mm, 1 to 24 columns, brush and
// liquid settings within their panels' ranges) and places within generous bounds (10 m of
// page, 10^6 font units), so that no view lays out a page of 1e308 mm or a grid of 10^19
// cells. A module grid is then kept within the bounds of its own reader (64 columns).
TEST(ProjectRecords, HostileNumbersAreKeptWithinTheirRanges) {
    // 1e308 is still a finite double, so it passes as a number and only the limits bring it down;
    // a text beyond the range of a double would test something else. Limits belong to the field,
    // not to the type: a Text h of -3 becomes 0, while a Shape w of -1e308 becomes -10000, since a
    // shape may extend backwards. Zero isn't the floor everywhere: gamma of 0 becomes 0.05 and
    // step of 0 becomes 2. Values inside the range pass unchanged beside clamped ones, as in shape
    // [0,1e308,2,5] becoming [1,12,2,5].
    check({
        {"poster",
         R"({"width":1e308,"height":-5,"margins":[1e308,-1,0,300],"grid":{"columns":18446744073709551615,"gutter":-1,"rows":1000000,"row_gutter":1e300,"baseline":1e308}})",
         R"({"name":"Affiche","width":2000.0,"height":20.0,"margins":[200.0,0.0,0.0,200.0],"grid":{"columns":24,"gutter":0.0,"rows":24,"row_gutter":30.0,"baseline":72.0,"show":true},"background":[255,255,255],"items":[]})"},
        {"poster",
         R"({"items":[{"Text":{"x":1e308,"y":-1e308,"w":1e308,"h":-3,"size":1e308,"leading":-1,"tracking":1e9}},{"Shape":{"kind":"Path","x":-1e308,"y":3,"w":-1e308,"h":1e308,"stroke_width":1e308,"path":[{"nodes":[{"x":1e308,"y":-1e308,"kind":"Line"},{"x":5,"y":6,"kind":"Line"}],"closed":true}]}}],"images":[{"x":1e308,"w":-1,"h":1e308,"opacity":1e308}]})",
         R"({"name":"Affiche","width":210.0,"height":297.0,"margins":[15.0,15.0,15.0,15.0],"grid":{"columns":6,"gutter":5.0,"rows":0,"row_gutter":5.0,"baseline":14.0,"show":true},"background":[255,255,255],"items":[{"Text":{"x":10000.0,"y":-10000.0,"w":2000.0,"h":0.0,"text":"","master":"","vars":[],"size":600.0,"leading":0.0,"tracking":500.0,"align":"Left","features":[],"color":[17,17,17],"face":"Font"}},{"Shape":{"kind":"Path","x":-10000.0,"y":3.0,"w":-10000.0,"h":10000.0,"fill":[17,17,17],"stroke":null,"stroke_width":20.0,"path":[{"nodes":[{"x":10000.0,"y":-10000.0,"kind":"Line"},{"x":5.0,"y":6.0,"kind":"Line"}],"closed":true}]}}],"images":[{"x":10000.0,"y":0.0,"w":0.0,"h":2000.0,"png":"","opacity":1.0}]})"},
        {"board_item", R"({"Text":{"size":1e308,"x":-1e308,"y":1e308}})", R"({"Text":{"text":"","master":"","size":100000.0,"x":-1000000.0,"y":1000000.0,"locked":false}})"},
        {"board_item", R"({"Staff":{"x":1e308,"width":-1e308,"ascender":1e308,"descender":-1e308}})", R"({"Staff":{"x":1000000.0,"y":0.0,"width":0.0,"master":"","ascender":1000000.0,"cap_height":700.0,"x_height":500.0,"descender":-1000000.0,"locked":false}})"},
        {"board_item", R"({"GlyphCopy":{"x":1e308,"y":-1e308,"scale":1e308}})", R"({"GlyphCopy":{"glyph":"","master":"","x":1000000.0,"y":-1000000.0,"scale":1000.0,"locked":false}})"},
        {"board_item", R"({"Image":{"image":{"w":4294967295,"h":4294967295,"png":"","x":1e308,"y":-1e308,"scale":1e308},"opacity":-2}})", R"({"Image":{"image":{"w":65535,"h":65535,"png":"","x":1000000.0,"y":-1000000.0,"scale":1000.0},"opacity":0.0,"locked":true}})"},
        {"brush", R"({"min":-1e308,"max":1e308,"gamma":0,"taper":1e308,"angle":1e308,"edge":0,"smoothing":9,"melt":-9})", R"({"name":"Pinceau","nib":"Round","min":1.0,"max":600.0,"gamma":0.05,"taper":400.0,"angle":90.0,"edge":0.0,"smoothing":1.0,"melt":0.0})"},
        {"liquid_style", R"({"mass":1e308,"melt":-1,"tension":-1e308,"wobble":9,"smooth":-9,"step":0,"radius":1e308,"pressure_min":0,"pressure_curve":1e308,"spacing":0})", R"({"mass":3.0,"melt":0.0,"tension":-1.0,"wobble":1.0,"smooth":0.0,"mirror":false,"step":2.0,"radius":400.0,"pressure_min":0.02,"pressure_curve":3.0,"spacing":0.1})"},
        {"liquid_stroke", R"({"nodes":[[1e308,-1e308,1e308],[1,2,-3]]})", R"({"nodes":[{"x":1000000.0,"y":-1000000.0,"r":100000.0},{"x":1.0,"y":2.0,"r":0.0}]})"},
        {"seam", R"({"id":1,"kind":"bridge","continuity":"angle","tension":1e308,"ease":-1e308,"live":true})", R"({"id":1,"kind":"bridge","continuity":"angle","tension":100.0,"ease":-100.0,"live":true})"},
        {"module_grid", R"({"cols":18446744073709551615,"rows":0,"below":1000000,"cell":1e308,"bridge":1e308,"fillet":-1,"style":{"shape":[0,1e308,2,5],"size":[-1,1e308,1,0.5]}})", R"({"cols":64,"rows":1,"below":32,"cell":100000.0,"bridge":1.0,"diagonals":true,"fillet":0.0,"style":{"shape":[1.0,12.0,2.0,5.0],"size":[0.0,4.0,1.0,0.5]},"per_master":{}})"},
    });
}

// The record that holds the others. Rows check whole outputs and refusals first; the checks after
// the table then look for single parts of larger outputs. The expected texts are built before the
// table because several rows share them, and because the table takes only pointers to them.
TEST(ProjectRecords, FontRecord) {
    // The full written form of a font read from {}. It includes one master, m01, and the default
    // info, so a change to a default of either changes this text as well as the rows for those
    // records. Rows whose input adds nothing to a default font expect this same text, which is how
    // they show that a key was dropped on writing.
    const char* empty_font =
        R"({"format":"quillery/1","info":{"family":"Sans titre","designer":"","designer_url":"","manufacturer":"","manufacturer_url":"","copyright":"","license":"","license_url":"","description":"","vendor_id":"NONE","version_major":1,"version_minor":0,"upm":1000},"axes":[],"masters":[{"id":"m01","name":"Regular","location":{},"ascender":800.0,"descender":-200.0,"x_height":500.0,"cap_height":700.0,"italic_angle":0.0,"line_gap":0.0,"kerning":{},"guides":[]}],"instances":[],"glyphs":[],"groups":{},"features":"","rules":[],"fixes":[],"scans":[],"auto_features":false})";
    // Puts the key in front of the last character, the closing brace. With a text such as {"a":1}
    // of 7 characters, inserting at 6 gives {"a":1,"b":true}. It works because the key is written
    // last, after auto_features, and needs its own leading comma. The insert returns a reference
    // into a temporary string, so the result must be copied into a named object, as here; binding
    // it to a reference would leave it dangling.
    const std::string from_anchors =
        std::string(empty_font).insert(std::string_view(empty_font).size() - 1, R"(,"classes_from_anchors":true)");
    // Built on a fresh copy of the default text, so it does not also carry the key added for the
    // other expected text. It must be a named local for a second reason: its row stores c_str(),
    // and that pointer has to stay good until check returns.
    const std::string with_folder =
        std::string(empty_font).insert(std::string_view(empty_font).size() - 1, R"(,"include_folder":"/fonts/src")");
    // Null is accepted for cross, modules, liquid and spacing, where it means absent, but refused
    // for groups, axes and liquid_masters, which must be a map or a sequence. A cross needs both a
    // and b, each a font in its own right: a null a is refused as not being a struct Font. A lone
    // board that has a name but no content is not written. The array form has twenty-four
    // positions, so the twenty-fifth value, the 1 at column 104, is trailing.
    check({
        {"font", "{}", empty_font},
        {"font", R"({"cross":null,"modules":null,"liquid":null,"spacing":null,"comment":{"a":[1,2]},"boards":[{"name":"Planche 1"}]})",
         empty_font},
        {"font", R"({"liquid_masters":null})", "error: invalid type: null, expected a map at line 1 column 22"},
        {"font", R"({"groups":null})", "error: invalid type: null, expected a map at line 1 column 14"},
        {"font", R"({"axes":null})", "error: invalid type: null, expected a sequence at line 1 column 12"},
        {"font", R"({"glyphs":[],"glyphs":[]})", "error: duplicate field `glyphs` at line 1 column 22"},
        {"font", R"({"palettes":[[[255,0,0]]]})", "error: invalid length 3, expected an array of length 4 at line 1 column 23"},
        {"font", R"({"palettes":[[[255,0,0,255,0]]]})", "error: trailing characters at line 1 column 28"},
        {"font", R"({"palettes":[[[256,0,0,255]]]})", "error: invalid value: integer `256`, expected u8 at line 1 column 18"},
        {"font", R"({"cross":{"a":{}}})", "error: missing field `b` at line 1 column 17"},
        {"font", R"({"cross":{"a":null,"b":{}}})", "error: invalid type: null, expected struct Font at line 1 column 18"},
        {"font", R"({"cross":[{}]})", "error: invalid length 1, expected struct CrossSource with 2 elements at line 1 column 13"},
        {"font", "[" "\"quillery/2.5\",{},[],[],[],[],{},\"\",[],[],[],false,null,null,null,null,null,{},[],[],[],false,null,\"\",1]",
         "error: trailing characters at line 1 column 104"},
        // The folder the feature code's includes are read from is kept when there is one.
        {"font", R"({"include_folder":"/fonts/src"})", with_folder.c_str()},
        {"font", R"({"feature_writers":[{"mode":"append"}]})", "error: missing field `class` at line 1 column 37"},
        // Classes made from the anchors are said; files without the key class by the categories.
        {"font", R"({"classes_from_anchors":true})", from_anchors.c_str()},
        {"font", R"({"classes_from_anchors":false})", empty_font},
    });
    // The tag is kept as read; groups come back sorted by name, the later of twice wins.
    auto text = round_trip<FontC, model::Font>(
        R"({"format":"quillery/2.5","groups":{"a":["x"],"B":["y"],"a":["z","w"]},"palettes":[[[255,0,0,255],[0,0,0,128]]]})");
    // Only the part of interest is searched for, because the rest of the output is the default
    // text already covered above. The tag differs on purpose from the quillery/1 that {} produces:
    // a writer that put its own tag in place of the one it read would fail here. The whole output
    // is streamed, since a failed find by itself shows nothing of what was written.
    EXPECT_NE(text.find(R"("format":"quillery/2.5")"), std::string::npos) << text;
    // One search settles both the order and the repeat. B is byte 66 and a is byte 97, so B comes
    // first although it was read second. The second a replaces the first outright: x is gone, and
    // z and w keep the order they had, so the members of a group are not sorted.
    EXPECT_NE(text.find(R"("groups":{"B":["y"],"a":["z","w"]})"), std::string::npos) << text;
    // The nesting is a list of palettes, each a list of colors, each four numbers. Unlike the
    // groups, the colors keep the order they were read in, and they are written as integers
    // without the .0 that coordinates get.
    EXPECT_NE(text.find(R"("palettes":[[[255,0,0,255],[0,0,0,128]]])"), std::string::npos) << text;
    // A board with a default name but content is kept, and so is every board beside it.
    text = round_trip<FontC, model::Font>(R"({"boards":[{"name":"Board"},{"items":[{"Guide":[1,2,3]}]}]})");
    // This contrasts with the lone board named Planche 1 in the table, which is not written at
    // all. Here the second board has an item, and the first, which has only a name, is kept with
    // it, so the position of each board in the list is unchanged. The second board has no name key
    // and takes the default, Planche. Its guide is read from the short array [1,2,3], and locked
    // is left out on writing because it was not set.
    EXPECT_NE(text.find(R"("boards":[{"name":"Board","items":[]},{"name":"Planche","items":[{"Guide":{"x":1.0,"y":2.0,"angle":3.0}}]}])"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace quillery
