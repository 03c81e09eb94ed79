// Around the reader: fitting a drawing into glyph contours, reading files, and the texts of
// errors and of skipped content in both languages.
#include <cmath>

#include "core/edit/edit.h"
#include "core/files/files.h"
#include "core/lang/lang.h"
#include "core/model/layer.h"
#include "core/svg/internal.h"
#include "core/svg/svg.h"

namespace quillery::svg {

std::string SvgError::message(bool french) const {
    switch (kind) {
        case Kind::Read: return path + (french ? "\u00a0: " : ": ") + lang::io_reason(error, !french);
        case Kind::NotSvg: return french ? "ce n'est pas un document SVG (aucune balise)" : "this is not an SVG document (no tags)";
        case Kind::Empty: return french ? "document SVG vide" : "empty SVG document";
        case Kind::NoSvgElement: return french ? "pas d'élément <svg>" : "no <svg> element";
        case Kind::TooComplex: return french ? "SVG trop complexe" : "SVG too complex";
    }
    return {};
}

Ignored Ignored::unsupported(std::string element, std::optional<std::string> id) {
    Ignored i{Kind::Unsupported};
    i.element = std::move(element);
    i.id = std::move(id);
    return i;
}
Ignored Ignored::clip_or_mask(std::string element, bool mask) {
    Ignored i{Kind::ClipOrMask};
    i.element = std::move(element);
    i.mask = mask;
    return i;
}
Ignored Ignored::invisible_shape(std::string element) {
    Ignored i{Kind::InvisibleShape};
    i.element = std::move(element);
    return i;
}
Ignored Ignored::unreadable_path(std::string detail) {
    Ignored i{Kind::UnreadablePath};
    i.detail = std::move(detail);
    return i;
}
Ignored Ignored::use_without_target(std::string href) {
    Ignored i{Kind::UseWithoutTarget};
    i.href = std::move(href);
    return i;
}
Ignored Ignored::degenerate_contour() { return Ignored{Kind::DegenerateContour}; }

std::string element_term(std::string_view element, bool french) {
    if (element == "text") return french ? "texte" : "text";
    if (element == "mask") return french ? "masque" : "mask";
    if (element == "image") return "image";
    if (element == "filter") return french ? "filtre" : "filter";
    if (element == "pattern") return french ? "motif" : "pattern";
    if (element == "clipPath") return french ? "masque d'écrêtage" : "clipping path";
    if (element == "foreignObject") return french ? "objet étranger" : "foreign object";
    if (element == "linearGradient" || element == "radialGradient") return french ? "dégradé" : "gradient";
    return std::string(element);
}

std::string Ignored::group(bool french) const {
    switch (kind) {
        case Kind::Unsupported: return element_term(element, french);
        case Kind::ClipOrMask:
            if (mask) return french ? "masque" : "mask";
            return french ? "écrêtage" : "clipping";
        case Kind::InvisibleShape: return french ? "forme invisible" : "invisible shape";
        case Kind::UnreadablePath: return french ? "path illisible" : "unreadable path";
        case Kind::UseWithoutTarget: return french ? "use sans cible" : "use without target";
        case Kind::DegenerateContour: return french ? "contour dégénéré" : "degenerate contour";
    }
    return {};
}

std::string Ignored::label(bool french) const {
    switch (kind) {
        case Kind::Unsupported: return id ? element_term(element, french) + " #" + *id : element_term(element, french);
        case Kind::ClipOrMask: return group(french) + (french ? " sur <" : " on <") + element + ">";
        case Kind::InvisibleShape: return french ? "<" + element + "> invisible" : "invisible <" + element + ">";
        case Kind::UnreadablePath: return french ? "path illisible (" + detail + ")" : "unreadable path";
        case Kind::UseWithoutTarget: return "use " + href;
        case Kind::DegenerateContour: return group(french);
    }
    return {};
}

std::expected<ParsedSvg, SvgError> read_file(const std::string& path) {
    auto text = files::read_text(path);
    if (!text) return std::unexpected(SvgError{SvgError::Kind::Read, detail::lossy_utf8(path), text.error()});
    return parse(*text);
}

Fitted fit_counted(const ParsedSvg& drawing, const Fit& fit) {
    const double height = drawing.bounds.y1 - drawing.bounds.y0;
    double s = 1.0;
    switch (fit.kind) {
        case Fit::Kind::Units: break;
        case Fit::Kind::CapHeight:
        case Fit::Kind::XHeight: s = height > 1e-9 ? fit.value / height : 1.0; break;
        case Fit::Kind::Factor: s = fit.value; break;
    }
    const double min_x = drawing.contours.empty() ? 0.0 : drawing.bounds.x0;
    const double min_y = drawing.contours.empty() ? 0.0 : drawing.bounds.y0;
    Fitted out;
    model::Layer working;
    for (const model::Contour& original : drawing.contours) {
        model::Contour c = original;
        for (model::Node& n : c.nodes) {
            n.x = s * (n.x - min_x);
            n.y = s * (n.y - min_y);
        }
        edit::merge_close_nodes(c, 0.5);
        std::size_t on = 0;
        for (const model::Node& n : c.nodes) on += model::is_on_curve(n.kind) ? 1 : 0;
        const bool degenerate = on < 2 || (c.closed && (on < 3 || !(std::fabs(geom::signed_area(c.path())) >= 1e-9)));
        if (degenerate) {
            ++out.dropped;
            continue;
        }
        working.contours.push_back(std::move(c));
    }
    edit::correct_directions(working);
    out.contours = std::move(working.contours);
    return out;
}

}  // namespace quillery::svg
