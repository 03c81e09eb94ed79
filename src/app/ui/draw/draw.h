// Painting outlines with the toolkit: filled paths as triangle meshes (holes and overlaps
// need a real tessellator, the toolkit only fills convex shapes), stroked paths as polylines,
// placed images as textured quads, and the cache of tessellated glyphs that every view
// shares, dropped whenever the font changes.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <imgui.h>

#include "core/geom/geom.h"

namespace quillery::model {
struct Font;
}
namespace quillery::propose {
struct Proposal;
struct ProposalSource;
}  // namespace quillery::propose

namespace quillery::ui::draw {

// A tessellated fill in font units: x, y pairs and three indices per triangle. `outline`
// holds one byte per triangle whose bit k says that the edge from its k-th to its next
// vertex lies on the fill's border (empty when unknown).
struct FillMesh {
    std::vector<float> xy;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint8_t> outline;

    std::size_t vertex_count() const { return xy.size() / 2; }
    bool empty() const { return indices.empty(); }
};
using SharedMesh = std::shared_ptr<const FillMesh>;

// The box of a mesh's vertices in font units; none for an empty mesh.
struct MeshBounds {
    float x0 = 0.f, y0 = 0.f, x1 = 0.f, y1 = 0.f;
};
std::optional<MeshBounds> mesh_bounds(const FillMesh& mesh);

// Non-zero fill of `path`, curves flattened within max(tolerance, 0.001) units. Open
// subpaths are filled as if closed; elements before the first move-to are dropped. A
// tessellator error gives an empty mesh. When every ring turns the same way, repeated
// copies of a ring are tessellated once (they add nothing to the fill).
FillMesh tessellate_fill(const geom::BezPath& path, float tolerance);

// `tessellate_fill` for drawings of any size: a path that flattens into more than
// `max_points` points (copies that add nothing to the fill not counted, a ring that winds k
// times round itself counted k times) is first thinned
// (curves taken as their chords when the path has more elements than the budget, then
// every k-th point of each ring kept), so the
// tessellator never sees more than about `max_points` points. `reduced` tells whether the
// mesh is such a stand-in. A path whose thinned rings all vanish is stood in for by its box.
FillMesh tessellate_fill_within(const geom::BezPath& path, float tolerance, std::size_t max_points, bool& reduced);

// Adds the mesh at origin (ox, oy) and `scale` points per unit, y turned downwards, in
// `colour`. The toolkit's indices are 16 bits: a mesh of more than 65,535 vertices is
// added in several pieces, each with vertices of its own.
void place_mesh(ImDrawList* painter, const FillMesh& mesh, ImU32 colour, float ox, float oy, float scale);

// `place_mesh` with a soft border: every border edge of the mesh gets a fringe one pixel
// wide that fades from `colour` to transparent outwards, as the toolkit's own shapes do.
// A mesh without border flags is placed as by `place_mesh`.
void place_mesh_smooth(ImDrawList* painter, const FillMesh& mesh, ImU32 colour, float ox, float oy, float scale);

// Tessellates at about a fifth of a point (min(max(0.2 / scale, 0.002), 2) units) and places;
// a drawing past 12,000 points is filled by its thinned stand-in.
void fill_path(ImDrawList* painter, const geom::BezPath& path, ImU32 colour, float ox, float oy, float scale);

// The fills of one outline kept between frames, by the tolerance each was made at (the last
// few). Its owner keeps it beside the outline and drops it whenever the outline changes.
struct KeptFill {
    static constexpr std::size_t kept = 3;
    std::vector<std::pair<float, FillMesh>> meshes;  // the most recently made last
};
// `fill_path` of an outline whose fill at this scale's tolerance may be kept in `kept`: the same
// picture, tessellated only when no kept fill has that tolerance.
void fill_path(ImDrawList* painter, const geom::BezPath& path, KeptFill& kept, ImU32 colour, float ox, float oy,
               float scale);

// One polyline per subpath, curves cut into ceil(0.8·sqrt(L / tol)) steps (1 to 64) with
// tol about 0.15 point; non-finite points are skipped. Width ≤ 0 or a transparent colour
// draws nothing.
void stroke_path(ImDrawList* painter, const geom::BezPath& path, ImU32 colour, float width, float ox, float oy,
                 float scale);

// The screen polylines `stroke_path` draws, for callers that dash them or test them.
struct Polyline {
    std::vector<ImVec2> points;
    bool closed = false;
};
std::vector<Polyline> stroke_polylines(const geom::BezPath& path, float ox, float oy, float scale);

// A textured quad: corners in order get texture coordinates (0,0), (1,0), (1,1), (0,1).
void image_quad(ImDrawList* painter, ImTextureID texture, const ImVec2 corners[4], ImU32 tint);

// A dashed open polyline: `dash` points drawn, `gap` points left, the phase starting at
// the first point.
void dashed_polyline(ImDrawList* painter, const std::vector<ImVec2>& points, bool closed, ImU32 colour, float width,
                     float dash, float gap);

// Colours are straight-alpha: "faded by f" scales the alpha alone, min(255, trunc(a·f + 0.5)),
// which shows the same pixels as scaling every premultiplied channel.
ImU32 faded(ImU32 colour, float f);
// A font palette colour (straight RGBA, red first) as a toolkit colour; none stays none.
std::optional<ImU32> colour_from_rgba(std::optional<std::array<std::uint8_t, 4>> rgba);

// ---- Glyph mesh cache ----

// A mesh with its own colour, or none for the caller's ink.
struct ColouredMesh {
    FillMesh mesh;
    std::optional<ImU32> colour;
};
using ColouredList = std::shared_ptr<const std::vector<ColouredMesh>>;

// The tessellated glyphs of one font revision, keyed by glyph index and layer id. Every
// call with another revision empties the cache first. Interface thread only.
class GlyphMeshCache {
public:
    using Clock = std::chrono::steady_clock;

