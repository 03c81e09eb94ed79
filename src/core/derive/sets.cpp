// New glyph sets in every master at once: small caps from the capitals, superiors, inferiors,
// numerators, denominators and the fraction slash from the figures, and tabular figures. Each
// new glyph starts as a decomposed copy of its base, so it stays compatible across masters.
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "core/derive/internal.h"
#include "core/edit/edit.h"
#include "core/glyphdata/glyphdata.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/progress/progress.h"
#include "core/propose/propose.h"

namespace quillery::automate {

namespace {

constexpr std::array<std::string_view, 10> FIGURES{"zero", "one",   "two",   "three", "four",
                                                   "five", "six", "seven", "eight", "nine"};

struct FormKind {
    std::string_view suffix;
    double shift;  // in cap heights
};
constexpr std::array<FormKind, 4> FORMS{{{"sups", 0.55}, {"subs", -0.18}, {"numr", 0.4}, {"dnom", 0.0}}};

// Cap height of the master a brace layer takes its metrics from, when it is no master.
constexpr double FALLBACK_CAP_HEIGHT = 700.0;
// Thickening by less than this is not worth moving nodes for.
constexpr double MIN_THICKENING = 0.5;

std::vector<std::size_t> figures_of(const model::Font& font) {
    std::vector<std::size_t> out;
    for (auto name : FIGURES) {
        if (auto i = font.glyph_index(name)) out.push_back(*i);
    }
    return out;
}

// The derived glyph under its new name; 0 when the name is taken.
int derive_named(model::Font& font, std::size_t base, std::string name, const LayerAdjust& adjust) {
    if (font.glyph(name)) return 0;
    model::Glyph glyph = font.glyphs[base];
    glyph.name = std::move(name);
    glyph.unicodes.clear();
    glyph.note.clear();
    for (auto& [key, layer] : glyph.layers) {
        edit::decompose(font, layer, key);
        adjust(font, key, layer);
        round_derived_layer(layer);
    }
    font.add_glyph(std::move(glyph));
    return 1;
}

const model::Master* metrics_master(const model::Font& font, std::string_view key) {
    if (const model::Master* m = font.master(key)) return m;
    const model::Location location = model::brace_location(key).value_or(model::Location{});
    const model::Master* best = nullptr;
    double best_d = 0.0;
    for (const auto& m : font.masters) {
        const double d = model::location_distance_sq(font.axes, m, location);
        if (!best || d < best_d) {
            best = &m;
            best_d = d;
        }
    }
    return best;
}

std::string lower_name(std::string_view name) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<std::int32_t>(name.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

void scale_layer(model::Layer& layer, double f, double rise) {
    layer.transform({f, 0, 0, f, 0, rise});
    layer.width = std::round(layer.width * f);
}

}  // namespace

int derive_suffixed_glyph(model::Font& font, std::size_t base, std::string_view suffix, const LayerAdjust& adjust) {
    if (base >= font.glyphs.size()) return 0;
    return derive_named(font, base, font.glyphs[base].name + "." + std::string(suffix), adjust);
}

void thicken_scaled(const model::Font& font, std::string_view master_id, model::Layer& layer, double scale,
                    bool backdrop_follows) {
    const auto s = propose::stem_width(font, master_id);
    if (!s) return;
    const double b = (1.0 - scale) * *s / 2.0;
    if (b <= MIN_THICKENING || layer.contours.empty()) return;
    const geom::Rect before = geom::bbox(layer.outline());
    edit::offset_nodes(layer, b, 0.6 * b);
    const geom::Rect after = geom::bbox(layer.outline());
    if (!before.is_empty() && !after.is_empty() && before.y1 > 1.0 && after.y1 > 1.0) {
        layer.transform_all({1, 0, 0, before.y1 / after.y1, 0, 0}, backdrop_follows);
    }
}

std::size_t small_caps_p(model::Font& font, const ScaleParams& params, bool backdrop_follows,
                         progress::Progress& progress) {
    std::vector<std::string> candidates;
    for (const auto& g : font.glyphs) {
        if (g.export_ && g.name.find('.') == std::string::npos &&
            glyphdata::category(g) == glyphdata::Category::Uppercase) {
            candidates.push_back(g.name);
        }
    }
    progress.total.store(candidates.size(), std::memory_order_relaxed);
    const LayerAdjust adjust = [&params, backdrop_follows](const model::Font& f, std::string_view key,
                                                           model::Layer& layer) {
        const model::Master* m = metrics_master(f, key);
        double factor = 0.72;
        if (params.scale > 0.0) {
            factor = params.scale;
        } else if (m && m->cap_height > 0.0) {
            factor = std::min(m->x_height * 1.05 / m->cap_height, 0.95);
        }
        scale_layer(layer, factor, 0.0);
        if (params.compensate) thicken_scaled(f, key, layer, factor, backdrop_follows);
    };
    std::size_t count = 0;
    for (const auto& name : candidates) {
        if (progress.cancelled()) break;
        progress.step();
        const auto base = font.glyph_index(name);
        if (base) count += static_cast<std::size_t>(derive_named(font, *base, lower_name(name) + ".sc", adjust));
    }
    font.reindex();
    return count;
}

std::size_t small_forms_p(model::Font& font, std::span<const std::uint8_t> kinds, const ScaleParams& params,
                          bool backdrop_follows, progress::Progress& progress) {
    const std::vector<std::size_t> figures = figures_of(font);
    progress.total.store(kinds.size() * figures.size(), std::memory_order_relaxed);
    std::size_t count = 0;
    bool stopped = false;
    for (std::uint8_t kind : kinds) {
        if (kind >= FORMS.size()) continue;
        const FormKind form = FORMS[kind];
        const LayerAdjust adjust = [&params, form, backdrop_follows](const model::Font& f, std::string_view key,
                                                                 model::Layer& layer) {
            const model::Master* m = f.master(key);
            const double cap = m ? m->cap_height : FALLBACK_CAP_HEIGHT;
            scale_layer(layer, params.scale, cap * form.shift);
            if (params.compensate) thicken_scaled(f, key, layer, params.scale, backdrop_follows);
        };
        for (std::size_t figure : figures) {
            if (progress.cancelled()) {
                stopped = true;
                break;
            }
            progress.step();
            count += static_cast<std::size_t>(derive_suffixed_glyph(font, figure, form.suffix, adjust));
        }
        if (stopped) break;
    }
    const bool fractions = std::find(kinds.begin(), kinds.end(), Numerator) != kinds.end() &&
                           std::find(kinds.begin(), kinds.end(), Denominator) != kinds.end();
    if (!stopped && fractions && !font.glyph("fraction")) {
        double width = 0.0;
        for (const auto& m : font.masters) width = std::max(width, 0.4 * m.x_height);
        model::Glyph slash = model::Glyph::make("fraction", 0x2044);
        for (const auto& m : font.masters) {
            model::Layer layer;
            layer.width = std::round(width);
            slash.layers.insert_or_assign(m.id, std::move(layer));
        }
        font.add_glyph(std::move(slash));
        ++count;
    }
    font.reindex();
    return count;
}

void centre_in_width(const std::map<std::string, double, std::less<>>& table, const model::Font&,
                     std::string_view key, model::Layer& layer) {
    auto it = table.find(key);
    if (it == table.end()) return;
    const double dx = std::round((it->second - layer.width) / 2.0);
    layer.transform({1, 0, 0, 1, dx, 0});
    layer.width = it->second;
}

std::size_t tabular_figures_p(model::Font& font, progress::Progress& progress) {
    const std::vector<std::size_t> figures = figures_of(font);
    if (figures.empty()) return 0;
    std::map<std::string, double, std::less<>> table;
    for (const auto& m : font.masters) {
        double drawn = 0.0, any = 0.0;
        bool some_drawn = false;
        for (std::size_t i : figures) {
            auto it = font.glyphs[i].layers.find(m.id);
            if (it == font.glyphs[i].layers.end()) continue;
            const model::Layer& layer = it->second;
            any = std::max(any, layer.width);
            if (!layer.contours.empty() || !layer.components.empty()) {
                drawn = std::max(drawn, layer.width);
                some_drawn = true;
            }
        }
        table.insert_or_assign(m.id, std::round(some_drawn ? drawn : any));
    }
    progress.total.store(figures.size(), std::memory_order_relaxed);
    const LayerAdjust adjust = [&table](const model::Font& f, std::string_view key, model::Layer& layer) {
        centre_in_width(table, f, key, layer);
    };
    std::size_t count = 0;
    for (std::size_t figure : figures) {
        if (progress.cancelled()) break;
        progress.step();
        count += static_cast<std::size_t>(derive_suffixed_glyph(font, figure, "tf", adjust));
    }
    font.reindex();
    return count;
}

}  // namespace quillery::automate
