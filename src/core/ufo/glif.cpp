// Glyph files (.glif, format 2): reading, writing, and the UFO 3 point rules.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/files/files.h"
#include "core/lang/lang.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/ufo/detail.h"
#include "core/ufo/scan.h"

namespace quillery::ufo {

namespace {

using detail::append_escaped;
using detail::attr_number;
using detail::number_text;

// A fault of a glyph file that names its glyph.
files::ReadError named(detail::Fault kind, const std::string& glyph) {
    // The kind alone decides what `refused` builds; the glyph name is added here because the
    // readers below see points and anchors that have no name of their own to report.
    files::ReadError e = detail::refused(kind);
    e.name = glyph;
    return e;
}

// The library's side of outline reading, filling `g` from a parsed tree. It must accept and refuse
// the same points and components as `OutlineScanner::read_outline`, since which of the two runs
// depends on the rest of the file; this one also gives the error its kind. On an error `g` is left
// partly filled, and `parse_glif` drops it.
std::expected<void, files::ReadError> read_outline(const pugi::xml_node& outline, UfoGlyph& g) {
    for (auto el : outline.children()) {
        // Text between elements is a node too, and has no tag name to compare.
        if (el.type() != pugi::node_element) continue;
        std::string_view tag = el.name();
        if (tag == "contour") {
            UfoContour c;
            for (auto pt : el.children("point")) {
                auto x = attr_number(pt, "x");
                auto y = attr_number(pt, "y");
                if (!x || !y) return std::unexpected(named(detail::Fault::point_without_coordinates, g.name));
                Point p;
                p.x = *x;
                p.y = *y;
                // A point without a `type` attribute yields an empty string here, which
                // `point_type_named` takes as off-curve, so leaving the type out is no error.
                const auto type = point_type_named(pt.attribute("type").value());
                if (!type) return std::unexpected(named(detail::Fault::unknown_point_type, g.name));
                p.type = *type;
                p.smooth = std::string_view(pt.attribute("smooth").value()) == "yes";
                c.points.push_back(std::move(p));
            }
            // A contour without points is still added; `contour_elements` later turns it into an
            // empty path.
            g.contours.push_back(std::move(c));
        } else if (tag == "component") {
            UfoComponent c;
            c.base = el.attribute("base").value();
            if (c.base.empty()) return std::unexpected(named(detail::Fault::component_without_base, g.name));
            // The order is that of `xform`: four scale entries, then the two offsets. The scanner
            // and `write_glif` hold the same list, and the three must agree or a transform changes
            // on its way through a file.
            static const char* keys[6] = {"xScale", "xyScale", "yxScale", "yScale", "xOffset", "yOffset"};
            for (int i = 0; i < 6; ++i)
                if (auto v = attr_number(el, keys[i])) c.xform[i] = *v;
            g.components.push_back(std::move(c));
        }
    }
    return {};
}

// The outline of a glyph file can hold millions of points: a document tree of them takes
// several times the size of the file. The outline is therefore read straight from the text by
// this forward scanner, and so is the rest of the file when it holds only what the scanner
// reads as the XML library does (`read_glyph`); else only the outline is the scanner's and the
// rest of the file (small) goes through the library. Whatever the scanner cannot follow in the
// outline (an unknown point type, a point without coordinates, broken markup) sends the whole
// file through the library instead, which words the error.
class OutlineScanner : public detail::XmlScanner {
public:
    explicit OutlineScanner(std::string_view text) : XmlScanner(text) {}

