// SVG drawings: recognising SVG text.
#pragma once

#include <string_view>

namespace quillery::svg {

// Whether a text is an SVG drawing: after its leading white space (any Unicode white
// space) it begins with "<?xml", or it contains "<svg" anywhere.
bool is_svg(std::string_view text);

}  // namespace quillery::svg