    // The glyph's layer with its components, tessellated at 0.25 unit (past 12,000 points,
    // its thinned stand-in); an empty mesh (kept too) when the glyph or layer is missing.
    SharedMesh plain(const model::Font& font, std::uint64_t revision, std::size_t glyph, std::string_view layer_id);
    // `plain` within a frame's budget: after 4 builds and 24 ms since `begin_budget`,
    // misses give none (the caller draws them on a later frame). A drawing that flattens
    // into more than `cell_point_budget` points gets a thinned stand-in, kept apart from
    // `plain`, whose stand-ins begin at 12,000 points.
    std::optional<SharedMesh> cell_shapes(const model::Font& font, std::uint64_t revision, std::size_t glyph,
                                          std::string_view layer_id, Clock::time_point now);
    void begin_budget(Clock::time_point now);
    // Counts one more build in the frame's budget and says whether it may be made: false
    // once 4 builds were made and 24 ms have passed since `begin_budget`. The overview's
    // other meshes (its ghosts) are made within the same budget as its cells.
    bool take_build(Clock::time_point now);
    static constexpr std::size_t cell_point_budget = 4000;
    // Whether the cell mesh of the glyph is a thinned stand-in.
    bool stand_in(std::size_t glyph, std::string_view layer_id) const {
        return stand_ins_.contains(Key{glyph, std::string(layer_id)});
    }
    // One mesh per colour layer, or one in the layer's colour for a glyph that is itself a
    // colour layer; none for a glyph that is neither.
    std::optional<ColouredList> coloured(const model::Font& font, std::uint64_t revision, std::size_t glyph,
                                         std::string_view layer_id);
    // Keeps the live outline of the edited glyph, unless the key already holds a mesh.
    void store_path(std::uint64_t revision, std::size_t glyph, std::string_view layer_id, const geom::BezPath& path);
    // Whether the key holds a mesh of this revision (the caller need not build the outline).
    bool holds(std::uint64_t revision, std::size_t glyph, std::string_view layer_id) const {
        return revision == revision_ && plain_.contains(Key{glyph, std::string(layer_id)});
    }

    std::uint64_t revision() const { return revision_; }
    std::size_t plain_count() const { return plain_.size(); }
    std::uint32_t built_in_budget() const { return budget_count_; }

private:
    struct KeyHash {
        std::size_t operator()(const std::pair<std::size_t, std::string>& k) const {
            return std::hash<std::string>()(k.second) * 31u + k.first;
        }
    };
    using Key = std::pair<std::size_t, std::string>;
    enum class ColourState : std::uint8_t { Unknown, Some, None };