    // The outlines read into `g` and the byte ranges they took; false when the scanner
    // cannot follow the file.
    bool read(UfoGlyph& g, std::vector<std::pair<std::size_t, std::size_t>>& ranges) {
        // Lenient reading is enough here, because everything outside the outlines is handed to the
        // library afterwards and judged there.
        strict_ = false;
        // The library ends its reading at a zero byte.
        if (s_.find('\0') != std::string_view::npos) return false;
        Tag tag;
        if (!next(tag) || tag.closing || !named(tag.name, "glyph")) return false;
        // No range is recorded for a self-closed glyph, so `parse_glif` gives the library the
        // whole text.
        if (tag.empty) return true;
        for (;;) {
            if (!next(tag)) return false;
            // Skipped elements and outlines take their own closing tags with them, so a closing
            // tag met at this level has to be the glyph's.
            if (tag.closing) return named(tag.name, "glyph");
            if (!named(tag.name, "outline")) {
                if (!skip_element(tag)) return false;
                continue;
            }
            // Taken before `read_outline` moves `pos_`. The range runs from the start of the
            // outline's tag to just past its end, so cutting it out leaves well-formed markup on
            // both sides.
            const std::size_t begin = tag.begin;
            if (!tag.empty && !read_outline(g)) return false;
            ranges.emplace_back(begin, pos_);
        }
    }

    // The whole glyph, as the outline scanner and the library together read it; false when
    // anything outside the outlines is not for the scanner (the file is then read as above).
    bool read_glyph(UfoGlyph& g) {
        // A false return can leave `g` half filled. The caller must discard it, not go on with it.
        Tag tag;
        if (!first_element(tag) || !named(tag.name, "glyph")) return false;
        bool ok = true;
        auto name = attribute(tag, "name", ok);
        if (!ok) return false;
        if (name) g.name = std::move(*name);
        // The name is tested before the rest is read; a bad one goes to the library's side, which
        // tests it again and returns the error.
        if (!model::valid_glyph_name(g.name)) return false;
        if (!tag.empty)
            for (;;) {
                if (!next(tag)) return false;
                if (tag.closing) {
                    if (!named(tag.name, "glyph")) return false;
                    break;
                }
                if (named(tag.name, "outline")) {
                    // Inside the outline the scanner stays as lenient as it has always been.
                    strict_ = false;
                    // The result is held so that `strict_` is set back before any return; the
                    // elements after the outline must be read strictly again.
                    const bool read = tag.empty || read_outline(g);
                    strict_ = true;
                    if (!read) return false;
                    continue;
                }
                if (named(tag.name, "note")) {
                    // `emplace` makes the note present even when its text is empty, and lets a
                    // later note replace an earlier one, as the assignment in `parse_glif` does.
                    if (!element_text(tag, g.note.emplace())) return false;
                    continue;
                }
                if (named(tag.name, "lib")) {
                    if (!read_lib(tag, g.lib)) return false;
                    continue;
                }
                if (named(tag.name, "advance")) {
                    std::optional<std::string_view> raw[1];
                    named_attributes(tag, {"width"}, raw);
                    if (raw[0]) {
                        // Declared outside the call because the returned view may point into it;
                        // it has to live until the number is parsed.
                        std::string storage;
                        const auto text = value_text(*raw[0], storage);
                        if (!text) return false;
                        // A width that is absent or not a number leaves the glyph's initial width
                        // and is not an error, the same as in `parse_glif`.
                        if (auto w = detail::parse_number(*text)) g.width = *w;
                    }
                } else if (named(tag.name, "unicode")) {
                    auto hex = attribute(tag, "hex", ok);
                    if (!ok || !hex || hex->empty()) return false;
                    std::uint32_t cp = 0;
                    auto r = std::from_chars(hex->data(), hex->data() + hex->size(), cp, 16);
                    // The whole attribute must be hexadecimal digits that fit 32 bits: "0041"
                    // gives 65, while "U+0041" or "41 " stops early and is refused. The same test
                    // stands in `parse_glif`, which names the glyph in the error.
                    if (r.ec != std::errc() || r.ptr != hex->data() + hex->size()) return false;
                    g.unicodes.push_back(cp);
                } else if (named(tag.name, "anchor")) {
                    UfoAnchor a;
                    std::optional<std::string_view> raw[3];
                    named_attributes(tag, {"x", "y", "name"}, raw);
                    std::string storage[3];
                    std::optional<double> x, y;
                    // Places 0 and 1 are the coordinates; the name at place 2 is text and is
                    // handled after them.
                    for (int k = 0; k < 2; ++k)
                        if (raw[k]) {
                            auto text = value_text(*raw[k], storage[k]);
                            if (!text) return false;
                            (k == 0 ? x : y) = detail::parse_number(*text);
                        }
                    if (!x || !y) return false;
                    a.x = *x;
                    a.y = *y;
                    // An absent name stays distinct from an empty one. The import into the font
                    // model skips anchors whose name is absent.
                    if (raw[2]) {
                        a.name.emplace();
                        if (!decode(*raw[2], *a.name, true)) return false;
                    }
                    g.anchors.push_back(std::move(a));
                } else if (named(tag.name, "guideline")) {
                    // Guidelines are counted and images flagged without keeping their content; the
                    // import uses both to report what the font leaves out.
                    ++g.guidelines;
                } else if (named(tag.name, "image")) {
                    g.image = true;
                }
                // Reached by the elements of which at most the attributes were read; it moves past
                // their content and closing tag. The note, lib and outline branches have already
                // consumed theirs and `continue`, since skipping again would swallow what follows.
                if (!skip_element(tag)) return false;
            }
        return at_end();
    }

private:
    // A glyph's lib: the first dictionary in it, as a property list.
    bool read_lib(const Tag& start, Plist& lib) {
        // A self-closed lib leaves `lib` as it was.
        if (start.empty) return true;
        bool found = false;
        Tag tag;
        for (;;) {
            if (!next(tag)) return false;
            if (tag.closing) return named(tag.name, "lib");
            // Later dictionaries are skipped, which matches `el.child("dict")` in `parse_glif`.
            if (!found && named(tag.name, "dict")) {
                found = true;
                // Starting from an empty value makes a second lib element replace the first
                // instead of adding to it.
                lib = Plist{};
                if (!plist_value(tag, lib, 0)) return false;
            } else if (!skip_element(tag)) {
                return false;
            }
        }
    }

