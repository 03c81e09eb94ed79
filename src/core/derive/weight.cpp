// Bolder and lighter masters: outline layers offset (or their nodes moved along their
// normals, which keeps the master interpolable), brush layers widened with their stroke ends
// pulled in, and the check of the new master's place on the weight axis.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/derive/internal.h"
#include "core/edit/edit.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/progress/progress.h"
#include "core/propose/propose.h"

namespace quillery::automate {

using detail::max_of;

namespace {

constexpr double DEFAULT_WEIGHT = 400.0;

std::optional<double> top_of(const model::Layer& layer) {
    const geom::Rect box = geom::bbox(layer.outline());
    if (box.is_empty()) return std::nullopt;
    return box.y1;
}

double stroke_width(const model::Brush& b, double p) {
    const double gamma = max_of(b.gamma, 0.1);
    return max_of(b.min + std::pow(p, gamma) * (b.max - b.min), 1.0);
}

// Moves an open stroke's end towards its neighbour by half of what the stroke widened there,
// so that the widened stroke does not grow longer.
void pull_end(model::Node& end, const model::Node& neighbour, const model::Brush& before, const model::Brush& after) {
    if (end.cap) return;
    double p = end.w && std::isfinite(*end.w) ? *end.w : 1.0;
    p = std::clamp(p, 0.0, 1.0);
    const double t = (stroke_width(after, p) - stroke_width(before, p)) / 2.0;
    const double d = std::hypot(neighbour.x - end.x, neighbour.y - end.y);
    if (!(d > std::abs(t) + 1.0)) return;
    end.x = std::round(end.x + (neighbour.x - end.x) / d * t);
    end.y = std::round(end.y + (neighbour.y - end.y) / d * t);
}

std::string quoted_name(std::string_view name, bool english) {
    return english ? fmt::format("\"{}\"", name) : fmt::format("« {} »", name);
}

}  // namespace

void BrushChange::apply(model::Brush& brush) const {
    if (kind == Widen) {
        brush.min = std::round(max_of(brush.min + 2.0 * dx, 1.0));
        brush.max = std::round(max_of(brush.max + 2.0 * dx, brush.min));
        if (brush.nib == brush::Nib::Broad) brush.edge = std::round(max_of(brush.edge + 2.0 * v, 1.0));
    } else {
        brush.min = std::round(max_of(brush.min * factor, 1.0));
        const double product = brush.max * factor;
        brush.max = std::round(std::isnan(product) ? brush.min + 1.0 : max_of(product, brush.min + 1.0));
    }
}

bool widen_inked_layer(model::Layer& layer, const BrushChange& change, bool pull_ends) {
    if (!layer.ink) return false;
    const model::Brush before = *layer.ink;
    change.apply(*layer.ink);
    const model::Brush& after = *layer.ink;
    for (auto& contour : layer.contours) {
        if (contour.ink) change.apply(*contour.ink);
        if (!pull_ends || contour.closed || contour.nodes.size() < 2) continue;
        std::vector<std::size_t> on;
        for (std::size_t i = 0; i < contour.nodes.size(); ++i) {
            if (contour.nodes[i].kind != model::NodeKind::Off) on.push_back(i);
        }
        if (on.size() < 2) continue;
        auto& nodes = contour.nodes;
        if (std::hypot(nodes[on.back()].x - nodes[on.front()].x, nodes[on.back()].y - nodes[on.front()].y) < 2.0) {
            continue;
        }
        pull_end(nodes[on.front()], nodes[on[1]], before, after);
        pull_end(nodes[on.back()], nodes[on[on.size() - 2]], before, after);
    }
    return true;
}

bool embolden_layer(model::Layer& layer, const EmboldenParams& params, bool backdrop_follows) {
    if (layer.contours.empty()) return false;
    const double v = std::copysign(std::abs(params.dy), params.dx);
    if (layer.ink) {
        widen_inked_layer(layer, BrushChange::widen(params.dx, v), params.keep_height);
        return true;
    }
    const auto old_top = top_of(layer);
    bool changed = false;
    if (params.keep_structure) {
        changed = edit::offset_nodes(layer, params.dx, v) > 0;
    } else {
        changed = edit::offset(layer, {}, params.dx < 0 ? edit::OffsetMode::Inward : edit::OffsetMode::Outward,
                               params.round_corners, std::abs(params.dx), std::abs(params.dy));
    }
    if (!changed) return false;
    if (!params.keep_height) return true;
    const auto new_top = top_of(layer);
    if (old_top && new_top && *old_top > 1.0 && *new_top > 1.0) {
        layer.transform_all({1, 0, 0, *old_top / *new_top, 0, 0}, backdrop_follows);
        round_derived_layer(layer);
    }
    return true;
}

MasterResult weight_master_p(model::Font& font, std::string_view source_id, std::string_view name, double weight,
                             const EmboldenParams& params, bool backdrop_follows, progress::Progress& progress) {
    const double source = detail::coordinate(font, source_id, "wght", DEFAULT_WEIGHT);
    return detail::derive_master(
        font, source_id, name, "wght", "Weight", source, weight,
        [&](model::Layer& layer) { embolden_layer(layer, params, backdrop_follows); }, progress);
}

std::optional<double> master_thickness(const model::Font& font, std::string_view master_id) {
    std::vector<double> values;
    for (const auto& g : font.glyphs) {
        auto it = g.layers.find(master_id);
        if (it != g.layers.end() && it->second.ink) values.push_back((it->second.ink->min + it->second.ink->max) / 2.0);
    }
    if (values.empty()) return propose::stem_width(font, master_id);
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::optional<Message> weight_warning(const model::Font& font, std::string_view new_master_id) {
    const model::Master* fresh = font.master(new_master_id);
    if (!fresh) return std::nullopt;
    auto w0_it = fresh->location.find("wght");
    if (w0_it == fresh->location.end()) return std::nullopt;
    const double w0 = w0_it->second;
    const auto t0 = master_thickness(font, new_master_id);
    if (!t0) return std::nullopt;

    struct Neighbour {
        const model::Master* master = nullptr;
        double weight = 0.0;
        double thickness = 0.0;
    };
    std::optional<Neighbour> lighter, heavier;
    for (const auto& m : font.masters) {
        if (m.id == fresh->id) continue;
        auto w_it = m.location.find("wght");
        if (w_it == m.location.end()) continue;
        const bool same_elsewhere = std::all_of(m.location.begin(), m.location.end(), [&](const auto& entry) {
            if (entry.first == "wght") return true;
            auto other = fresh->location.find(entry.first);
            return other == fresh->location.end() || std::abs(other->second - entry.second) <= 0.5;
        });
        if (!same_elsewhere) continue;
        const auto t = master_thickness(font, m.id);
        if (!t) continue;
        const double w = w_it->second;
        if (w < w0 && (!lighter || w > lighter->weight)) lighter = Neighbour{&m, w, *t};
        if (w > w0 && (!heavier || w < heavier->weight)) heavier = Neighbour{&m, w, *t};
    }
    auto whole = [](double v) { return static_cast<long long>(std::round(v)); };
    if (lighter && 1.05 * lighter->thickness >= *t0) {
        return Message{fmt::format("the new master is no bolder than {} (thickness {} against {}): start from another "
                                   "master or increase the offset",
                                   quoted_name(lighter->master->name, true), whole(*t0), whole(lighter->thickness)),
                       fmt::format("le nouveau master n’est pas plus gras que {} (épaisseur {} contre {}) : partez "
                                   "d’un autre master ou augmentez le décalage",
                                   quoted_name(lighter->master->name, false), whole(*t0), whole(lighter->thickness))};
    }
    if (heavier && *t0 >= 0.95 * heavier->thickness) {
        return Message{fmt::format("the new master is as bold as {} (thickness {} against {}): start from another "
                                   "master or reduce the offset",
                                   quoted_name(heavier->master->name, true), whole(*t0), whole(heavier->thickness)),
                       fmt::format("le nouveau master est aussi gras que {} (épaisseur {} contre {}) : partez d’un "
                                   "autre master ou réduisez le décalage",
                                   quoted_name(heavier->master->name, false), whole(*t0), whole(heavier->thickness))};
    }
    if (lighter && heavier) {
        const double t1 = lighter->thickness, t2 = heavier->thickness;
        const double e = t1 + (w0 - lighter->weight) * (t2 - t1) / (heavier->weight - lighter->weight);
        if (std::abs(*t0 - e) > 0.35 * std::abs(t2 - t1)) {
            return Message{fmt::format("the new master is off the axis: thickness {}, about {} expected between {} and "
                                       "{}; start from another master or change the offset",
                                       whole(*t0), whole(e), quoted_name(lighter->master->name, true),
                                       quoted_name(heavier->master->name, true)),
                           fmt::format("le nouveau master s’écarte de l’axe : épaisseur {}, environ {} attendu entre {} "
                                       "et {} ; partez d’un autre master ou changez le décalage",
                                       whole(*t0), whole(e), quoted_name(lighter->master->name, false),
                                       quoted_name(heavier->master->name, false))};
        }
    }
    return std::nullopt;
}

std::expected<std::vector<std::string>, Message> weight_axis_from_brush(model::Font& font, std::string_view source_id,
                                                                        bool make_light, bool make_bold,
                                                                        double light_factor, double bold_factor,
                                                                        bool backdrop_follows) {
    const double s = detail::coordinate(font, source_id, "wght", DEFAULT_WEIGHT);
    std::vector<double> values;
    for (const auto& g : font.glyphs) {
        auto it = g.layers.find(source_id);
        if (it != g.layers.end() && it->second.ink) values.push_back((it->second.ink->min + it->second.ink->max) / 2.0);
    }
    if (values.empty()) {
        return std::unexpected(
            Message{"no inked layer in this master: skeletonise the drawing first (Path › Skeletonise the drawing)",
                    "aucun calque encré dans ce master : squelettisez d'abord le dessin (Tracé › Squelettiser le dessin)"});
    }
    std::sort(values.begin(), values.end());
    const double m = values[values.size() / 2];
    std::vector<std::string> made;
    auto build = [&](std::string_view name, double weight, double factor) -> std::optional<Message> {
        const model::Master* source = font.master(source_id);
        if (!source) return Message{"master not found", "master introuvable"};
        model::Location location = source->location;
        location.insert_or_assign("wght", weight);
        if (auto refusal = check_free_location(font, location, {"wght", s})) return refusal;
        ensure_axis(font, "wght", "Weight", s, weight);
        auto id = add_master_from(font, source_id, name, location);
        if (!id) return id.error();
        const EmboldenParams params{(factor - 1.0) * m / 2.0, (factor - 1.0) * m / 2.0, true, true, true};
        for (auto& g : font.glyphs) {
            auto it = g.layers.find(*id);
            if (it == g.layers.end()) continue;
            model::Layer& layer = it->second;
            if (layer.ink) {
                widen_inked_layer(layer, BrushChange::scale(factor), true);
            } else if (!layer.contours.empty()) {
                embolden_layer(layer, params, backdrop_follows);
            }
        }
        made.push_back(*id);
        return std::nullopt;
    };
    if (make_light) {
        if (auto err = build("Light", 300.0, light_factor)) return std::unexpected(std::move(*err));
    }
    if (make_bold) {
        if (auto err = build("Bold", 700.0, bold_factor)) return std::unexpected(std::move(*err));
    }
    font.reindex();
    return made;
}

}  // namespace quillery::automate
