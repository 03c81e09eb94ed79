// Glyph files (.glif, format 2): reading, writing, and the UFO 3 point rules.
#include <charconv>
#include <cmath>

#include "core/lang/lang.h"
#include "core/ufo/detail.h"

namespace quillery::ufo {

namespace {

using detail::append_escaped;
using detail::attr_number;
using detail::number_text;

std::expected<void, std::string> read_outline(const pugi::xml_node& outline, UfoGlyph& g) {
    for (auto el : outline.children()) {
        if (el.type() != pugi::node_element) continue;
        std::string_view tag = el.name();
        if (tag == "contour") {
            UfoContour c;
            for (auto pt : el.children("point")) {
                auto x = attr_number(pt, "x");
                auto y = attr_number(pt, "y");
                if (!x || !y) return std::unexpected(lang::tr("point sans coordonnées dans le glyphe ", "point without coordinates in glyph ") + g.name);
                Point p;
                p.x = *x;
                p.y = *y;
                p.type = pt.attribute("type").value();
                if (p.type == "offcurve") p.type.clear();
                if (!p.type.empty() && p.type != "move" && p.type != "line" && p.type != "curve" && p.type != "qcurve")
                    return std::unexpected(lang::tr("type de point inconnu dans le glyphe ", "unknown point type in glyph ") + g.name);
                p.smooth = std::string_view(pt.attribute("smooth").value()) == "yes";
                c.points.push_back(std::move(p));
            }
            g.contours.push_back(std::move(c));
        } else if (tag == "component") {
            UfoComponent c;
            c.base = el.attribute("base").value();
            if (c.base.empty()) return std::unexpected(lang::tr("composant sans base dans le glyphe ", "component without a base in glyph ") + g.name);
            static const char* keys[6] = {"xScale", "xyScale", "yxScale", "yScale", "xOffset", "yOffset"};
            for (int i = 0; i < 6; ++i)
                if (auto v = attr_number(el, keys[i])) c.xform[i] = *v;
            g.components.push_back(std::move(c));
        }
    }
    return {};
}

}  // namespace

std::expected<UfoGlyph, std::string> parse_glif(std::string_view text) {
    pugi::xml_document doc;
    auto res = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!res) return std::unexpected(std::string(res.description()));
    auto root = doc.child("glyph");
    if (!root) return std::unexpected(lang::tr("pas un fichier de glyphe", "not a glyph file"));
    UfoGlyph g;
    g.name = root.attribute("name").value();
    if (!valid_name(g.name)) return std::unexpected(lang::tr("nom de glyphe invalide", "invalid glyph name"));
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
                return std::unexpected(lang::tr("code Unicode illisible dans le glyphe ", "unreadable code point in glyph ") + g.name);
            g.unicodes.push_back(cp);
        } else if (tag == "note") {
            g.note = el.text().get();
        } else if (tag == "anchor") {
            UfoAnchor a;
            auto x = attr_number(el, "x");
            auto y = attr_number(el, "y");
            if (!x || !y) return std::unexpected(lang::tr("ancre sans coordonnées dans le glyphe ", "anchor without coordinates in glyph ") + g.name);
            a.x = *x;
            a.y = *y;
            a.name = detail::attr_text(el, "name");
            g.anchors.push_back(std::move(a));
        } else if (tag == "outline") {
            if (auto r = read_outline(el, g); !r) return std::unexpected(r.error());
        } else if (tag == "lib") {
            auto d = el.child("dict");
            if (d) {
                auto v = detail::plist_from_node(d, 0);
                if (!v) return std::unexpected(v.error());
                g.lib = std::move(*v);
            }
        }
    }
    return g;
}

std::string write_glif(const UfoGlyph& g) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<glyph name=\"";
    append_escaped(out, g.name);
    out += "\" format=\"2\">\n";
    if (g.width != 0.0) out += "\t<advance width=\"" + number_text(g.width) + "\"/>\n";
    for (auto cp : g.unicodes) {
        char buf[16];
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
                if (!p.type.empty()) out += " type=\"" + p.type + "\"";
                if (p.smooth && !p.type.empty()) out += " smooth=\"yes\"";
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

bool valid_name(std::string_view name) {
    if (name.empty()) return false;
    for (unsigned char ch : name)
        if (ch < 0x20 || ch == 0x7F) return false;
    // UTF-8 well-formedness.
    std::size_t i = 0;
    while (i < name.size()) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > name.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(name[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

std::optional<std::vector<model::PathEl>> contour_elements(const UfoContour& contour) {
    using model::PathEl;
    const auto& pts = contour.points;
    std::vector<PathEl> out;
    if (pts.empty()) return out;
    auto pt = [](const Point& p) { return geom::Point{p.x, p.y}; };
    bool open = pts.front().type == "move";
    std::size_t n = pts.size();
    // Start at the first on-curve point of a closed contour; an all-off-curve contour is a
    // closed TrueType quadratic with implied on-curve points throughout.
    std::size_t start = 0;
    if (!open) {
        while (start < n && pts[start].type.empty()) ++start;
        if (start == n) {
            if (n < 2) return std::nullopt;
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
    std::size_t count = open ? n - 1 : n;
    for (std::size_t k = 1; k <= count; ++k) {
        const Point& p = pts[(start + k) % n];
        if (p.type.empty()) {
            offs.push_back(pt(p));
            continue;
        }
        geom::Point to = pt(p);
        if (p.type == "move") return std::nullopt;
        if (p.type == "line") {
            if (!offs.empty()) return std::nullopt;
            out.push_back(PathEl::line_to(to));
        } else if (p.type == "curve") {
            if (offs.empty()) out.push_back(PathEl::line_to(to));
            else if (offs.size() == 1) out.push_back(PathEl::quad_to(offs[0], to));
            else if (offs.size() == 2) out.push_back(PathEl::cubic_to(offs[0], offs[1], to));
            else return std::nullopt;
        } else {  // qcurve
            if (offs.empty()) out.push_back(PathEl::line_to(to));
            for (std::size_t i = 0; i < offs.size(); ++i) {
                geom::Point end = i + 1 < offs.size() ? (offs[i] + offs[i + 1]) * 0.5 : to;
                out.push_back(PathEl::quad_to(offs[i], end));
            }
        }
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
