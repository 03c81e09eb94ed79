// Script functions that run the outline tools of the library: the curvature tools on a
// layer, the constructed shapes, brush ink and its measurements, and SVG import.
#include <cmath>

#include "core/brush/brush.h"
#include "core/curvature/curvature.h"
#include "core/ink/ink.h"
#include "core/lang/lang.h"
#include "core/lua/internal.h"
#include "core/model/glyph.h"
#include "core/svg/svg.h"

namespace quillery::lua {

// The outline that the ink functions measure. An unknown glyph or master is an error, the glyph
// being reported first; a known pair without a layer is not, and yields an empty path.
Read<geom::BezPath> inked_layer(const model::Font& font, std::string_view glyph, std::string_view master, bool english) {
    const auto g = find_glyph(font, glyph, english);
    if (!g) return std::unexpected(g.error());
    if (auto m = find_master(font, master, english); !m) return std::unexpected(m.error());
    const auto& layers = font.glyphs[*g].layers;
    const auto it = layers.find(master);
    if (it == layers.end()) return geom::BezPath{};
    // A layer with brush ink is drawn as its ink; components are placed below it by their
    // transforms.
    if (it->second.ink) return font.layer_path(brush::inked(it->second), master);
    return font.layer_path(it->second, master);
}

namespace detail {

namespace {

using lang::tr;

// The table to fill must be on top of the stack. The point lands above it, hence the index -2, and
// storing it brings the table back to the top.
void set_point(lua_State* L, const char* key, geom::Point p) {
    point_table(L, p.x, p.y);
    lua_setfield(L, -2, key);
}

// std::atan2 answers in radians, while the corner directions are given to scripts in degrees.
constexpr double RAD_TO_DEG = 180.0 / 3.14159265358979323846;

// The layer under `key` for changing, after the shared lookups; none when the glyph has none.
model::Layer* lookup_layer(model::Font& font, std::string_view name, std::string_view key, bool english) {
    // The glyph is looked up before the master, so with both unknown the script hears about the
    // glyph.
    const std::size_t g = must(find_glyph(font, name, english));
    must(find_master(font, key, english));
    auto& layers = font.glyphs[g].layers;
    const auto it = layers.find(key);
    // The pointer leads into the font itself, so edits made through it change the run's working
    // copy. Null is a normal answer: nothing is created, and the callers report false, zero or an
    // empty list.
    return it == layers.end() ? nullptr : &it->second;
}

// One contour list as the shape functions return it.
int push_contours(lua_State* L, const std::vector<model::Contour>& contours) {
    // The 1 tells Lua how many values are returned, so a body can end by returning this call
    // directly.
    contours_table(L, contours);
    return 1;
}

// A shape, or its refusal worded in the run's language.
template <class T>
T shape(lua_State* L, std::expected<T, construct::Error> result) {
    // The refusal becomes a script failure, so a shape body can nest this call in its return
    // without testing the result.
    if (!result) throw failure(result.error().text(en(L)));
    return std::move(*result);
}

}  // namespace

// ---------------------------------------------------------------------------------
// Curve tools
// ---------------------------------------------------------------------------------

int curvature_jumps_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    const std::string master = arg_text(L, 2);
    const model::Layer* layer = lookup_layer(run_of(L).working_font, name, master, en(L));
    // A missing layer is treated like a layer without jumps: the script gets an empty table, not
    // nil, and can loop over it at once.
    const auto jumps = layer ? curvature::collect_jumps(layer->contours) : std::vector<curvature::CurvatureJump>{};
    lua_createtable(L, static_cast<int>(jumps.size()), 0);
    lua_Integer i = 0;
    for (const auto& j : jumps) {
        lua_createtable(L, 0, 7);
        // Lua counts from 1, so contour 0 and node 3 here are reported as contour 1 and node 4.
        set_integer(L, "contour", static_cast<lua_Integer>(j.contour) + 1);
        set_integer(L, "node", static_cast<lua_Integer>(j.node) + 1);
        set_number(L, "x", j.x);
        set_number(L, "y", j.y);
        set_number(L, "k_in", j.k_in);
        set_number(L, "k_out", j.k_out);
        lua_pushboolean(L, j.line);
        lua_setfield(L, -2, "line");
        // The finished row is on top and the list just below it. Storing pops the row, ready for
        // the next one, and raising i first makes the list start at 1.
        lua_rawseti(L, -2, ++i);
    }
    return 1;
}

int slide_node_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    const std::string master = arg_text(L, 2);
    const std::size_t contour = arg_position(L, 3);
    const std::size_t node = arg_position(L, 4);
    const double dist = arg_number(L, 5);
    // The distance is tested before the layer is looked up, so a bad number is reported even when
    // the glyph is unknown.
    must(check_finite("dist", dist, en(L)));
    Run& run = run_of(L);
    model::Layer* layer = lookup_layer(run.working_font, name, master, en(L));
    bool slid = false;
    // contour is used here as an index from zero. A contour past the end, like a missing layer,
    // makes the function return false instead of failing.
    if (layer && contour < layer->contours.size()) slid = curvature::slide_node(layer->contours[contour], node, dist);
    // The run is marked as changed just when the node really moved, so a refused slide leaves no
    // trace.
    if (slid) mark_changed(run);
    lua_pushboolean(L, slid ? 1 : 0);
    return 1;
}