    void check(std::uint64_t revision);

    std::uint64_t revision_ = 0;
    std::optional<Clock::time_point> budget_start_;
    std::uint32_t budget_count_ = 0;
    std::unordered_map<Key, SharedMesh, KeyHash> plain_;
    std::unordered_map<Key, SharedMesh, KeyHash> stand_ins_;
    std::unordered_map<Key, std::optional<ColouredList>, KeyHash> coloured_;
    std::optional<std::unordered_map<std::string, std::uint16_t>> layer_colours_;
    ColourState colour_state_ = ColourState::Unknown;
};

// ---- Image textures ----

// The grey textures of placed images, kept between frames under a text key ("a#image" for
// a layer's image, the glyph name for its scan). An entry remembers a hash of the PNG it
// was made from, so a replaced image of the same length is decoded anew, and a PNG that
// could not be decoded (or whose size disagrees with the record) is remembered as such
// instead of being decoded again every frame. The PNG is hashed again only when the font
// revision moved.
class ImageCache {
public:
    struct Grey {
        std::uint32_t w = 0, h = 0;
        std::vector<std::uint8_t> pixels;
    };
    // Makes a texture of grey pixels (linear filtering, clamped edges) named `name`.
    using Maker = std::function<ImTextureID(const Grey& image, const std::string& name)>;
    using Freer = std::function<void(ImTextureID)>;
    using Decoder = std::function<std::optional<Grey>(std::span<const std::uint8_t> png)>;

    ImageCache(Maker make, Freer free) : make_(std::move(make)), free_(std::move(free)) {}
    ~ImageCache();
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    // The texture of `png` for `key`, or none when it cannot be shown; `w`, `h` the size the
    // record gives; `name` the texture's name if one is made.
    std::optional<ImTextureID> texture(const std::string& key, std::span<const std::uint8_t> png, std::uint32_t w,
                                       std::uint32_t h, std::uint64_t revision, const std::string& name,
                                       const Decoder& decode);
    std::size_t decodes() const { return decodes_; }

private:
    struct Entry {
        std::uint64_t hash = 0;
        std::uint64_t revision = 0;
        std::optional<ImTextureID> texture;  // none: the PNG could not be shown
    };
    Maker make_;
    Freer free_;
    std::unordered_map<std::string, Entry> entries_;
    std::size_t decodes_ = 0;
};

// FNV-1a over the bytes, then their length.
std::uint64_t bytes_hash(std::span<const std::uint8_t> bytes);

// The ghost of a glyph: the drawing proposed for it in a master, its outline (components
// drawn in) and the fill of that outline, in font units. Shared read-only by every view
// that shows it; never changed once made.
struct GhostMesh {
    std::shared_ptr<const propose::Proposal> proposal;
    geom::BezPath path;
    FillMesh mesh;
    double width = 0.0;  // the proposal's advance width
};
using SharedGhost = std::shared_ptr<const GhostMesh>;
// The ghost a view is handed for a glyph index (`drawn`: the glyph's layer has a drawing,
// and a ghost is still wanted behind it); none when there is no ghost.
using GhostSource = std::function<SharedGhost(std::size_t glyph, bool drawn)>;
// The ghost of an empty glyph as the font overview asks for it, within the frame's mesh
// budget of `meshes` at `now`: none when it is not made yet and the budget is spent (the
// caller asks for another frame), else the ghost or none when there is no ghost.
using BudgetedGhostSource =
    std::function<std::optional<SharedGhost>(std::size_t glyph, GlyphMeshCache& meshes, GlyphMeshCache::Clock::time_point now)>;

}  // namespace quillery::ui::draw

namespace quillery::ui {

// Where a ghost comes from, as its caption says it: "composed from the font", "mirror of b",
// "d rotated", "reference, weight 400", "specimen scan" (or their French forms).
std::string proposal_label(bool english, const propose::ProposalSource& source);

}  // namespace quillery::ui
