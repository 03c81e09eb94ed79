// What a command reaches of the font while it runs (`App::run_font_command`): the originals
// of the layers and glyphs it touched, compared and put back without copying the whole font.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/session/document.h"
#include "core/model/declarations.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace quillery::app {

// What a command reached of the font while it ran: the originals of the layers and glyphs
// it asked for, or the whole font. "Did it change anything" compares only these, with
// the equality saving uses, and a failed command puts only these back.
class FontEdit {
public:
    explicit FontEdit(model::Font& font) : font_(font) {}
    const model::Font& font() const { return font_; }
    // The layer under that id of the glyph at that index; none when there is no such
    // glyph or layer. Its first reach keeps a copy of it as it was.
    model::Layer* layer(std::size_t glyph_index, std::string_view layer_id);
    // The whole glyph: its name, code points and every layer may change, not its place.
    model::Glyph* glyph(std::size_t glyph_index);
    // Anything at all, glyph order and font-wide fields too: kept whole and compared whole.
    model::Font& whole();

    bool changed() const;
    // Puts back everything reached, as it was.
    void revert();
    // The font as it was before the command: the current font with the originals put back.
    std::unique_ptr<model::Font> before() const;
    // The glyphs reached, in ascending order; none when the whole font was reached or a
    // glyph changed name.
    std::optional<std::vector<std::size_t>> reached() const;
    // Whether a glyph reached whole changed what the generated feature code reads of it.
    bool features_follow() const;
    // The glyph index and layer id when the edit reached one layer of one glyph (not a
    // mounted board) and nothing else.
    std::optional<std::pair<std::size_t, std::string>> one_layer() const;
    // That one layer as it was, as an undo step; the edit keeps nothing after it.
    LayerSnapshot layer_step();

private:
    struct LayerOriginal {
        std::size_t glyph;
        std::string layer_id;
        model::Layer layer;
    };
    struct GlyphOriginal {
        std::size_t glyph;
        model::Glyph value;
    };
    model::Font& font_;
    std::vector<LayerOriginal> layers_;
    std::vector<GlyphOriginal> glyphs_;
    std::unique_ptr<model::Font> whole_;
};

}  // namespace quillery::app