int harmonize_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    const std::string master = arg_text(L, 2);
    // Both settings may be left out: the mode is then "nodes" and the fidelity 0. The French names
    // are accepted with or without their accents and ligature.
    const std::string mode = opt_text(L, 3).value_or("nodes");
    const double fidelity = opt_number(L, 4).value_or(0.0);
    bool handles = false;
    if (mode == "handles" || mode == "poignees" || mode == "poignées") handles = true;
    else if (mode != "nodes" && mode != "noeuds" && mode != "nœuds")
        throw failure(vfmt(en(L) ? "harmonize: unknown mode \u201c{}\u201d (nodes or handles)"
                                : "harmonize : mode « {} » inconnu (nodes ou handles)",
                           mode));
    // Written as a negated range so that NaN is refused too: every comparison with it is false.
    if (!(fidelity >= 0 && fidelity <= 1))
        throw failure(tr(en(L), "harmonize : la fidélité va de 0 à 1", "harmonize: fidelity ranges from 0 to 1"));
    Run& run = run_of(L);
    model::Layer* layer = lookup_layer(run.working_font, name, master, en(L));
    curvature::HarmonizeCount count;
    if (layer) count = curvature::harmonize(layer->contours, curvature::NodeSelection{}, handles, fidelity);
    // Held-back nodes count as a change just as harmonized ones do. The two numbers are returned
    // in that order, harmonized first.
    if (count.harmonized + count.held_back > 0) mark_changed(run);
    lua_pushinteger(L, static_cast<lua_Integer>(count.harmonized));
    lua_pushinteger(L, static_cast<lua_Integer>(count.held_back));
    return 2;
}

int balance_handles_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    const std::string master = arg_text(L, 2);
    Run& run = run_of(L);
    model::Layer* layer = lookup_layer(run.working_font, name, master, en(L));
    const std::size_t count = layer ? curvature::balance(*layer, curvature::NodeSelection{}) : 0;
    // A count of zero, whether from a missing layer or from nothing to balance, leaves the run
    // unmarked.
    if (count > 0) mark_changed(run);
    lua_pushinteger(L, static_cast<lua_Integer>(count));
    return 1;
}

int curve_to_line_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    const std::string master = arg_text(L, 2);
    Run& run = run_of(L);
    model::Layer* layer = lookup_layer(run.working_font, name, master, en(L));
    curvature::CurveToLineCount count;
    if (layer) count = curvature::curve_to_line(*layer, curvature::NodeSelection{});
    // Here the first count alone decides whether the run is marked, unlike in harmonize_body: what
    // is left as it was is reported to the script but is no change.
    if (count.smoothed > 0) mark_changed(run);
    lua_pushinteger(L, static_cast<lua_Integer>(count.smoothed));
    lua_pushinteger(L, static_cast<lua_Integer>(count.left));
    return 2;
}

// ---------------------------------------------------------------------------------
// Constructed shapes: they read their table, never the font
// ---------------------------------------------------------------------------------

namespace {

// These three helpers serve the shape functions, which take one table as their first argument,
// hence the fixed stack index 1. The function name goes along to be used in the message.
double required(lua_State* L, const char* key, std::string_view function) {
    return must(require_field(L, 1, key, function));
}

std::optional<double> optional(lua_State* L, const char* key) { return number_field(L, 1, key); }

// Puts the function and field names in front of the message, as in "shape_ring head", and returns
// the value, so it can stand inside an expression.
double checked(std::string_view function, const char* key, double value, bool english) {
    return must(finite_number(vfmt("{} {}", function, key), value, english));
}

}  // namespace

