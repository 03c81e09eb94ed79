// Repair of non-finite numbers. A number that is not finite is written to the project
// file as null, which the reader refuses wherever a plain number is expected; every such
// number is therefore covered here, so that a font that saves also loads again.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/model/model.h"

namespace quillery::model {

namespace {

bool fin(double v) { return std::isfinite(v); }

// Replaces a non-finite value by `fallback`; returns 1 when it did.
std::size_t fix(double& v, double fallback) {
    if (fin(v)) return 0;
    v = fallback;
    return 1;
}

std::size_t fix_brush(Brush& b) {
    const Brush d;
    return fix(b.min, d.min) + fix(b.max, d.max) + fix(b.gamma, d.gamma) + fix(b.taper, d.taper) +
           fix(b.angle, d.angle) + fix(b.edge, d.edge) + fix(b.smoothing, d.smoothing) + fix(b.melt, d.melt);
}

bool brush_finite(const Brush& b) {
    return fin(b.min) && fin(b.max) && fin(b.gamma) && fin(b.taper) && fin(b.angle) && fin(b.edge) &&
           fin(b.smoothing) && fin(b.melt);
}

bool affine_finite(const Affine& t) {
    return fin(t.a) && fin(t.b) && fin(t.c) && fin(t.d) && fin(t.e) && fin(t.f);
}

std::size_t fix_image(ScanImage& im) {
    std::size_t n = fix(im.x, 0.0) + fix(im.y, 0.0) + fix(im.scale, 1.0);
    if (im.xform && !affine_finite(*im.xform)) {
        im.xform.reset();
        ++n;
    }
    return n;
}

bool image_finite(const ScanImage& im) {
    return fin(im.x) && fin(im.y) && fin(im.scale) && (!im.xform || affine_finite(*im.xform));
}

// Contours: a contour that had bad nodes and is left with fewer than two is removed.
std::size_t fix_contours(std::vector<Contour>& list) {
    std::size_t n = 0;
    for (auto it = list.begin(); it != list.end();) {
        const std::size_t bad = it->sanitize();
        n += bad;
        if (bad != 0 && it->nodes.size() < 2) {
            it = list.erase(it);
            ++n;
            continue;
        }
        if (it->ink) n += fix_brush(*it->ink);
        ++it;
    }
    return n;
}

bool contours_finite(const std::vector<Contour>& list) {
    for (const auto& c : list) {
        for (const auto& node : c.nodes) {
            if (!fin(node.x) || !fin(node.y)) return false;
        }
        if (c.ink && !brush_finite(*c.ink)) return false;
    }
    return true;
}

template <class T, class Pred>
std::size_t remove_counted(std::vector<T>& list, Pred bad) {
    const std::size_t before = list.size();
    std::erase_if(list, bad);
    return before - list.size();
}

std::size_t fix_layer(Layer& layer) {
    std::size_t n = fix(layer.width, 0.0);
    n += fix_contours(layer.contours);
    n += fix_contours(layer.background);
    for (auto& c : layer.components) {
        if (!affine_finite(c.xform)) {
            c.xform = Affine::identity();
            ++n;
        }
    }
    n += remove_counted(layer.anchors, [](const Anchor& a) { return !fin(a.x) || !fin(a.y); });
    n += remove_counted(layer.guides, [](const Guide& g) { return !fin(g.x) || !fin(g.y) || !fin(g.angle); });
    n += remove_counted(layer.notes, [](const Note& o) { return !fin(o.x) || !fin(o.y); });
    // Beyond the drawing: every other number that the file writes as a plain number.
    if (layer.ink) n += fix_brush(*layer.ink);
    if (layer.image) n += fix_image(*layer.image);
    if (layer.scan_xform && !affine_finite(*layer.scan_xform)) {
        layer.scan_xform.reset();  // absent means the identity
        ++n;
    }
    for (auto& s : layer.seams) n += fix(s.params.tension, 0.0) + fix(s.params.ease, 0.0);
    return n;
}

bool layer_finite(const Layer& layer) {
    if (!fin(layer.width) || !contours_finite(layer.contours) || !contours_finite(layer.background)) return false;
    for (const auto& c : layer.components) {
        if (!affine_finite(c.xform)) return false;
    }
    for (const auto& a : layer.anchors) {
        if (!fin(a.x) || !fin(a.y)) return false;
    }
    for (const auto& g : layer.guides) {
        if (!fin(g.x) || !fin(g.y) || !fin(g.angle)) return false;
    }
    for (const auto& o : layer.notes) {
        if (!fin(o.x) || !fin(o.y)) return false;
    }
    if (layer.ink && !brush_finite(*layer.ink)) return false;
    if (layer.image && !image_finite(*layer.image)) return false;
    if (layer.scan_xform && !affine_finite(*layer.scan_xform)) return false;
    for (const auto& s : layer.seams) {
        if (!fin(s.params.tension) || !fin(s.params.ease)) return false;
    }
    return true;
}

std::size_t fix_master(Master& m) {
    const Master d;
    std::size_t n = fix(m.ascender, d.ascender) + fix(m.descender, d.descender) + fix(m.x_height, d.x_height) +
                    fix(m.cap_height, d.cap_height) + fix(m.italic_angle, d.italic_angle) +
                    fix(m.line_gap, d.line_gap);
    n += std::erase_if(m.location, [](const auto& e) { return !fin(e.second); });
    n += remove_counted(m.guides, [](const Guide& g) { return !fin(g.x) || !fin(g.y) || !fin(g.angle); });
    for (auto& [first, row] : m.kerning) n += std::erase_if(row, [](const auto& e) { return !fin(e.second); });
    std::erase_if(m.kerning, [](const auto& e) { return e.second.empty(); });
    return n;
}

bool location_finite(const Location& loc) {
    return std::all_of(loc.begin(), loc.end(), [](const auto& e) { return fin(e.second); });
}

bool master_finite(const Master& m) {
    if (!fin(m.ascender) || !fin(m.descender) || !fin(m.x_height) || !fin(m.cap_height) ||
        !fin(m.italic_angle) || !fin(m.line_gap) || !location_finite(m.location)) {
        return false;
    }
    for (const auto& [first, row] : m.kerning) {
        for (const auto& [second, v] : row) {
            if (!fin(v)) return false;
        }
    }
    for (const auto& g : m.guides) {
        if (!fin(g.x) || !fin(g.y) || !fin(g.angle)) return false;
    }
    return true;
}

std::size_t fix_axis(Axis& a) {
    std::size_t n = 0;
    if (!fin(a.default_)) {
        a.default_ = fin(a.min) ? a.min : fin(a.max) ? a.max : 0.0;
        ++n;
    }
    n += fix(a.min, a.default_) + fix(a.max, a.default_);
    n += remove_counted(a.map, [](const auto& p) { return !fin(p.first) || !fin(p.second); });
    return n;
}

bool axis_finite(const Axis& a) {
    return fin(a.min) && fin(a.default_) && fin(a.max) &&
           std::all_of(a.map.begin(), a.map.end(), [](const auto& p) { return fin(p.first) && fin(p.second); });
}

// An infinite bound keeps its meaning as the farthest finite number.
std::size_t fix_bound(double& v) {
    if (fin(v)) return 0;
    v = std::isnan(v) ? 0.0 : v > 0 ? DBL_MAX : -DBL_MAX;
    return 1;
}

std::size_t fix_liquid_style(liquid::LiquidStyle& s) {
    const liquid::LiquidStyle d;
    return fix(s.mass, d.mass) + fix(s.melt, d.melt) + fix(s.tension, d.tension) + fix(s.wobble, d.wobble) +
           fix(s.smooth, d.smooth) + fix(s.step, d.step) + fix(s.radius, d.radius) +
           fix(s.pressure_min, d.pressure_min) + fix(s.pressure_curve, d.pressure_curve) +
           fix(s.spacing, d.spacing);
}

bool liquid_style_finite(const liquid::LiquidStyle& s) {
    return fin(s.mass) && fin(s.melt) && fin(s.tension) && fin(s.wobble) && fin(s.smooth) && fin(s.step) &&
           fin(s.radius) && fin(s.pressure_min) && fin(s.pressure_curve) && fin(s.spacing);
}

std::size_t fix_module_style(modules::ModuleStyle& s) {
    const modules::ModuleStyle d;
    std::size_t n = 0;
    for (int i = 0; i < 4; ++i) n += fix(s.shape[i], d.shape[i]) + fix(s.size[i], d.size[i]);
    return n;
}

bool module_style_finite(const modules::ModuleStyle& s) {
    return std::all_of(s.shape.begin(), s.shape.end(), fin) && std::all_of(s.size.begin(), s.size.end(), fin);
}

std::size_t fix_modules(modules::ModuleGrid& g) {
    const modules::ModuleGrid d;
    std::size_t n = fix(g.cell, d.cell) + fix(g.bridge, d.bridge) + fix(g.fillet, d.fillet);
    n += fix_module_style(g.style);
    for (auto& [id, s] : g.per_master) n += fix_module_style(s);
    return n;
}

bool modules_finite(const modules::ModuleGrid& g) {
    if (!fin(g.cell) || !fin(g.bridge) || !fin(g.fillet) || !module_style_finite(g.style)) return false;
    return std::all_of(g.per_master.begin(), g.per_master.end(),
                       [](const auto& e) { return module_style_finite(e.second); });
}

std::size_t fix_poster(poster::Poster& p) {
    const poster::Poster d;
    std::size_t n = fix(p.width, d.width) + fix(p.height, d.height);
    for (auto& m : p.margins) n += fix(m, 15.0);
    n += fix(p.grid.gutter, d.grid.gutter) + fix(p.grid.row_gutter, d.grid.row_gutter) +
         fix(p.grid.baseline, d.grid.baseline);
    for (auto& item : p.items) {
        if (auto* t = std::get_if<poster::TextFrame>(&item)) {
            const poster::TextFrame td;
            n += fix(t->x, td.x) + fix(t->y, td.y) + fix(t->w, td.w) + fix(t->h, td.h) + fix(t->size, td.size) +
                 fix(t->leading, td.leading) + fix(t->tracking, td.tracking);
            n += remove_counted(t->vars, [](const auto& v) { return !std::isfinite(v.second); });
        } else if (auto* s = std::get_if<poster::ShapeItem>(&item)) {
            const poster::ShapeItem sd;
            n += fix(s->x, sd.x) + fix(s->y, sd.y) + fix(s->w, sd.w) + fix(s->h, sd.h) +
                 fix(s->stroke_width, sd.stroke_width);
            n += fix_contours(s->path);
        }
    }
    for (auto& im : p.images) {
        const poster::ImageItem id;
        n += fix(im.x, id.x) + fix(im.y, id.y) + fix(im.w, id.w) + fix(im.h, id.h) + fix(im.opacity, id.opacity);
    }
    return n;
}

bool poster_finite(const poster::Poster& p) {
    if (!fin(p.width) || !fin(p.height) || !std::all_of(p.margins.begin(), p.margins.end(), fin) ||
        !fin(p.grid.gutter) || !fin(p.grid.row_gutter) || !fin(p.grid.baseline)) {
        return false;
    }
    for (const auto& item : p.items) {
        if (const auto* t = std::get_if<poster::TextFrame>(&item)) {
            if (!fin(t->x) || !fin(t->y) || !fin(t->w) || !fin(t->h) || !fin(t->size) || !fin(t->leading) ||
                !fin(t->tracking)) {
                return false;
            }
            for (const auto& v : t->vars) {
                if (!std::isfinite(v.second)) return false;
            }
        } else if (const auto* s = std::get_if<poster::ShapeItem>(&item)) {
            if (!fin(s->x) || !fin(s->y) || !fin(s->w) || !fin(s->h) || !fin(s->stroke_width) ||
                !contours_finite(s->path)) {
                return false;
            }
        }
    }
    return std::all_of(p.images.begin(), p.images.end(), [](const poster::ImageItem& im) {
        return fin(im.x) && fin(im.y) && fin(im.w) && fin(im.h) && fin(im.opacity);
    });
}

std::size_t fix_glyph_features(Glyph& g) {
    std::size_t n = 0;
    for (auto& stroke : g.liquid) {
        n += remove_counted(stroke.nodes, [](const liquid::LiquidNode& node) {
            return !fin(node.x) || !fin(node.y) || !fin(node.r);
        });
    }
    for (auto& [key, list] : g.liquid_base) n += fix_contours(list);
    return n;
}

bool glyph_features_finite(const Glyph& g) {
    for (const auto& stroke : g.liquid) {
        for (const auto& node : stroke.nodes) {
            if (!fin(node.x) || !fin(node.y) || !fin(node.r)) return false;
        }
    }
    return std::all_of(g.liquid_base.begin(), g.liquid_base.end(),
                       [](const auto& e) { return contours_finite(e.second); });
}

}  // namespace

std::size_t Contour::sanitize() {
    std::size_t bad = 0;
    for (const auto& n : nodes) {
        if (!fin(n.x) || !fin(n.y)) ++bad;
    }
    if (bad == 0) return 0;

    auto first_on = std::find_if(nodes.begin(), nodes.end(), [](const Node& n) { return is_on_curve(n.kind); });
    const bool rotated = closed && first_on != nodes.end();
    if (rotated) std::rotate(nodes.begin(), first_on + 1, nodes.end());  // node j comes last

    std::vector<Node> out;
    out.reserve(nodes.size());
    std::vector<Node> pending;
    bool pending_bad = false;
    for (auto& n : nodes) {
        const bool finite = fin(n.x) && fin(n.y);
        if (!is_on_curve(n.kind)) {
            pending_bad = pending_bad || !finite;
            pending.push_back(std::move(n));
            continue;
        }
        if (finite) {
            if (pending_bad) {
                // Its handles are gone: the segment arriving at it becomes straight.
                if (n.kind == NodeKind::Curve) n.kind = NodeKind::Line;
            } else {
                for (auto& h : pending) out.push_back(std::move(h));
            }
            out.push_back(std::move(n));
        }
        pending.clear();
        pending_bad = false;
    }
    if (!closed && !pending_bad) {
        for (auto& h : pending) out.push_back(std::move(h));
    }
    if (closed && !out.empty()) std::rotate(out.begin(), out.end() - 1, out.end());
    nodes = std::move(out);
    return bad;
}

std::size_t Font::sanitize() {
    std::size_t n = 0;
    for (auto& g : glyphs) {
        for (auto& [key, layer] : g.layers) n += fix_layer(layer);
    }
    for (auto& m : masters) n += fix_master(m);
    for (auto& b : boards) n += b.sanitize();

    for (auto& g : glyphs) n += fix_glyph_features(g);
    for (auto& a : axes) n += fix_axis(a);
    for (auto& inst : instances) n += std::erase_if(inst.location, [](const auto& e) { return !fin(e.second); });
    for (auto& r : rules) n += fix_bound(r.min) + fix_bound(r.max);
    for (auto& s : scans) {
        n += fix_layer(s.layer);
        if (s.image) n += fix_image(*s.image);
    }
    if (liquid) n += fix_liquid_style(*liquid);
    for (auto& [id, style] : liquid_masters) n += fix_liquid_style(style);
    if (spacing) {
        const SpacingParams d;
        n += fix(spacing->space, d.space) + fix(spacing->depth, d.depth);
    }
    if (modules) n += fix_modules(*modules);
    for (auto& p : posters) n += fix_poster(p);
    if (cross && (!cross->a.is_finite() || !cross->b.is_finite())) {
        // Copies share the sources: repair a private pair and point this font at it.
        auto repaired = std::make_shared<CrossSource>(*cross);
        n += repaired->a.sanitize() + repaired->b.sanitize();
        cross = std::move(repaired);
    }
    return n;
}

bool Font::is_finite() const {
    for (const auto& g : glyphs) {
        for (const auto& [key, layer] : g.layers) {
            if (!layer_finite(layer)) return false;
        }
    }
    for (const auto& m : masters) {
        if (!master_finite(m)) return false;
    }
    for (const auto& b : boards) {
        if (!b.is_finite()) return false;
    }
    for (const auto& g : glyphs) {
        if (!glyph_features_finite(g)) return false;
    }
    for (const auto& a : axes) {
        if (!axis_finite(a)) return false;
    }
    for (const auto& inst : instances) {
        if (!location_finite(inst.location)) return false;
    }
    for (const auto& r : rules) {
        if (!fin(r.min) || !fin(r.max)) return false;
    }
    for (const auto& s : scans) {
        if (!layer_finite(s.layer) || (s.image && !image_finite(*s.image))) return false;
    }
    if (liquid && !liquid_style_finite(*liquid)) return false;
    for (const auto& [id, style] : liquid_masters) {
        if (!liquid_style_finite(style)) return false;
    }
    if (spacing && (!fin(spacing->space) || !fin(spacing->depth))) return false;
    if (modules && !modules_finite(*modules)) return false;
    for (const auto& p : posters) {
        if (!poster_finite(p)) return false;
    }
    if (cross && (!cross->a.is_finite() || !cross->b.is_finite())) return false;
    return true;
}

}  // namespace quillery::model

