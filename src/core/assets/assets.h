// Files embedded in the program: the interface fonts (one of which is also the typesetting
// fallback of the core) and the application icon.
#pragma once

#include <span>
#include <string_view>

namespace quillery::assets {

using Bytes = std::span<const unsigned char>;

// The embedded file of that name ("Inter-Regular.otf", "quillery.png",
// "source-code-pro-latin-400-normal.woff2", ...); empty when there is none.
Bytes find(std::string_view file_name);

// The application icon, a 512 × 512 RGBA PNG.
inline Bytes icon_png() { return find("quillery.png"); }

}  // namespace quillery::assets