int shape_oval_body(lua_State* L) {
    arg_table(L, 1);
    // The list names every field this shape knows, including those read later by read_ellipse. A
    // new field has to be added here as well as where it is read.
    must(check_fields(L, 1, {"cx", "cy", "rx", "ry", "k"}, "shape_oval"));
    const Ellipse oval = must(read_ellipse(L, 1, "shape_oval"));
    // A single contour comes back, and the braces make it a list of one, so all shape functions
    // return the same form.
    return push_contours(L, {shape(L, construct::oval(oval))});
}

int shape_ring_body(lua_State* L) {
    constexpr std::string_view fn = "shape_ring";
    arg_table(L, 1);
    must(check_fields(L, 1, {"cx", "cy", "rx", "ry", "k", "flank", "head"}, fn));
    const double flank = required(L, "flank", fn);
    const auto head_given = optional(L, "head");
    const Ellipse oval = must(read_ellipse(L, 1, fn));
    // Without a head the flank serves for both, so flank = 80 alone builds the ring with 80 and
    // 80. The ellipse is read before this test, so its errors are reported first.
    const double head = head_given ? checked(fn, "head", *head_given, en(L)) : flank;
    // No braces here: the ring already comes as a list of contours.
    return push_contours(L, shape(L, construct::ring(oval, flank, head)));
}

int shape_ring_arc_body(lua_State* L) {
    constexpr std::string_view fn = "shape_ring_arc";
    arg_table(L, 1);
    must(check_fields(L, 1, {"cx", "cy", "rx", "ry", "k", "flank", "head", "a0", "a1", "b0", "b1"}, fn));
    const double flank = required(L, "flank", fn);
    const auto head_given = optional(L, "head");
    const double a0 = required(L, "a0", fn);
    const double a1 = required(L, "a1", fn);
    const auto b0_given = optional(L, "b0");
    const auto b1_given = optional(L, "b1");
    const Ellipse oval = must(read_ellipse(L, 1, fn));
    const double head = head_given ? checked(fn, "head", *head_given, en(L)) : flank;
    // Each inner bound falls back on its own outer one. With a0 = 0, a1 = 90 and b1 = 80, b0
    // becomes 0 and b1 stays 80.
    const double b0 = b0_given ? checked(fn, "b0", *b0_given, en(L)) : a0;
    const double b1 = b1_given ? checked(fn, "b1", *b1_given, en(L)) : a1;
    return push_contours(L, {shape(L, construct::ring_arc(oval, flank, head, a0, a1, b0, b1))});
}

int shape_band_body(lua_State* L) {
    constexpr std::string_view fn = "shape_band";
    arg_table(L, 1);
    must(check_fields(L, 1, {"ax", "ay", "bx", "by", "width", "wa", "wb", "cut_a", "cut_b"}, fn));
    const double ax = required(L, "ax", fn);
    const double ay = required(L, "ay", fn);
    const double bx = required(L, "bx", fn);
    const double by = required(L, "by", fn);
    const auto width = optional(L, "width");
    const auto wa_given = optional(L, "wa");
    // Past this test at least one of the two has a value, which the dereference of width below
    // depends on. Giving wb alone is refused.
    if (!width && !wa_given)
        throw failure(tr(en(L), "shape_band : donnez width, ou wa et wb", "shape_band: give width, or wa and wb"));
    const auto wb_given = optional(L, "wb");
    const double wa = wa_given ? *wa_given : *width;
    // A missing wb prefers width to wa: width = 60 with wa = 40 gives a band from 40 to 60, while
    // wa = 40 alone gives 40 at both ends.
    const double wb = wb_given ? *wb_given : width ? *width : wa;
    // The tests run on the resolved widths, so a bad width is reported under the name wa.
    checked(fn, "wa", wa, en(L));
    checked(fn, "wb", wb, en(L));
    // The cuts have no default at this level; an absent one is handed on as absent.
    const auto cut_a = optional(L, "cut_a");
    const auto cut_b = optional(L, "cut_b");
    return push_contours(L, {shape(L, construct::band({ax, ay}, {bx, by}, wa, wb, cut_a, cut_b))});
}

