// The JSON reader on arbitrary bytes, alone and as the project-file reader: every input
// either reads or fails with a message, never crashes, hangs, leaks or exhausts the
// stack; what reads writes back to text that reads again to the same text.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"
#include "core/liquid/liquid.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/project/project.h"
#include "core/seam/seam.h"

namespace {

using namespace quillery::json;

// A record that nests itself, so the nesting limit and every value kind are reached.
struct Node {
    std::string name;
    double x = 0;
    std::vector<Node> children;
    std::map<std::string, double> values;
    std::optional<std::array<double, 6>> xform;
    std::string bytes;
    std::uint32_t id = 0;
};

bool read_node(Reader& r, Node& n);
void write_node(std::string& out, const Node& n);
using NodeC = Via<Node, read_node, write_node>;

const Record<Node>& node_record() {
    static const Record<Node> rec{
        "struct Node",
        {
            field<&Node::name, Str>("name", Presence::required),
            field<&Node::x, F64OrNull>("x"),
            field<&Node::children, List<NodeC>>("children"),
            field<&Node::values, Map<F64>>("values"),
            field<&Node::xform, Opt<Fixed<F64, 6>>>("xform", Presence::optional),
            field<&Node::bytes, Bytes>("png"),
            field<&Node::id, U32>("id"),
        },
    };
    return rec;
}

bool read_node(Reader& r, Node& n) { return read_record(r, node_record(), n); }
void write_node(std::string& out, const Node& n) { write_record(out, node_record(), n); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    {
        Reader r(text);
        if (r.skip_value()) (void)r.at_end();
    }
    (void)base64_decode(text);
    auto node = read_document<Node>(text, read_node);
    if (node) {
        std::string out;
        write_node(out, *node);
        auto again = read_document<Node>(out, read_node);
        if (!again) __builtin_trap();
        std::string out2;
        write_node(out2, *again);
        if (out2 != out) __builtin_trap();
    }
    // The project file: a font that loads saves to a text that loads to the same text.
    auto font = quillery::project::from_json(text);
    if (font) {
        auto saved = quillery::project::to_json(*font);
        if (!saved) __builtin_trap();
        auto reloaded = quillery::project::from_json(*saved);
        if (!reloaded) __builtin_trap();
        auto resaved = quillery::project::to_json(*reloaded);
        if (!resaved || *resaved != *saved) __builtin_trap();
        // Every layer draws, inked ones through the brush.
        for (const auto& g : font->glyphs)
            for (const auto& [id, layer] : g.layers) (void)layer.outline();
        // Every liquid outline, per master with its base and matter, as Apply would build it.
        for (const auto& g : font->glyphs) {
            if (g.liquid.empty()) continue;
            for (const auto& m : font->masters) {
                const auto base = g.liquid_base.find(m.id);
                const auto layer = g.layers.find(m.id);
                (void)quillery::liquid::build_with(g.liquid, base != g.liquid_base.end() ? base->second : std::vector<quillery::model::Contour>{},
                                                   font->liquid_style(m.id), layer != g.layers.end() ? layer->second.width : 0.0);
            }
        }
        // Seams as a file may hold them (bad targets, duplicate ids, any number of pieces)
        // are solved as every touch solves them, forced as a sew would, and then unsewn.
        for (auto& g : font->glyphs)
            for (auto& [id, layer] : g.layers) {
                (void)quillery::seam::solve_all(layer, false);
                for (std::uint32_t s : quillery::seam::seam_ids(layer.seams, false)) {
                    (void)quillery::seam::solve_seam(layer, s, true);
                    (void)quillery::seam::shape(layer, layer.seams.empty() ? quillery::seam::Seam{} : layer.seams.front());
                }
                (void)quillery::seam::solve_all(layer, false);
            }
    }
    return 0;
}
