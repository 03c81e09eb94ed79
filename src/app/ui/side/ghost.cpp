// The ghost cache: one proposal and one tessellation per glyph, master and font revision.
#include "app/ui/side/side.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/propose/propose.h"

namespace quillery::ui::side {

namespace {

// Empties the cache when it was made for another revision or master.
void check(GhostMeshCache& cache, std::uint64_t revision, std::string_view master_id) {
    // Nothing is dropped while both match, so calling this on every lookup costs two comparisons
    // and a second call in the same frame changes nothing.
    if (cache.revision == revision && cache.master == master_id) return;
    cache.entries.clear();
    // The stem width belongs to the master and the font's state just like the ghosts do, so it is
    // forgotten with them. `proposals` is left alone and goes on counting across revisions.
    cache.stem_measured = false;
    cache.stem.reset();
    cache.revision = revision;
    cache.master = std::string(master_id);
}

// Forced and unforced ghosts of one glyph sit side by side: glyph 7 gives 14 unforced and 15
// forced, and no other glyph can reach either number.
std::size_t key_of(std::size_t glyph_index, bool force) { return glyph_index * 2 + (force ? 1 : 0); }

}  // namespace

draw::SharedGhost ghost_mesh(GhostMeshCache& cache, const model::Font& font, std::uint64_t revision,
                             std::string_view master_id, std::size_t glyph_index, const propose::Reference* reference,
                             bool force) {
    // Must come before the lookup, or an entry of an older revision or another master could be
    // returned.
    check(cache, revision, master_id);
    const std::size_t key = key_of(glyph_index, force);
    // A stored null pointer is a hit too, so a glyph that got no proposal is not tried again.
    if (auto it = cache.entries.find(key); it != cache.entries.end()) return it->second;
    draw::SharedGhost value;
    if (glyph_index < font.glyphs.size()) {
        // The flag is separate from the optional because "measured, no width found" is also a
        // result. Testing `stem` alone would measure such a master again for each new ghost.
        if (!cache.stem_measured) {
            cache.stem = propose::stem_width(font, master_id);
            cache.stem_measured = true;
        }
        const propose::MasterStem stem =
            cache.stem ? propose::MasterStem::known(*cache.stem) : propose::MasterStem::absent();
        ++cache.proposals;
        if (auto proposal = propose::propose_glyph(font, master_id, font.glyphs[glyph_index].name, stem, reference, force)) {
            auto ghost = std::make_shared<draw::GhostMesh>();
            font.append_layer_path(proposal->layer, master_id, geom::Affine{}, 0, ghost->path);
            ghost->mesh = draw::tessellate_fill(ghost->path, 0.25f);
            ghost->width = proposal->layer.width;
            // The proposal is moved away last: the path and the width above are read from its
            // layer first.
            ghost->proposal = std::make_shared<const propose::Proposal>(std::move(*proposal));
            value = std::move(ghost);
        }
    }
    // Reached on failure as well, with `value` still null, both for an index past the glyph list
    // and for a glyph without a proposal.
    cache.entries.emplace(key, value);
    return value;
}

std::optional<draw::SharedGhost> ghost_mesh_within(GhostMeshCache& cache, draw::GlyphMeshCache& meshes,
                                                   draw::GlyphMeshCache::Clock::time_point now, const model::Font& font,
                                                   std::uint64_t revision, std::string_view master_id,
                                                   std::size_t glyph_index, const propose::Reference* reference) {
    check(cache, revision, master_id);
    // The lookup comes before the budget, so ghosts already made, and glyphs known to have none,
    // are returned without using up a build.
    if (auto it = cache.entries.find(key_of(glyph_index, false)); it != cache.entries.end()) return it->second;
    // The two kinds of nothing differ: `nullopt` means not tried yet, ask again in a later frame,
    // while an optional holding a null pointer means there is no ghost.
    if (!meshes.take_build(now)) return std::nullopt;
    return ghost_mesh(cache, font, revision, master_id, glyph_index, reference, false);
}

}  // namespace quillery::ui::side
