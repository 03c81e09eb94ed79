// The glyph mesh cache: tessellated glyph layers for one font revision, with the frame
// budget of the font overview and the meshes of colour glyphs.
#include <algorithm>

#include "app/ui/draw/draw.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::ui::draw {

namespace {

constexpr float cache_tolerance = 0.25f;
// The points a whole glyph's mesh hands to the tessellator at most: past it (a glyph of
// hundreds of thousands of contours, a contour of a million nodes) the mesh is the thinned
// stand-in, made in a bounded time instead of minutes.
constexpr std::size_t whole_point_budget = 12000;

FillMesh whole_mesh(const geom::BezPath& path) {
    bool reduced = false;
    return tessellate_fill_within(path, cache_tolerance, whole_point_budget, reduced);
}
constexpr std::uint16_t text_colour = 0xFFFF;

// A palette entry as a toolkit colour: none for the text colour, opaque black past the
// palette's end.
std::optional<ImU32> palette_entry(const model::Font& font, std::uint16_t index) {
    if (index == text_colour) return std::nullopt;
    const auto* palette = font.palettes.empty() ? nullptr : &font.palettes.front();
    if (palette == nullptr || index >= palette->size()) return IM_COL32(0, 0, 0, 255);
    return colour_from_rgba((*palette)[index]);
}

}  // namespace

void GlyphMeshCache::check(std::uint64_t revision) {
    if (revision == revision_) return;
    plain_.clear();
    stand_ins_.clear();
    coloured_.clear();
    layer_colours_.reset();
    colour_state_ = ColourState::Unknown;
    revision_ = revision;
}

SharedMesh GlyphMeshCache::plain(const model::Font& font, std::uint64_t revision, std::size_t glyph,
                                 std::string_view layer_id) {
    check(revision);
    Key key{glyph, std::string(layer_id)};
    if (auto it = plain_.find(key); it != plain_.end()) return it->second;
    geom::BezPath path;
    if (glyph < font.glyphs.size()) {
        if (auto it = font.glyphs[glyph].layers.find(layer_id); it != font.glyphs[glyph].layers.end()) {
            font.append_layer_path(it->second, layer_id, geom::Affine{}, 0, path);
        }
    }
    auto mesh = std::make_shared<const FillMesh>(whole_mesh(path));
    plain_.emplace(std::move(key), mesh);
    return mesh;
}

void GlyphMeshCache::begin_budget(Clock::time_point now) {
    budget_start_ = now;
    budget_count_ = 0;
}

bool GlyphMeshCache::take_build(Clock::time_point now) {
    if (!budget_start_) begin_budget(now);
    if (budget_count_ >= 4 && now - *budget_start_ >= std::chrono::milliseconds(24)) return false;
    ++budget_count_;
    return true;
}

std::optional<SharedMesh> GlyphMeshCache::cell_shapes(const model::Font& font, std::uint64_t revision,
                                                      std::size_t glyph, std::string_view layer_id,
                                                      Clock::time_point now) {
    check(revision);
    Key key{glyph, std::string(layer_id)};
    if (auto it = plain_.find(key); it != plain_.end()) return it->second;
    if (auto it = stand_ins_.find(key); it != stand_ins_.end()) return it->second;
    if (!take_build(now)) return std::nullopt;
    geom::BezPath path;
    if (glyph < font.glyphs.size()) {
        if (auto it = font.glyphs[glyph].layers.find(layer_id); it != font.glyphs[glyph].layers.end()) {
            font.append_layer_path(it->second, layer_id, geom::Affine{}, 0, path);
        }
    }
    bool reduced = false;
    auto mesh = std::make_shared<const FillMesh>(tessellate_fill_within(path, cache_tolerance, cell_point_budget, reduced));
    (reduced ? stand_ins_ : plain_).emplace(std::move(key), mesh);
    return mesh;
}

std::optional<ColouredList> GlyphMeshCache::coloured(const model::Font& font, std::uint64_t revision,
                                                     std::size_t glyph, std::string_view layer_id) {
    check(revision);
    if (colour_state_ == ColourState::Unknown) {
        const bool any = std::ranges::any_of(font.glyphs, [](const model::Glyph& g) { return !g.color_layers.empty(); });
        colour_state_ = any ? ColourState::Some : ColourState::None;
    }
    if (colour_state_ == ColourState::None) return std::nullopt;
    Key key{glyph, std::string(layer_id)};
    if (auto it = coloured_.find(key); it != coloured_.end()) return it->second;
    if (glyph >= font.glyphs.size()) return std::nullopt;
    const model::Glyph& g = font.glyphs[glyph];
    std::optional<ColouredList> result;
    if (!g.color_layers.empty()) {
        auto list = std::make_shared<std::vector<ColouredMesh>>();
        for (const model::ColorLayer& layer : g.color_layers) {
            list->push_back({whole_mesh(font.glyph_path(layer.glyph, layer_id)),
                             palette_entry(font, layer.color)});
        }
        result = std::move(list);
    } else {
        if (!layer_colours_) {
            // Every glyph that serves as a colour layer, with the first palette entry it is given.
            layer_colours_.emplace();
            for (const model::Glyph& other : font.glyphs) {
                for (const model::ColorLayer& layer : other.color_layers) layer_colours_->try_emplace(layer.glyph, layer.color);
            }
        }
        if (auto it = layer_colours_->find(g.name); it != layer_colours_->end()) {
            geom::BezPath path;
            if (auto l = g.layers.find(layer_id); l != g.layers.end()) path = font.layer_path(l->second, layer_id);
            auto list = std::make_shared<std::vector<ColouredMesh>>();
            list->push_back({whole_mesh(path), palette_entry(font, it->second)});
            result = std::move(list);
        }
    }
    coloured_.emplace(std::move(key), result);
    return result;
}

void GlyphMeshCache::store_path(std::uint64_t revision, std::size_t glyph, std::string_view layer_id,
                                const geom::BezPath& path) {
    check(revision);
    Key key{glyph, std::string(layer_id)};
    if (plain_.contains(key)) return;
    plain_.emplace(std::move(key), std::make_shared<const FillMesh>(whole_mesh(path)));
}

}  // namespace quillery::ui::draw
