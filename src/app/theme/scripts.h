// The interface fonts' script fallbacks (Arabic and Hebrew, merged into every family, and the
// other scripts: the Indic scripts, Thai, Lao, Tibetan, Myanmar, Khmer, Armenian, Georgian,
// Ethiopic, Syriac, Thaana): each is baked into the atlas only once text of its script was
// shown, so that the window's start bakes none of them.
#pragma once

#include <cstddef>
#include <string_view>

struct ImFont;

namespace quillery::theme {

// Text the interface shows (UTF-8): a script of those faces that it writes and that is not
// baked yet is asked for. True when that asked for one: the window then bakes its fonts again
// (`take_rebake_request`, then `install_fonts` with the font texture rebuilt) before its next
// frame, which draws that script. A first install on a context's atlas bakes none of them.
bool note_text(std::string_view text);
// The same for the characters typed since the last frame (the toolkit's input queue), which
// the field that has the keyboard writes in this frame, whatever draws that field.
bool note_typed_characters();
// Whether a script was asked for since the last install, forgetting the request.
bool take_rebake_request();

// How many characters of `text` (UTF-8) `font` has no glyph of: drawn with its stand-in glyph.
std::size_t unshown_characters(const ImFont* font, std::string_view text);

}  // namespace quillery::theme
