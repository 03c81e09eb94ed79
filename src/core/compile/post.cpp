// The PostScript table: the italic angle, the underline, and the glyph names, those of the
// standard Macintosh set by their index and the others spelt out.
#include <unordered_map>

#include "core/compile/builder.h"
#include "core/compile/compile.h"
#include "core/ufo/ufo.h"

namespace quillery::compile {

std::optional<std::string> glyph_name_refusal(std::string_view name) {
    if (name.size() > 255)
        return detail::fault("nom de glyphe de plus de 255 octets (table post)",
                             "a glyph name is longer than 255 bytes (post table)", name);
    if (!ufo::valid_name(name))
        return detail::fault("nom de glyphe vide, avec un caractère de contrôle ou un UTF-8 invalide",
                             "a glyph name is empty, holds a control character or is not valid UTF-8", name);
    return std::nullopt;
}

}  // namespace quillery::compile

namespace quillery::compile::detail {

Bytes Build::post_table() const {
    Writer post;
    post.u32(0x00020000);
    post.u32(static_cast<std::uint32_t>(fixed_16_16(info.italic_angle)));
    post.i16(i16_of(info.underline_position));
    post.i16(i16_of(info.underline_thickness));
    post.u32(info.fixed_pitch ? 1 : 0);
    for (int k = 0; k < 4; ++k) post.u32(0);
    post.u16(static_cast<unsigned>(glyphs.size()));
    static const std::unordered_map<std::string_view, unsigned> mac_index = [] {
        std::unordered_map<std::string_view, unsigned> m;
        for (unsigned i = 0; i < MAC_GLYPH_NAMES.size(); ++i) m.emplace(MAC_GLYPH_NAMES[i], i);
        return m;
    }();
    Writer extra;
    unsigned next_index = 258;
    std::unordered_map<std::string_view, unsigned> extra_index;
    for (const auto& g : glyphs) {
        if (auto it = mac_index.find(g.name); it != mac_index.end()) {
            post.u16(it->second);
            continue;
        }
        if (auto it = extra_index.find(g.name); it != extra_index.end()) {
            post.u16(it->second);
            continue;
        }
        if (g.name.size() > 255) throw SourceFault{*glyph_name_refusal(g.name)};
        extra.u8(static_cast<unsigned>(g.name.size()));
        extra.o.insert(extra.o.end(), g.name.begin(), g.name.end());
        extra_index.emplace(g.name, next_index);
        post.u16(next_index++);
    }
    post.bytes(extra.o);
    return std::move(post.o);
}

}  // namespace quillery::compile::detail
