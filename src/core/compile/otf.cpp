// The OpenType road: the TrueType binary of the pipeline reopened for its glyph order and
// names, its outlines replaced by the model's cubics in a CFF table with PostScript hints.
#include <algorithm>
#include <exception>
#include <optional>
#include <stop_token>
#include <thread>
#include <unordered_map>

#include <fmt/format.h>

#include "core/align/align.h"
#include "core/brush/brush.h"
#include "core/cff/cff.h"
#include "core/compile/builder.h"
#include "core/compile/compile.h"
#include "core/glyphdata/glyphdata.h"
#include "core/hint_ps/hint_ps.h"
#include "core/model/glyph.h"
#include "core/model/tables.h"
#include "core/sfnt/sfnt.h"

namespace quillery::compile {

namespace {

constexpr int MAX_OUTLINE_DEPTH = 16;

cff::Path cff_path(const geom::BezPath& path) {
    cff::Path out;
    out.reserve(path.elements.size());
    using K = geom::PathEl::Kind;
    auto p = [](geom::Point q) { return cff::Point{q.x, q.y}; };
    for (const auto& e : path.elements) {
        switch (e.kind) {
        case K::MoveTo: out.push_back({cff::PathElement::move_to, {p(e.p[0])}}); break;
        case K::LineTo: out.push_back({cff::PathElement::line_to, {p(e.p[0])}}); break;
        case K::QuadTo: out.push_back({cff::PathElement::quad_to, {p(e.p[0]), p(e.p[1])}}); break;
        case K::CubicTo: out.push_back({cff::PathElement::curve_to, {p(e.p[0]), p(e.p[1]), p(e.p[2])}}); break;
        case K::ClosePath: out.push_back({cff::PathElement::close, {}}); break;
        }
    }
    return out;
}

std::string without_spaces(std::string text) {
    std::erase(text, ' ');
    return text;
}

Error no_master_message() { return Error{.kind = Error::Kind::no_master}; }

// The drawing of each glyph that the binary will hold, and its stems.
struct Drawn {
    std::vector<cff::GlyphOutline> outlines;
    std::vector<cff::GlyphStems> stems;
    std::unordered_map<std::string_view, std::size_t> index;  // glyph name → position
    std::vector<std::string> unmerged;                        // the glyphs whose ink could not be merged
};

geom::BezPath named_outline(const model::Font& font, const model::Layer& layer, std::string_view name,
                            std::string_view master_id, int depth, std::vector<std::string>* unmerged);

cff::Path drawing(const model::Font& font, const model::Glyph& glyph, const model::Layer& layer, const std::string& master_id,
                  std::vector<std::string>& unmerged) {
    return cff_path(named_outline(font, layer, glyph.name, master_id, 0, &unmerged));
}

const model::Layer* master_layer(const model::Glyph* glyph, const std::string& master_id) {
    if (!glyph) return nullptr;
    auto it = glyph->layers.find(master_id);
    return it != glyph->layers.end() ? &it->second : nullptr;
}

// Each exported glyph's drawing and stems. The stems depend on nothing but the drawing, so
// they are found while the TrueType binary is built; its glyph order is applied afterwards.
Drawn drawn_glyphs(const model::Font& font, const std::string& master_id, std::stop_token stop) {
    Drawn out;
    for (const auto& glyph : font.glyphs) {
        if (stop.stop_requested()) return {};
        const model::Layer* layer = glyph.export_ ? master_layer(&glyph, master_id) : nullptr;
        if (!layer) continue;
        out.index.emplace(glyph.name, out.outlines.size());
        out.outlines.push_back({glyph.name, drawing(font, glyph, *layer, master_id, out.unmerged)});
    }
    if (stop.stop_requested()) return {};
    out.stems = hint_ps::all_glyph_hints(out.outlines);
    return out;
}

// The names of the binary's glyphs (`names`, their own) as the TrueType build gives them: their
// production names unless the font turns them off.
std::vector<std::string> production_names(const model::Font& font, const std::vector<std::string>& names) {
    if (!font.info.tables->production_names.value_or(true)) return names;
    return binary_glyph_names(names, [&](const std::string& name) -> std::optional<std::string> {
        const model::Glyph* glyph = font.glyph(name);
        if (!glyph) return std::nullopt;
        std::string production = glyphdata::production_name(font, *glyph);
        if (production.empty() || production == name) return std::nullopt;
        return production;
    });
}

// `font` has its components aligned already.
Result road(const model::Font& font, std::vector<Error>* warnings) {
    if (font.masters.empty()) return std::unexpected(no_master_message());
    const model::Master& master = font.masters.front();
    const std::string& m = master.id;

    Drawn drawn;
    std::exception_ptr drawn_error;
    std::jthread drawing_thread([&](std::stop_token stop) {
        try {
            drawn = drawn_glyphs(font, m, stop);
        } catch (...) {
            drawn_error = std::current_exception();
        }
    });
    // The TrueType binary keeps the glyphs' own names, by which the drawings are found; the
    // charset takes their production names.
    auto ttf = build_aligned_ttf(font, {.warnings = warnings, .own_names = true});
    if (!ttf) return ttf;

    auto compiled = sfnt::Compiled::create(*ttf);
    if (!compiled) return std::unexpected(Error::worded(std::move(compiled.error())));
    drawing_thread.join();
    if (drawn_error) std::rethrow_exception(drawn_error);

    const auto& names = compiled->glyph_names();
    const std::vector<std::string> charset = production_names(font, names);
    const unsigned count = compiled->reader().glyph_count();
    std::vector<cff::GlyphOutline> outlines;
    outlines.reserve(count);
    // Each glyph's stems are found once: for the font-wide widths and for its charstring.
    std::vector<cff::GlyphStems> stems;
    stems.reserve(count);
    for (unsigned k = 0; k < count; ++k) {
        cff::GlyphOutline g;
        g.name = k < names.size() ? names[k] : std::string();
        if (auto it = drawn.index.find(g.name); it != drawn.index.end()) {
            g.path = std::move(drawn.outlines[it->second].path);
            stems.push_back(std::move(drawn.stems[it->second]));
            drawn.index.erase(it);
        } else {
            // A glyph that the binary holds beyond the exported ones: drawn and hinted here.
            const model::Glyph* glyph = font.glyph(g.name);
            const model::Layer* layer = master_layer(glyph, m);
            g.path = layer ? drawing(font, *glyph, *layer, m, drawn.unmerged) : compiled->outline(k);
            stems.push_back(hint_ps::glyph_hints(g.path));
        }
        if (k < charset.size()) g.name = charset[k];
        outlines.push_back(std::move(g));
    }

    // The glyphs whose ink the drawings could not merge (the TrueType build says most of them already).
    detail::note_unmerged(warnings, drawn.unmerged);

    std::string ps_name = sfnt::name_string(*ttf, 6).value_or(
        fmt::format("{}-{}", without_spaces(font.info.family), without_spaces(master.name)));
    std::string full_name = sfnt::name_string(*ttf, 4).value_or(fmt::format("{} {}", font.info.family, master.name));
    auto font_wide = hint_ps::font_hints_from_stems(font, m, stems);
    cff::Hints hints{std::move(font_wide), &hint_ps::glyph_hints, std::move(stems)};
    std::optional<cff::OverlongCharstring> overlong;
    // The TrueType build sets head flags bit 1 from its own side bearings; a CFF font keeps the
    // flags the source states, as fontmake writes them.
    const auto head_flags = static_cast<std::uint16_t>(font.info.tables->head_flags.value_or(detail::DERIVED_HEAD_FLAGS));
    auto otf = cff::otf_from_ttf(*ttf, outlines, ps_name, font.info.family, full_name, font.info.upm, hints, &overlong, head_flags);
    if (overlong) return std::unexpected(detail::fault(Error::Kind::charstring_too_long, names.at(overlong->glyph)));
    return detail::worded_result(std::move(otf));
}

}  // namespace

namespace {

// The outline of `layer`, the layer of the glyph `name`: an inked layer as the static export
// inks it, the glyph added to `unmerged` (once) when its ink could not be merged.
geom::BezPath named_outline(const model::Font& font, const model::Layer& layer, std::string_view name,
                            std::string_view master_id, int depth, std::vector<std::string>* unmerged) {
    std::optional<model::Layer> inked;
    if (layer.ink) {
        auto [drawn, merged] = brush::ink_for_static_checked(layer);
        if (!merged && !name.empty() && unmerged && std::ranges::find(*unmerged, name) == unmerged->end())
            unmerged->emplace_back(name);
        inked = std::move(drawn);
    }
    const model::Layer& drawn = inked ? *inked : layer;
    geom::BezPath out;
    for (const auto& c : drawn.contours) {
        if (!c.closed) continue;
        const auto on = std::count_if(c.nodes.begin(), c.nodes.end(), [](const model::Node& n) { return model::is_on_curve(n.kind); });
        if (on >= 2) c.append_to(out);
    }
    if (depth >= MAX_OUTLINE_DEPTH) return out;
    for (const auto& component : layer.components) {
        const model::Glyph* base = font.glyph(component.base);
        if (!base) continue;
        auto it = base->layers.find(master_id);
        if (it == base->layers.end()) continue;
        out.append(geom::transform(named_outline(font, it->second, base->name, master_id, depth + 1, unmerged), component.xform));
    }
    return out;
}

}  // namespace

geom::BezPath glyph_outline(const model::Font& font, const model::Layer& layer, std::string_view master_id, int depth,
                            std::vector<std::string>* unmerged) {
    std::string_view name;
    if (layer.ink)
        for (const auto& g : font.glyphs)
            for (const auto& [key, own] : g.layers)
                if (&own == &layer) name = g.name;
    return named_outline(font, layer, name, master_id, depth, unmerged);
}

Result otf_from_compiled(const model::Font& font, std::vector<Error>* warnings) {
    if (auto resolved = align::resolved(font)) return road(*resolved, warnings);
    return road(font, warnings);
}

Result compile_master_otf(const model::Font& font, std::string_view master_id, std::vector<Error>* warnings) {
    if (font.masters.empty()) return std::unexpected(no_master_message());
    return road(aligned_master(font, master_id), warnings);
}

Result compile_instance_otf(const model::Font& font, const model::Location& location, std::string_view name,
                            std::vector<Error>* warnings) {
    if (font.masters.empty()) return std::unexpected(no_master_message());
    model::Instance instance;
    instance.name = std::string(name);
    instance.location = location;
    return compile_instance_otf(font, instance, warnings);
}

Result compile_instance_otf(const model::Font& font, const model::Instance& instance, std::vector<Error>* warnings) {
    auto made = instance_font(font, instance);
    if (!made) return std::unexpected(std::move(made.error()));
    detail::note_unmerged(warnings, merge_overlaps(*made, true));
    return road(*made, warnings);
}

}  // namespace quillery::compile