namespace quillery::board {

using namespace quillery::model;

std::size_t Board::sanitize() {
    std::size_t n = 0;
    for (auto& c : canvas.contours) {
        for (auto& node : c.nodes) {
            const bool bad = !fin(node.x) || !fin(node.y);
            if (!fin(node.x)) node.x = 0.0;
            if (!fin(node.y)) node.y = 0.0;
            n += bad ? 1 : 0;
        }
    }
    n += fix_layer(canvas);
    for (auto it = items.begin(); it != items.end();) {
        if (auto* g = std::get_if<model::Guide>(&*it)) {
            if (!fin(g->x) || !fin(g->y) || !fin(g->angle)) {
                it = items.erase(it);
                ++n;
                continue;
            }
        } else if (auto* p = std::get_if<Picture>(&*it)) {
            n += fix_image(p->image) + fix(p->opacity, 1.0);
        } else if (auto* s = std::get_if<Staff>(&*it)) {
            const Staff d;
            n += fix(s->x, d.x) + fix(s->y, d.y) + fix(s->width, d.width) + fix(s->ascender, d.ascender) +
                 fix(s->cap_height, d.cap_height) + fix(s->x_height, d.x_height) + fix(s->descender, d.descender);
        } else if (auto* t = std::get_if<TextLine>(&*it)) {
            n += fix(t->x, 0.0) + fix(t->y, 0.0) + fix(t->size, 1000.0);
        } else if (auto* c = std::get_if<GlyphCopy>(&*it)) {
            n += fix(c->x, 0.0) + fix(c->y, 0.0) + fix(c->scale, 1.0);
        } else if (auto* d = std::get_if<Drawing>(&*it)) {
            n += fix_layer(d->layer);
        }
        ++it;
    }
    return n;
}

bool Board::is_finite() const {
    if (!layer_finite(canvas)) return false;
    for (const auto& item : items) {
        if (const auto* g = std::get_if<model::Guide>(&item)) {
            if (!fin(g->x) || !fin(g->y) || !fin(g->angle)) return false;
        } else if (const auto* p = std::get_if<Picture>(&item)) {
            if (!image_finite(p->image) || !fin(p->opacity)) return false;
        } else if (const auto* s = std::get_if<Staff>(&item)) {
            if (!fin(s->x) || !fin(s->y) || !fin(s->width) || !fin(s->ascender) || !fin(s->cap_height) ||
                !fin(s->x_height) || !fin(s->descender)) {
                return false;
            }
        } else if (const auto* t = std::get_if<TextLine>(&item)) {
            if (!fin(t->x) || !fin(t->y) || !fin(t->size)) return false;
        } else if (const auto* c = std::get_if<GlyphCopy>(&item)) {
            if (!fin(c->x) || !fin(c->y) || !fin(c->scale)) return false;
        } else if (const auto* d = std::get_if<Drawing>(&item)) {
            if (!layer_finite(d->layer)) return false;
        }
    }
    return true;
}

}  // namespace quillery::board