int shape_stroke_body(lua_State* L) {
    constexpr std::string_view fn = "shape_stroke";
    arg_table(L, 1);
    must(check_fields(L, 1, {"path", "width", "head", "k", "cut_start", "cut_end"}, fn));
    const double width = required(L, "width", fn);
    const auto head_given = optional(L, "head");
    const double k = optional(L, "k").value_or(0.5523);
    lua_getfield(L, 1, "path");
    // A missing path reads as nil, so the script is told "wrong type: nil given, table expected".
    if (!lua_istable(L, -1)) throw ScriptError::conversion(kind_name(L, -1), "Table");
    const int path = lua_gettop(L);
    std::vector<construct::Piece> pieces;
    // The list is read up to its first nil, so a gap ends it: with entries 1, 2 and 4, two pieces
    // are used. Raw access means that a metatable on the list is not consulted.
    for (lua_Integer i = 1;; ++i) {
        const int type = lua_rawgeti(L, path, i);
        if (type == LUA_TNIL) {
            lua_pop(L, 1);
            break;
        }
        if (type != LUA_TTABLE) throw ScriptError::conversion(kind_name(L, -1), "Table");
        // Kept as an absolute index, because reading the fields pushes values above the piece.
        const int t = lua_gettop(L);
        must(check_fields(L, t, {"x0", "y0", "x1", "y1", "cx", "cy", "rx", "ry", "a0", "a1"}, "shape_stroke path"));
        lua_getfield(L, t, "x0");
        // The presence of x0 alone decides the kind: without it the piece is an arc. A line that
        // lacks x0 is therefore read as an arc, and the message will name an arc field.
        const bool arc = lua_isnil(L, -1);
        lua_pop(L, 1);
        auto field = [&](const char* key) { return must(require_field(L, t, key, fn)); };
        if (arc) {
            construct::ArcPiece piece;
            piece.rx = field("rx");
            const auto ry = number_field(L, t, "ry");
            piece.cx = field("cx");
            piece.cy = field("cy");
            // An arc without ry is circular: rx = 50 alone gives ry = 50.
            piece.ry = must(finite_number("shape_stroke ry", ry.value_or(piece.rx), en(L)));
            piece.a0 = field("a0");
            piece.a1 = field("a1");
            pieces.emplace_back(piece);
        } else {
            construct::LinePiece piece;
            piece.x0 = field("x0");
            piece.y0 = field("y0");
            piece.x1 = field("x1");
            piece.y1 = field("y1");
            pieces.emplace_back(piece);
        }
        // Removes the piece's table, so the stack does not grow with the length of the path. The
        // pop after the loop removes the path itself.
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    const double head = head_given ? checked(fn, "head", *head_given, en(L)) : width;
    const auto cut_start = optional(L, "cut_start");
    const auto cut_end = optional(L, "cut_end");
    return push_contours(L, {shape(L, construct::stroke(pieces, width, head, k, cut_start, cut_end))});
}

int tangent_ovals_body(lua_State* L) {
    constexpr std::string_view fn = "tangent_ovals";
    arg_table(L, 1);
    must(check_fields(L, 1, {"cx1", "cy1", "rx1", "ry1", "s1", "cx2", "cy2", "rx2", "ry2", "s2"}, fn));
    const double rx1 = required(L, "rx1", fn);
    const double rx2 = required(L, "rx2", fn);
    // A missing vertical radius takes the horizontal one, so circles need just rx1 and rx2.
    const double ry1 = optional(L, "ry1").value_or(rx1);
    const double ry2 = optional(L, "ry2").value_or(rx2);
    // A NaN radius is refused here too: it is not positive.
    if (!(rx1 > 0 && rx2 > 0 && ry1 > 0 && ry2 > 0))
        throw failure(tr(en(L), "tangent_ovals : rayons positifs", "tangent_ovals: radii must be positive"));
    const double cx1 = required(L, "cx1", fn);
    const double cy1 = required(L, "cy1", fn);
    const double cx2 = required(L, "cx2", fn);
    const double cy2 = required(L, "cy2", fn);
    // Only the sign counts: -0.3 becomes -1, while zero, a positive number or an absent value
    // becomes 1.
    const double s1 = optional(L, "s1").value_or(1.0) < 0 ? -1.0 : 1.0;
    const double s2 = optional(L, "s2").value_or(1.0) < 0 ? -1.0 : 1.0;
    const auto t = construct::tangent(cx1, cy1, rx1, ry1, s1, cx2, cy2, rx2, ry2, s2);
    // No common tangent is an ordinary answer, given to the script as nil, whereas bad radii raise
    // an error.
    if (!t) {
        lua_pushnil(L);
        return 1;
    }
    lua_createtable(L, 0, 4);
    set_point(L, "p1", t->p1);
    set_point(L, "p2", t->p2);
    set_number(L, "a1", t->a1);
    set_number(L, "a2", t->a2);
    return 1;
}

// ---------------------------------------------------------------------------------
// Brush ink
// ---------------------------------------------------------------------------------

int set_ink_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    const std::string master = arg_text(L, 2);
    // An omitted or nil third argument leaves this empty, and storing it below removes the layer's
    // ink. The brush is read before the layer is looked up, so a faulty one is reported even if
    // the layer does not exist.
    std::optional<brush::Brush> brush;
    if (!lua_isnoneornil(L, 3)) {
        arg_table(L, 3);
        brush = must(read_brush(L, 3));
    }
    Run& run = run_of(L);
    model::Layer* layer = lookup_layer(run.working_font, name, master, en(L));
    // A glyph without that layer is left alone, on purpose: no layer is made for ink.
    if (!layer) return 0;
    layer->ink = std::move(brush);
    mark_changed(run);
    return 0;
}

