// Repair of non-finite numbers. A number that is not finite is written to the project
// file as null, which the reader refuses wherever a plain number is expected; every such
// number is therefore covered here, so that a font that saves also loads again. Each record
// lists its numbers once, in the `walk_numbers` beside it; the font's own walk is here.
#include <algorithm>
#include <cmath>

#include "core/model/font.h"
#include "core/model/repair.h"

namespace quillery::model {

namespace repair {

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
        if (it->ink) n += fix(*it->ink);
        ++it;
    }
    return n;
}

bool contours_finite(const std::vector<Contour>& list) {
    for (const auto& c : list) {
        for (const auto& node : c.nodes) {
            if (!fin(node.x) || !fin(node.y)) return false;
        }
        if (c.ink && !Check::finite(*c.ink)) return false;
    }
    return true;
}

}  // namespace repair

namespace {

using repair::fin;

template <class F, class W>
    requires std::same_as<std::remove_const_t<F>, Font>
void walk_font(F& font, W& w) {
    using Record = ImportNotes::Repair::Record;
    // A layer is placed by its master's id; the repairs name the master (Font::sanitize).
    for (auto& g : font.glyphs) {
        for (auto& [key, layer] : g.layers) {
            w.place(Record::layer, g.name, key);
            walk_numbers(layer, w);
        }
    }
    for (auto& m : font.masters) {
        w.place(Record::master, m.name.empty() ? m.id : m.name);
        walk_numbers(m, w);
    }
    w.place(Record::other);
    for (auto& b : font.boards) w.record(b);
    for (auto& g : font.glyphs) {
        w.place(Record::glyph, g.name);
        walk_numbers(g, w);
    }
    for (auto& a : font.axes) {
        w.place(Record::axis, a.tag);
        walk_numbers(a, w);
    }
    for (auto& inst : font.instances) {
        w.place(Record::instance, inst.name);
        w.location(inst.location);
    }
    for (auto& r : font.rules) {
        w.place(Record::rule, r.name);
        walk_numbers(r, w);
    }
    w.place(Record::other);
    for (auto& s : font.scans) w.record(s);
    w.record(font.liquid);
    for (auto& [id, style] : font.liquid_masters) w.record(style);
    w.record(font.spacing);
    w.record(font.modules);
    for (auto& p : font.posters) w.record(p);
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

std::size_t Font::sanitize(std::vector<ImportNotes::Repair>* where) {
    repair::Fix w;
    w.where = where;
    const std::size_t before = where ? where->size() : 0;
    walk_font(*this, w);
    // The layers repaired, under their masters' names.
    for (std::size_t i = before; where && i < where->size(); ++i) {
        ImportNotes::Repair& r = (*where)[i];
        if (r.record != ImportNotes::Repair::Record::layer) continue;
        for (const Master& m : masters)
            if (m.id == r.layer) {
                if (!m.name.empty()) r.layer = m.name;
                break;
            }
    }
    if (cross && (!cross->a.is_finite() || !cross->b.is_finite())) {
        // Copies share the sources: repair a private pair and point this font at it.
        auto repaired = std::make_shared<CrossSource>(*cross);
        w.place(ImportNotes::Repair::Record::other);
        w.hit(repaired->a.sanitize() + repaired->b.sanitize(), ImportNotes::Repair::other_values);
        cross = std::move(repaired);
    }
    return w.n;
}

bool Font::is_finite() const {
    repair::Check w;
    walk_font(*this, w);
    return w.n == 0 && (!cross || (cross->a.is_finite() && cross->b.is_finite()));
}

}  // namespace quillery::model

namespace quillery::board {

std::size_t Board::sanitize() { return model::repair::fix(*this); }

bool Board::is_finite() const { return model::repair::Check::finite(*this); }

}  // namespace quillery::board
