// Component alignment: components whose `aligned` flag is set take their offsets from
// anchors ("_top" on a mark sits on "top" of the glyph below it) and composites of
// aligned, unscaled components take the width of their base.
//
// Resolution runs after every change of the font, after loading and importing, after
// building composites and before compiling (on a copy).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/model/declarations.h"

namespace quillery::model {
struct Font;
}  // namespace quillery::model

namespace quillery::align {

// True when any component of any layer has `aligned` set; stops at the first.
bool has_aligned(const model::Font& font);

// Places the aligned components of `layer` against the layers of its base and mark
// glyphs stored under `master_id`. True when something changed.
bool resolve_layer(const model::Font& font, model::Layer& layer, std::string_view master_id);
// Whether `resolve_layer` would change the layer, which is only read.
bool would_move(const model::Font& font, const model::Layer& layer, std::string_view master_id);

// Resolves every layer of every glyph with an aligned component, in up to 8 passes,
// until a pass changes nothing. Returns the number of layer rewrites over all passes.
std::size_t resolve_all(model::Font& font);

// What a resolution did: its layer rewrites over all passes, and whether its last pass
// changed nothing (false when the eight passes ran out first).
struct Resolution {
    std::size_t rewrites = 0;
    bool settled = true;
    // The glyphs with a layer rewritten, ascending, once each.
    std::vector<std::size_t> glyphs;
};

// A layer as it was before a resolution first rewrote it (core/align/rewritten.h).
struct Rewritten;

// `resolve_all` on the listed glyphs only (indices in ascending order), pass for pass.
// When every glyph outside the list was settled and uses no listed glyph, the font ends
// exactly as `resolve_all` would leave it. `rewritten`, when given, receives each layer
// rewritten, once, as it was before.
Resolution resolve_glyphs(model::Font& font, const std::vector<std::size_t>& glyphs,
                          std::vector<Rewritten>* rewritten = nullptr);
// `resolve_all` with its outcome.
Resolution resolve_font(model::Font& font, std::vector<Rewritten>* rewritten = nullptr);

// Who uses whom through components, kept between edits so that an edit of a few glyphs
// resolves only what can follow them. Valid while the glyph order and names stay as they
// were at `rebuild`; `update` takes in a glyph whose components may have changed.
class Users {
public:
    void rebuild(const model::Font& font);
    // Marks the index out of date (it is rebuilt when next needed).
    void forget() { built_ = false; }
    // False when forgotten, or when the glyph count moved or one of the glyphs changed
    // name since the last rebuild.
    bool matches(const model::Font& font, const std::vector<std::size_t>& glyphs) const;
    void update(const model::Font& font, std::size_t glyph_index);
    // The listed glyphs and, transitively, every glyph with a component of one of them,
    // in ascending order.
    std::vector<std::size_t> closure(const std::vector<std::size_t>& glyphs) const;
    // The glyphs with a component of this one; none when the index does not know it.
    std::span<const std::size_t> users(std::size_t glyph_index) const;

private:
    std::vector<std::string> names_;
    std::vector<std::vector<std::string>> bases_;  // by glyph: distinct component bases
    std::unordered_map<std::string, std::vector<std::size_t>> users_;
    bool built_ = false;
};

// A resolved copy of the font, or none when resolution would change nothing.
std::optional<model::Font> resolved(const model::Font& font);

// Sets the flag on every component of the named glyphs, then resolves the whole font.
// Returns how many flags changed.
std::size_t set_aligned(model::Font& font, const std::vector<std::string>& names, bool flag);

// Moves each mark component of a composite layer so that its first "_" anchor that finds a
// partner sits on the anchor of that name of the base or of an earlier mark; gives the
// layer the base's width. Missing glyphs, layers and partners are passed over.
void place_marks(const model::Font& font, model::Layer& layer, std::string_view master_id);

// Marks a freshly built composite: the first component is aligned exactly when it
// sits at the origin, every later one is aligned.
void mark_aligned(model::Font& font, std::size_t glyph_index);

// Each glyph's anchors in the layer under `key` (a master id or an intermediate layer's key),
// by glyph index, with the anchors a composite takes from its components, as a .glyphs source
// is exported: the anchors of its base components through their transforms (an anchor that
// several bases have numbered by base, "top_1", "top_2"), each replaced by the anchor of that
// name of a mark component that attaches there ("_top"), or, for a mark component that names
// the anchor it sits on ("top_2"), that anchor alone by the mark's last anchor; the components'
// own anchors first worked out the same way. A composite made of marks alone takes its base from the mark nearest
// the origin. Anchors drawn on the composite stay and win over a propagated one of that name or
// of a name it begins. A component glyph without a layer under `key` is read in the layer under
// `fallback` (the master an intermediate layer belongs to), else passed over. Glyphs without a
// layer under `key` get none.
std::vector<std::vector<model::Anchor>> propagated_anchors(const model::Font& font, std::string_view key,
                                                           std::string_view fallback = {});
// The same for the listed glyphs alone (by glyph index), one list each, in their order.
std::vector<std::vector<model::Anchor>> propagated_anchors_of(const model::Font& font, std::string_view key,
                                                              std::span<const std::size_t> glyphs);

}  // namespace quillery::align