    // An estimate used to reserve memory, so that a long contour does not regrow its vector. It
    // counts the text "<point" up to the next "</contour", or to the end of the file when there is
    // none. A wrong count, from a comment for instance, costs memory or a reallocation but does
    // not change what is read.
    std::size_t points_ahead() const {
        const auto end = s_.find("</contour", pos_);
        const std::string_view body = s_.substr(pos_, end == std::string_view::npos ? std::string_view::npos : end - pos_);
        std::size_t count = 0;
        for (auto at = body.find("<point"); at != std::string_view::npos; at = body.find("<point", at + 6)) ++count;
        return count;
    }

    // Called with `pos_` just past the opening tag, and returns true once the matching closing tag
    // is consumed. Contours and components go to separate lists, so their order relative to one
    // another is not kept.
    bool read_outline(UfoGlyph& g) {
        Tag tag;
        for (;;) {
            if (!next(tag)) return false;
            if (tag.closing) return named(tag.name, "outline");
            bool ok = true;
            if (named(tag.name, "contour")) {
                UfoContour c;
                if (!tag.empty && !read_contour(c)) return false;
                g.contours.push_back(std::move(c));
            } else if (named(tag.name, "component")) {
                UfoComponent c;
                auto base = attribute(tag, "base", ok);
                // A component without a base, or one the scanner cannot read, is for the library to describe.
                if (!ok || !base || base->empty()) return false;
                c.base = std::move(*base);
                static const char* keys[6] = {"xScale", "xyScale", "yxScale", "yScale", "xOffset", "yOffset"};
                // An attribute that is absent or not a number leaves the entry at its initial
                // value; one that cannot be decoded gives the file up.
                for (int i = 0; i < 6; ++i) {
                    auto v = attribute(tag, keys[i], ok);
                    if (!ok) return false;
                    if (v)
                        if (auto n = detail::parse_number(*v)) c.xform[i] = *n;
                }
                g.components.push_back(std::move(c));
                if (!skip_element(tag)) return false;
            } else if (!skip_element(tag)) {
                return false;
            }
        }
    }

