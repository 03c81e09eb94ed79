// What a command reached of the font while it ran, compared and put back.
#include "app/session/font_edit.h"

#include <algorithm>

#include "core/board/board.h"
#include "core/features/features.h"
#include "core/model/board.h"
#include "core/project/project.h"

namespace quillery::app {

namespace {

// A font that cannot be turned into text counts as different, so a failed conversion makes
// changed() answer true and never hides an edit.
bool same_font(const model::Font& a, const model::Font& b) {
    // The project text covers every saved field; a change nobody saves is no change.
    auto ta = project::to_json(a);
    auto tb = project::to_json(b);
    return ta && tb && *ta == *tb;
}

}  // namespace

// Returns the live layer for editing, after copying the original once: a second copy would record
// the command's own edits as the original. The members keep two rules: when whole_ is set both
// lists are empty, and a glyph listed in glyphs_ has no entry in layers_.
model::Layer* FontEdit::layer(std::size_t glyph_index, std::string_view layer_id) {
    if (glyph_index >= font_.glyphs.size()) return nullptr;
    model::Glyph& glyph = font_.glyphs[glyph_index];
    auto it = glyph.layers.find(layer_id);
    if (it == glyph.layers.end()) return nullptr;
    if (whole_) return &it->second;
    for (const GlyphOriginal& g : glyphs_)
        if (g.glyph == glyph_index) return &it->second;
    for (const LayerOriginal& l : layers_)
        if (l.glyph == glyph_index && l.layer_id == layer_id) return &it->second;
    layers_.push_back(LayerOriginal{glyph_index, std::string(layer_id), it->second});
    return &it->second;
}

model::Glyph* FontEdit::glyph(std::size_t glyph_index) {
    if (glyph_index >= font_.glyphs.size()) return nullptr;
    model::Glyph& glyph = font_.glyphs[glyph_index];
    if (whole_) return &glyph;
    for (const GlyphOriginal& g : glyphs_)
        if (g.glyph == glyph_index) return &glyph;
    // This copy is taken now, so a layer reached earlier may already be edited in it. Say layer(3,
    // "a") was edited and glyph(3) follows: the copy holds the edited "a", the step below puts the
    // original "a" over it and drops its entry from layers_.
    GlyphOriginal original{glyph_index, glyph};
    // Layers of this glyph reached before now belong to the glyph's original.
    std::erase_if(layers_, [&](LayerOriginal& l) {
        if (l.glyph != glyph_index) return false;
        original.value.layers.insert_or_assign(l.layer_id, std::move(l.layer));
        return true;
    });
    glyphs_.push_back(std::move(original));
    return &glyph;
}

model::Font& FontEdit::whole() {
    if (!whole_) {
        // The copy starts from the font as it is now, then the kept originals are laid over it, so
        // edits made through layer() and glyph() before this call still count as changes.
        whole_ = std::make_unique<model::Font>(font_);
        for (LayerOriginal& l : layers_) whole_->glyphs[l.glyph].layers.insert_or_assign(l.layer_id, std::move(l.layer));
        for (GlyphOriginal& g : glyphs_) whole_->glyphs[g.glyph] = std::move(g.value);
        layers_.clear();
        glyphs_.clear();
    }
    return font_;
}

bool FontEdit::changed() const {
    if (whole_) return !same_font(*whole_, font_);
    bool mounted = false;
    // Both names are tested because the command may have renamed the glyph to or from that of a
    // mounted board.
    for (const GlyphOriginal& g : glyphs_)
        mounted = mounted || board::mounted_index(g.value.name) || board::mounted_index(font_.glyphs[g.glyph].name);
    for (const LayerOriginal& l : layers_) mounted = mounted || board::mounted_index(font_.glyphs[l.glyph].name);
    // A mounted board is saved as a board, not as a glyph: weighed as saving weighs it.
    if (mounted) return !same_font(*before(), font_);
    for (const GlyphOriginal& g : glyphs_)
        if (!project::same_saved(g.value, font_.glyphs[g.glyph])) return true;
    for (const LayerOriginal& l : layers_) {
        const model::Glyph& glyph = font_.glyphs[l.glyph];
        auto it = glyph.layers.find(l.layer_id);
        if (it == glyph.layers.end() || !project::same_saved(l.layer, it->second)) return true;
    }
    return false;
}

void FontEdit::revert() {
    if (whole_) {
        font_ = std::move(*whole_);
        whole_.reset();
        font_.reindex();
        return;
    }
    bool renamed = false;
    for (GlyphOriginal& g : glyphs_) {
        model::Glyph& now = font_.glyphs[g.glyph];
        // Compared before the move below gives the original away. The index is rebuilt only when a
        // name or a code point differs.
        renamed = renamed || now.name != g.value.name || now.unicodes != g.value.unicodes;
        now = std::move(g.value);
    }
    for (LayerOriginal& l : layers_) font_.glyphs[l.glyph].layers.insert_or_assign(l.layer_id, std::move(l.layer));
    glyphs_.clear();
    layers_.clear();
    if (renamed) font_.reindex();
}

std::optional<std::vector<std::size_t>> FontEdit::reached() const {
    if (whole_) return std::nullopt;
    std::vector<std::size_t> out;
    for (const GlyphOriginal& g : glyphs_) {
        if (g.value.name != font_.glyphs[g.glyph].name) return std::nullopt;
        out.push_back(g.glyph);
    }
    // Several layers of one glyph repeat its index: glyph 5 reached whole and two layers of glyph
    // 2 give 5, 2, 2, which the sort and unique turn into 2, 5.
    for (const LayerOriginal& l : layers_) out.push_back(l.glyph);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Looks only at glyphs_, which whole() empties: after a whole-font reach the answer is false
// whatever changed.
bool FontEdit::features_follow() const {
    return std::any_of(glyphs_.begin(), glyphs_.end(),
                       [&](const GlyphOriginal& g) { return !features::same_inputs(g.value, font_.glyphs[g.glyph]); });
}

std::optional<std::pair<std::size_t, std::string>> FontEdit::one_layer() const {
    if (whole_ || !glyphs_.empty() || layers_.size() != 1) return std::nullopt;
    const LayerOriginal& l = layers_.front();
    // A mounted board is saved as a board: its step stays the whole font.
    if (board::mounted_index(font_.glyphs[l.glyph].name)) return std::nullopt;
    if (!font_.glyphs[l.glyph].layers.contains(l.layer_id)) return std::nullopt;
    return std::pair{l.glyph, l.layer_id};
}

// Needs an entry in layers_, as a value from one_layer() guarantees; front() on an empty vector is
// undefined. The layer and its id are moved out, so the list is cleared and revert() can no longer
// undo this edit.
LayerSnapshot FontEdit::layer_step() {
    LayerOriginal& l = layers_.front();
    LayerSnapshot out{std::make_unique<model::Layer>(std::move(l.layer)), font_.glyphs[l.glyph].name, std::move(l.layer_id)};
    layers_.clear();
    return out;
}

std::unique_ptr<model::Font> FontEdit::before() const {
    if (whole_) return std::make_unique<model::Font>(*whole_);
    auto out = std::make_unique<model::Font>(font_);
    for (const GlyphOriginal& g : glyphs_) out->glyphs[g.glyph] = g.value;
    for (const LayerOriginal& l : layers_) out->glyphs[l.glyph].layers.insert_or_assign(l.layer_id, l.layer);
    // The originals put back may carry other names or code points than the copied font, so the
    // index is rebuilt.
    out->reindex();
    return out;
}

}  // namespace quillery::app