int ink_cut_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    const std::string master = arg_text(L, 2);
    arg_table(L, 3);
    must(check_fields(L, 3, {"x", "y"}, "ink_cut"));
    const auto x = number_field(L, 3, "x");
    const auto y = number_field(L, 3, "y");
    // Equal presence means both coordinates or neither, and each case is refused, so exactly one
    // has a value from here on.
    if (x.has_value() == y.has_value())
        throw failure(tr(en(L), "ink_cut : donnez soit x, soit y", "ink_cut: give either x or y"));
    const double at = must(finite_number(x ? "ink_cut x" : "ink_cut y", x ? *x : *y, en(L)));
    const auto outline = must(inked_layer(run_of(L).working_font, name, master, en(L)));
    // The flag says which coordinate was given: true for x, false for y.
    const auto spans = ink::cut(outline, x.has_value(), at);
    lua_createtable(L, static_cast<int>(spans.size()), 0);
    lua_Integer i = 0;
    for (const auto& span : spans) {
        lua_createtable(L, 0, 3);
        set_number(L, "a", span.start);
        set_number(L, "b", span.end);
        // The width is derived from the two ends: a span from 100 to 180 gives 80.
        set_number(L, "width", span.end - span.start);
        lua_rawseti(L, -2, ++i);
    }
    return 1;
}

int ink_thickness_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    const std::string master = arg_text(L, 2);
    const double x = arg_number(L, 3);
    const double y = arg_number(L, 4);
    // Both coordinates are tested before the outline is built, so a bad number is reported ahead
    // of an unknown glyph.
    must(finite_number("ink_thickness x", x, en(L)));
    must(finite_number("ink_thickness y", y, en(L)));
    const auto outline = must(inked_layer(run_of(L).working_font, name, master, en(L)));
    const auto t = ink::thickness(outline, {x, y});
    // With nothing to measure at that point the script gets nil, not a table with empty fields.
    if (!t) {
        lua_pushnil(L);
        return 1;
    }
    lua_createtable(L, 0, 4);
    set_number(L, "value", t->value);
    set_number(L, "angle", t->angle);
    set_point(L, "a", t->a);
    set_point(L, "b", t->b);
    return 1;
}

int ink_corners_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    const std::string master = arg_text(L, 2);
    // The angle defaults to 32 when omitted, and the default passes through the same range test as
    // a given value.
    const double angle = must(check_range("ink_corners angle", opt_number(L, 3).value_or(32.0), 1, 179, en(L)));
    const auto outline = must(inked_layer(run_of(L).working_font, name, master, en(L)));
    const auto corners = ink::corners(outline, angle);
    lua_createtable(L, static_cast<int>(corners.size()), 0);
    lua_Integer i = 0;
    for (const auto& c : corners) {
        lua_createtable(L, 0, 6);
        // The contour is numbered from 1, as in curvature_jumps_body, so both functions name the
        // same contour alike.
        set_integer(L, "contour", static_cast<lua_Integer>(c.c) + 1);
        set_number(L, "x", c.pos.x);
        set_number(L, "y", c.pos.y);
        set_number(L, "angle", c.angle);
        // Directions are angles from the x axis, between -180 and 180 degrees: a vector (0, 1)
        // gives 90 and (0, -1) gives -90.
        set_number(L, "dir_in", std::atan2(c.dir_in.y, c.dir_in.x) * RAD_TO_DEG);
        set_number(L, "dir_out", std::atan2(c.dir_out.y, c.dir_out.x) * RAD_TO_DEG);
        lua_rawseti(L, -2, ++i);
    }
    return 1;
}

