// Lines of the batch language over a small font, or over the demonstration font when the
// input's first byte is odd: command words, option words, numbers and junk, one line per
// input line. No line may crash, and a line that fails leaves the
// project text byte for byte as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/batch/batch.h"
#include "core/demo/demo.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/project/project.h"

namespace {

using namespace quillery;

model::Font batch_small_font() {
    model::Font font;
    font.masters.push_back(model::Master{});
    font.masters[1].id = "m02";
    font.masters[1].name = "Bold";
    auto square = [](double x, double y, double s) {
        model::Contour c;
        c.closed = true;
        for (auto [px, py] : {std::pair{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}}) {
            model::Node n;
            n.x = px;
            n.y = py;
            c.nodes.push_back(n);
        }
        return c;
    };
    const std::pair<const char*, std::uint32_t> glyphs[] = {{"A", 0x41}, {"a", 0x61}, {"one", 0x31}};
    for (const auto& [name, code] : glyphs) {
        auto& g = font.glyphs[font.add_glyph(model::Glyph::make(name, code))];
        g.layers["m01"].width = 500;
        g.layers["m01"].contours = {square(50, 0, 300), square(200, 100, 250)};
        g.layers["m02"].contours = {square(40, 0, 320)};
    }
    auto& comp = font.glyphs[font.add_glyph(model::Glyph::make("acomp"))];
    comp.layers["m01"].components.push_back(model::Component{"a", model::Affine{1, 0, 0, 1, 10, 0}, false});
    font.masters[0].kerning["A"]["a"] = -20;
    font.reindex();
    return font;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const model::Font small = batch_small_font();
    static const model::Font demonstration = demo::font();
    model::Font font = size > 0 && (data[0] & 1) ? demonstration : small;
    batch::BatchState state;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (int lines = 0; lines < 16 && !text.empty(); ++lines) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::string before = project::to_json(font).value_or("");
        const batch::BatchState state_before = state;
        const auto result = batch::run(font, state, line, false);
        if (!result && (project::to_json(font).value_or("") != before || !(state == state_before))) std::abort();
    }
    return 0;
}
