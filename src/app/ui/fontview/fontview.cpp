// The font view's body. Until the glyph grid comes, the empty area shows the view's title.
#include "app/ui/fontview/fontview.h"

#include "app/ui/common/common.h"

namespace quillery::ui::fontview {

Actions draw(const model::Font&, const State&, const theme::Palette& p, std::string_view title) {
    common::empty_view(p, title);
    return {};
}

}  // namespace quillery::ui::fontview
