// The canvas paste road on any text: what a pasted text is, the clip reader, the paste into
// a layer that already holds outlines, and the clip text written back. A text the reader
// takes must write a clip that reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/clip/clip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillery;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    clip::PasteRequest request = clip::classify_paste(text);
    if (request.kind != clip::PasteKind::Clip) return 0;

    model::Layer layer;
    model::Contour square;
    square.closed = true;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}})
        square.nodes.push_back(model::Node{x, y, model::NodeKind::Line});
    layer.contours.push_back(square);
    const auto selected = clip::paste_into_layer(layer, request.clip);
    std::size_t pasted_nodes = 0;
    for (const model::Contour& c : request.clip.contours) pasted_nodes += c.nodes.size();
    if (selected.size() != pasted_nodes) std::abort();

    const std::string written = clip::write_clip(request.clip.contours, request.clip.components);
    auto again = clip::parse_clip(written);
    if (!again || again->quillery_clip != 1) std::abort();
    if (clip::write_clip(again->contours, again->components) != written) std::abort();
    // Copying the whole layer and cutting what was pasted runs the other two edits.
    (void)clip::copy_clip(layer, {});
    clip::ClipSelection pasted;
    pasted.nodes = selected;
    clip::cut_selection(layer, pasted);
    return 0;
}