int ink_stroke_end_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    const std::string master = arg_text(L, 2);
    const double x = arg_number(L, 3);
    const double y = arg_number(L, 4);
    must(finite_number("ink_stroke_end x", x, en(L)));
    must(finite_number("ink_stroke_end y", y, en(L)));
    const auto outline = must(inked_layer(run_of(L).working_font, name, master, en(L)));
    const auto end = ink::stroke_end(outline, {x, y});
    // As with the thickness, finding no stroke end gives nil, which the script can test for before
    // it reads the fields.
    if (!end) {
        lua_pushnil(L);
        return 1;
    }
    lua_createtable(L, 0, 5);
    set_point(L, "a", end->a);
    set_point(L, "b", end->b);
    set_number(L, "width", end->width);
    set_number(L, "angle", end->angle);
    set_number(L, "skew", end->skew);
    return 1;
}

// ---------------------------------------------------------------------------------
// SVG import
// ---------------------------------------------------------------------------------

int import_svg_body(lua_State* L) {
    const std::string name = arg_text(L, 1);
    const std::string master = arg_text(L, 2);
    const std::string path = arg_text(L, 3);
    // The file first: a missing file is reported before an unknown glyph.
    auto drawing = svg::read_file(path);
    if (!drawing)
        throw failure(vfmt(en(L) ? "import_svg \"{}\": {}" : "import_svg « {} » : {}", path,
                           drawing.error().message(!en(L))));
    Run& run = run_of(L);
    model::Font& font = run.working_font;
    const std::size_t g = must(find_glyph(font, name, en(L)));
    must(find_master(font, master, en(L)));
    // Default metrics for a font that yields no master at all. The object is declared out here
    // because metrics may point to it until the drawing has been fitted.
    const model::Master fallback;
    const model::Master* metrics = font.master(master);
    if (!metrics) metrics = font.masters.empty() ? &fallback : &font.masters.front();
    // Cap height is the fit when the fourth argument is omitted or nil, and also for the mode
    // "cap", which changes nothing below.
    svg::Fit fit = svg::Fit::cap_height(metrics->cap_height);
    // The switch uses the real Lua type, so the string "2" is not taken as a factor of 2: it is
    // refused as an unknown mode.
    switch (lua_type(L, 4)) {
    case LUA_TNONE:
    case LUA_TNIL: break;
    case LUA_TNUMBER: fit = svg::Fit::factor(must(check_range("import_svg, facteur", lua_tonumber(L, 4), 0.001, 1000, en(L)))); break;
    case LUA_TSTRING: {
        const std::string mode = lua_tostring(L, 4);
        if (mode == "x") fit = svg::Fit::x_height(metrics->x_height);
        else if (mode == "units") fit = svg::Fit::units();
        else if (mode != "cap")
            throw failure(vfmt(en(L) ? "import_svg: unknown mode \"{}\" (cap, x, units or factor)"
                                    : "import_svg : mode inconnu « {} » (cap, x, units ou facteur)",
                               lossy_utf8(mode)));
        break;
    }
    default: throw failure(tr(en(L), "import_svg : mode cap, x, units ou facteur", "import_svg: mode cap, x, units or factor"));
    }
    svg::Fitted fitted = svg::fit_counted(*drawing, fit);
    // Unlike lookup_layer, the subscript creates the layer when the glyph has none for this
    // master. It comes after the checks on the file, the names and the mode, so those failures
    // leave the font untouched.
    auto& contours = font.glyphs[g].layers[master].contours;
    const std::size_t added = fitted.contours.size();
    // New contours go after the existing ones, whose positions therefore do not change for the
    // script.
    contours.insert(contours.end(), std::make_move_iterator(fitted.contours.begin()),
                    std::make_move_iterator(fitted.contours.end()));
    // Marked even when the drawing brings no contours, since the layer itself may have just been
    // created.
    mark_changed(run);
    // Returns the number of contours added by this import, not the total now in the layer.
    lua_pushinteger(L, static_cast<lua_Integer>(added));
    return 1;
}

}  // namespace detail
}  // namespace quillery::lua