    bool read_contour(UfoContour& c) {
        c.points.reserve(points_ahead());
        Tag tag;
        for (;;) {
            if (!next(tag)) return false;
            if (tag.closing) return named(tag.name, "contour");
            if (!named(tag.name, "point")) {
                if (!skip_element(tag)) return false;
                continue;
            }
            static constexpr std::string_view names[4] = {"x", "y", "type", "smooth"};
            std::optional<std::string_view> raw[4];
            named_attributes(tag, names, raw);
            // The views below may point into these strings, so they must stay alive until the
            // point is built.
            std::string storage[4];
            std::optional<std::string_view> x, y, type, smooth;
            bool ok = true;
            std::optional<std::string_view>* values[4] = {&x, &y, &type, &smooth};
            for (int k = 0; k < 4; ++k)
                if (raw[k]) {
                    *values[k] = value_text(*raw[k], storage[k]);
                    if (!*values[k]) ok = false;
                }
            std::optional<double> px = x ? detail::parse_number(*x) : std::nullopt;
            std::optional<double> py = y ? detail::parse_number(*y) : std::nullopt;
            // Points the reader refuses are left to the library road, which words the refusal.
            if (!ok || !px || !py) return false;
            Point p;
            p.x = *px;
            p.y = *py;
            // An absent type becomes the empty text, hence an off-curve point.
            const auto kind = point_type_named(type ? *type : std::string_view());
            if (!kind) return false;
            p.type = *kind;
            p.smooth = smooth && named(*smooth, "yes");
            c.points.push_back(std::move(p));
            if (!skip_element(tag)) return false;
        }
    }
};

}  // namespace

// The empty text for an off-curve point tells `write_glif`'s format apart from the others: such a
// point is written without a `type` attribute.
std::string_view point_type_text(PointType type) {
    switch (type) {
    case PointType::off: return "";
    case PointType::move: return "move";
    case PointType::line: return "line";
    case PointType::curve: return "curve";
    case PointType::qcurve: return "qcurve";
    }
    return "";
}

std::optional<PointType> point_type_named(std::string_view text) {
    // Compared by length first: a glyph file may hold millions of points.
    auto is = [&](std::string_view word) { return text.size() == word.size() && std::memcmp(text.data(), word.data(), word.size()) == 0; };
    // The empty text is handled first, so no comparison sees a view without data. Both spellings
    // of an off-curve point are read, but "offcurve" is written back as no type at all.
    if (text.empty() || is("offcurve")) return PointType::off;
    if (is("line")) return PointType::line;
    if (is("curve")) return PointType::curve;
    if (is("qcurve")) return PointType::qcurve;
    if (is("move")) return PointType::move;
    return std::nullopt;
}

// Tries three ways in order of cost: the scanner for the whole file; the scanner for the outlines
// with the library for the remainder; the library for everything. A scanner failure is not an
// error by itself, it just moves on to the next way, so the errors after the first check come from
// the library's side.
std::expected<UfoGlyph, files::ReadError> parse_glif(std::string_view text) {
    if (auto fault = detail::not_text(text)) return std::unexpected(std::move(*fault));
    if (UfoGlyph g; OutlineScanner(text).read_glyph(g)) return g;
    // `text` may be pointed at the shortened copy below, while error positions must refer to the
    // file as given.
    const std::string_view original = text;
    UfoGlyph outlines;
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::string rest;
    if (OutlineScanner(text).read(outlines, ranges) && !ranges.empty()) {
        std::size_t from = 0;
        // Copies what lies between the ranges. With 100 bytes and one range from 40 to 70, `rest`
        // holds bytes 0 to 39 and 70 to 99, 60 in all.
        for (const auto& [begin, end] : ranges) {
            rest.append(text.substr(from, begin - from));
            from = end;
        }
        rest.append(text.substr(from));
        text = rest;
    } else {
        // The scanner may have stored contours before it gave up. Kept, they would appear twice,
        // since the library now reads the same outlines.
        outlines = UfoGlyph{};
        ranges.clear();
    }
    // The library is told below that the text is UTF-8, so UTF-16 has to be refused before it.
    if (files::is_utf16(text)) return std::unexpected(detail::refused(detail::Fault::utf16));
    pugi::xml_document doc;
    auto res = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    // The library's offsets are in the text left once the outlines were taken out: put back
    // where they stand in the file.
    auto in_file = [&](std::size_t at) {
        // Ranges are in file positions and ascending, so adding their lengths one by one works.
        // With ranges 40 to 70 and 80 to 90, position 45 becomes 75 and stops there; position 55
        // becomes 85, then 95. The `>=` sends position 40 to 70, the first byte after the cut.
        for (const auto& [begin, end] : ranges)
            if (at >= begin) at += end - begin;
        return at;
    };
    // A negative offset is raised to 0 before the cast, which would otherwise turn it into a huge
    // position.
    if (!res)
        return std::unexpected(detail::xml_error(res, original, in_file(static_cast<std::size_t>(std::max<std::ptrdiff_t>(res.offset, 0)))));
    if (auto at = detail::non_character_reference(doc, text, true))
        return std::unexpected(detail::non_character_fault(original, in_file(*at)));
    auto root = doc.child("glyph");
    if (!root) return std::unexpected(detail::refused(detail::Fault::not_glif));
    UfoGlyph g;
    // Empty when the scanner gave up; the outline branch below then fills the lists instead.
    g.contours = std::move(outlines.contours);
    g.components = std::move(outlines.components);
    g.name = root.attribute("name").value();
    if (!model::valid_glyph_name(g.name)) return std::unexpected(detail::refused(detail::Fault::invalid_glyph_name));
    for (auto el : root.children()) {
        if (el.type() != pugi::node_element) continue;
        std::string_view tag = el.name();
        if (tag == "advance") {
            if (auto w = attr_number(el, "width")) g.width = *w;
        } else if (tag == "unicode") {
            std::string_view hex = el.attribute("hex").value();
            std::uint32_t cp = 0;
            auto r = std::from_chars(hex.data(), hex.data() + hex.size(), cp, 16);
            if (r.ec != std::errc() || r.ptr != hex.data() + hex.size() || hex.empty())
                return std::unexpected(named(detail::Fault::unreadable_code_point, g.name));
            g.unicodes.push_back(cp);
        } else if (tag == "note") {
            g.note = el.text().get();
        } else if (tag == "anchor") {
            UfoAnchor a;
            auto x = attr_number(el, "x");
            auto y = attr_number(el, "y");
            if (!x || !y) return std::unexpected(named(detail::Fault::anchor_without_coordinates, g.name));
            a.x = *x;
            a.y = *y;
            a.name = detail::attr_text(el, "name");
            g.anchors.push_back(std::move(a));
        } else if (tag == "guideline") {
            ++g.guidelines;
        } else if (tag == "image") {
            g.image = true;
        } else if (tag == "outline") {
            // Runs when the scanner could not follow the file; otherwise the outlines were cut
            // from the text before it was parsed.
            if (auto r = read_outline(el, g); !r) return std::unexpected(r.error());
        } else if (tag == "lib") {
            auto d = el.child("dict");
            if (d) {
                auto v = detail::plist_from_node(d, 0, text);
                if (!v) {
                    files::ReadError e = std::move(v.error());
                    // This kind of error carries a position in the parsed text, which is moved to
                    // the file's like the others.
                    if (e.kind == detail::Fault::xml) files::place_at(e, original, in_file(e.offset));
                    return std::unexpected(std::move(e));
                }
                g.lib = std::move(*v);
            }
        }
    }
    return g;
}

namespace detail {

// Brings a glyph in memory to the state it would have after `write_glif` and `parse_glif`. It
// mirrors what the writer leaves out, so a change to one needs the same change in the other.
void read_back(UfoGlyph& g) {
    g.width = read_back_number(g.width);
    if (g.note) g.note = read_back_text(*g.note);
    for (auto& a : g.anchors) a.x = read_back_number(a.x), a.y = read_back_number(a.y);
    for (auto& c : g.contours)
        for (auto& p : c.points) {
            p.x = read_back_number(p.x), p.y = read_back_number(p.y);
            // The writer gives no `smooth` to off-curve points, so the flag would be lost there.
            p.smooth = p.smooth && p.type != PointType::off;
        }
    for (auto& c : g.components)
        for (double& v : c.xform) v = read_back_number(v);
    // A lib that is empty or not a dictionary is not written, and so comes back as the default
    // value.
    g.lib = g.lib.is_dict() && !g.lib.dict.empty() ? read_back(g.lib) : Plist{};
}

}  // namespace detail

std::string write_glif(const UfoGlyph& g) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<glyph name=\"";
    append_escaped(out, g.name);
    out += "\" format=\"2\">\n";
    if (g.width != 0.0) out += "\t<advance width=\"" + number_text(g.width) + "\"/>\n";
    for (auto cp : g.unicodes) {
        char buf[16];
        // At least four digits, more when needed: 0x41 gives "0041" and 0x1F600 gives "1F600". A
        // 32-bit value takes at most eight, well within the buffer.
        std::snprintf(buf, sizeof buf, "%04X", cp);
        out += "\t<unicode hex=\"";
        out += buf;
        out += "\"/>\n";
    }
    if (g.note) {
        out += "\t<note>";
        append_escaped(out, *g.note);
        out += "</note>\n";
    }
    for (const auto& a : g.anchors) {
        out += "\t<anchor x=\"" + number_text(a.x) + "\" y=\"" + number_text(a.y) + "\"";
        if (a.name) {
            out += " name=\"";
            append_escaped(out, *a.name);
            out += "\"";
        }
        out += "/>\n";
    }
    if (!g.contours.empty() || !g.components.empty()) {
        out += "\t<outline>\n";
        for (const auto& c : g.contours) {
            out += "\t\t<contour>\n";
            for (const auto& p : c.points) {
                out += "\t\t\t<point x=\"" + number_text(p.x) + "\" y=\"" + number_text(p.y) + "\"";
                if (p.type != PointType::off) {
                    out += " type=\"";
                    out += point_type_text(p.type);
                    out += "\"";
                }
                if (p.smooth && p.type != PointType::off) out += " smooth=\"yes\"";
                out += "/>\n";
            }
            out += "\t\t</contour>\n";
        }
        static const char* keys[6] = {"xScale", "xyScale", "yxScale", "yScale", "xOffset", "yOffset"};
        static const double identity[6] = {1, 0, 0, 1, 0, 0};
        for (const auto& c : g.components) {
            out += "\t\t<component base=\"";
            append_escaped(out, c.base);
            out += "\"";
            // Entries equal to the identity are omitted. A component moved by 120 horizontally,
            // {1, 0, 0, 1, 120, 0}, gets an `xOffset` alone.
            for (int i = 0; i < 6; ++i)
                if (c.xform[i] != identity[i]) out += std::string(" ") + keys[i] + "=\"" + number_text(c.xform[i]) + "\"";
            out += "/>\n";
        }
        out += "\t</outline>\n";
    }
    if (g.lib.is_dict() && !g.lib.dict.empty()) {
        out += "\t<lib>\n";
        detail::append_plist(out, g.lib, 2);
        out += "\t</lib>\n";
    }
    out += "</glyph>\n";
    return out;
}

