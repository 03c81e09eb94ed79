// The style linking a style name says of itself, where no source states one.
#pragma once

#include <string>
#include <string_view>

namespace quillery::model {

// "Bold" (not after Semi, Demi, Extra or Ultra) and "Italic" make the style the bold or italic
// of the style its other words name (`link_style`, empty for the family's Regular); "Regular"
// is left out of it. "Condensed Bold Italic": bold, italic, of "Condensed".
struct StyleLinking {
    bool bold = false;
    bool italic = false;
    std::string link_style;
};
StyleLinking linking_of(std::string_view style);

}  // namespace quillery::model
