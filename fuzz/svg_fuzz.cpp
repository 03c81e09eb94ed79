// The SVG reader on any bytes: parse, then fit the drawing as the paste does. The reader
// must never crash, hang or grow without bound, whatever the input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/model/layer.h"
#include "core/svg/svg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillery;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)svg::is_svg(text);
    auto drawing = svg::parse(text);
    if (!drawing) {
        (void)drawing.error().message(false);
        return 0;
    }
    for (const svg::Ignored& item : drawing->ignored) {
        (void)item.label(true);
        (void)item.group(false);
    }
    (void)svg::fit_counted(*drawing, svg::Fit::cap_height(700));
    (void)svg::fit_counted(*drawing, svg::Fit::units());
    return 0;
}