// Turns the point list into drawing commands. No value means the points break the rules for
// segments; an empty list means the contour has no points. Callers must tell the two apart.
std::optional<std::vector<model::PathEl>> contour_elements(const UfoContour& contour) {
    using model::PathEl;
    const auto& pts = contour.points;
    std::vector<PathEl> out;
    if (pts.empty()) return out;
    auto pt = [](const Point& p) { return geom::Point{p.x, p.y}; };
    bool open = pts.front().type == PointType::move;
    std::size_t n = pts.size();
    // Start at the first on-curve point of a closed contour; an all-off-curve contour is a
    // closed TrueType quadratic with implied on-curve points throughout.
    std::size_t start = 0;
    if (!open) {
        while (start < n && pts[start].type == PointType::off) ++start;
        if (start == n) {
            // A single off-curve point has no neighbour to imply an on-curve point with.
            if (n < 2) return std::nullopt;
            // The path starts halfway between the last and first points, where the loop also ends.
            // For (0,0), (100,0), (100,100), (0,100) it starts at (0,50), curves around (0,0) to
            // (50,0), and the fourth curve, around (0,100), returns to (0,50).
            geom::Point first = (pt(pts[n - 1]) + pt(pts[0])) * 0.5;
            out.push_back(PathEl::move_to(first));
            for (std::size_t i = 0; i < n; ++i) {
                geom::Point c = pt(pts[i]);
                geom::Point next = pt(pts[(i + 1) % n]);
                out.push_back(PathEl::quad_to(c, (c + next) * 0.5));
            }
            out.push_back(PathEl::close_path());
            return out;
        }
    }
    out.push_back(PathEl::move_to(pt(pts[start])));
    std::vector<geom::Point> offs;
    // A closed contour takes one more step, back to its start, which draws the closing segment.
    // With four points and `start` 1 the loop visits 2, 3, 0, 1; an open contour of four visits 1,
    // 2, 3.
    std::size_t count = open ? n - 1 : n;
    for (std::size_t k = 1; k <= count; ++k) {
        const Point& p = pts[(start + k) % n];
        if (p.type == PointType::off) {
            offs.push_back(pt(p));
            continue;
        }
        geom::Point to = pt(p);
        // A move is valid as the first point alone. A closed contour that starts at a move found
        // after off-curve points is refused too, when the loop returns to it.
        if (p.type == PointType::move) return std::nullopt;
        if (p.type == PointType::line) {
            if (!offs.empty()) return std::nullopt;
            out.push_back(PathEl::line_to(to));
        } else if (p.type == PointType::curve) {
            // The number of waiting off-curve points picks the segment: none a line, one a
            // quadratic, two a cubic. More have no meaning before a `curve` point.
            if (offs.empty()) out.push_back(PathEl::line_to(to));
            else if (offs.size() == 1) out.push_back(PathEl::quad_to(offs[0], to));
            else if (offs.size() == 2) out.push_back(PathEl::cubic_to(offs[0], offs[1], to));
            else return std::nullopt;
        } else {  // qcurve
            if (offs.empty()) out.push_back(PathEl::line_to(to));
            for (std::size_t i = 0; i < offs.size(); ++i) {
                // Between two neighbouring off-curve points an on-curve point is implied halfway.
                // With (0,100) and (100,100) before (100,0), the curves end at (50,100) and
                // (100,0).
                geom::Point end = i + 1 < offs.size() ? (offs[i] + offs[i + 1]) * 0.5 : to;
                out.push_back(PathEl::quad_to(offs[i], end));
            }
        }
        // The collected points belong to the segment just drawn; left in place they would bend the
        // next one.
        offs.clear();
    }
    if (!offs.empty()) {
        // Trailing off-curve points: open contours cannot end on them; closed contours close on
        // the start point (handled above by including the start in the loop).
        return std::nullopt;
    }
    if (!open) out.push_back(PathEl::close_path());
    return out;
}

}  // namespace quillery::ufo
