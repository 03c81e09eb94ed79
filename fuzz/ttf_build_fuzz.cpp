// A font model made from arbitrary bytes (coordinates that may be NaN or huge, components with
// any transform, anchors, kerning, feature code) through the TrueType build: a font that the
// table directory reader reads, or one line of text; never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/cff/cff.h"
#include "core/compile/compile.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace {

struct TtfBuildReader {
    const uint8_t* data;
    size_t size;
    uint8_t byte() {
        if (!size) return 0;
        --size;
        return *data++;
    }
    // Mostly small whole numbers, sometimes any double (NaN and huge values included).
    double number() {
        uint8_t kind = byte();
        if (kind < 200) return static_cast<double>(static_cast<int8_t>(byte())) * 8.0 + kind;
        double v = 0;
        if (size >= sizeof v) {
            std::memcpy(&v, data, sizeof v);
            data += sizeof v;
            size -= sizeof v;
        }
        return v;
    }
};

const char* const NAMES[] = {"a", "b", "c", "acutecomb", "f_i", "a.sc", ".notdef", "space", "A-cy", "uni0410"};
const char* const ANCHORS[] = {"top", "_top", "bottom", "_bottom", "top_1", "top_2", "entry", "exit", "caret_1", "_"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quillery;
    TtfBuildReader r{data, size};
    model::Font font;
    font.info.upm = static_cast<std::uint16_t>(16 + r.byte() * 16);
    const std::string m = font.masters.front().id;
    const int glyphs = 1 + r.byte() % 8;
    for (int i = 0; i < glyphs; ++i) {
        model::Glyph g = model::Glyph::make(NAMES[r.byte() % 10]);
        if (r.byte() & 1) g.unicodes.push_back(r.byte() < 128 ? 0x41u + r.byte() : 0x10000u + r.byte());
        g.export_ = r.byte() % 8 != 0;
        model::Layer& layer = g.layers[m];
        layer.width = r.number();
        for (int c = r.byte() % 3; c > 0; --c) {
            model::Contour contour;
            contour.closed = r.byte() % 4 != 0;
            for (int n = r.byte() % 9; n > 0; --n) {
                model::Node node;
                node.x = r.number();
                node.y = r.number();
                uint8_t k = r.byte() % 4;
                node.kind = k == 0 ? model::NodeKind::Off : k == 1 ? model::NodeKind::Curve : model::NodeKind::Line;
                contour.nodes.push_back(node);
            }
            layer.contours.push_back(std::move(contour));
        }
        for (int c = r.byte() % 3; c > 0; --c)
            layer.components.push_back({NAMES[r.byte() % 10], {r.number() / 64, r.number() / 64, r.number() / 64, r.number() / 64, r.number(), r.number()}, false});
        for (int a = r.byte() % 3; a > 0; --a) layer.anchors.push_back({ANCHORS[r.byte() % 10], r.number(), r.number()});
        font.add_glyph(std::move(g));
    }
    for (int k = r.byte() % 4; k > 0; --k) {
        std::string first = (r.byte() & 1) ? std::string("public.kern1.g") : NAMES[r.byte() % 10];
        std::string second = (r.byte() & 1) ? std::string("public.kern2.g") : NAMES[r.byte() % 10];
        font.masters.front().kerning[first][second] = r.number();
    }
    if (r.byte() & 1) font.groups["public.kern1.g"] = {NAMES[r.byte() % 10], NAMES[r.byte() % 10]};
    if (r.byte() & 1) font.groups["public.kern2.g"] = {NAMES[r.byte() % 10]};
    font.features.assign(reinterpret_cast<const char*>(r.data), r.size);
    font.reindex();
    auto result = compile::build_ttf(font);
    if (result && !cff::parse_sfnt(*result)) std::abort();
    return 0;
}
