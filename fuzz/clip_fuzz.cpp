// The canvas paste road on any text: what a pasted text is, the clip reader, the paste into
// a layer that already holds outlines, and the clip text written back. A text the reader
// takes must write a clip that reads back to the same text. The board's road too: its
// reader, the geometry of every pasted object (what a board copy writes as outlines, its
// rectangle, label and hit-test), and the board clip written back and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/clip/clip.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/planche/planche.h"

namespace {

using namespace quillery;

const model::Font& clip_small_font() {
    static const model::Font font = [] {
        model::Font f;
        auto g = model::Glyph::make("A", 'A');
        model::Contour c;
        c.closed = true;
        for (auto [x, y] : {std::pair{0.0, 0.0}, {500.0, 0.0}, {250.0, 700.0}})
            c.nodes.push_back(model::Node{x, y, model::NodeKind::Line});
        g.layers["m01"].contours = {c};
        g.layers["m01"].width = 500;
        f.glyphs.push_back(std::move(g));
        auto b = model::Glyph::make("B", 'B');
        b.layers["m01"].components = {{"A", geom::Affine::translate(600, 0), false}};
        f.glyphs.push_back(std::move(b));
        f.reindex();
        return f;
    }();
    return font;
}

void board_road(std::string_view text) {
    clip::PasteRequest request = clip::classify_board_paste(text);
    if (request.kind != clip::PasteKind::Clip) return;
    const clip::Clip& pasted = request.clip;
    if (pasted.quillery_clip != 1) std::abort();
    // What a copy of these objects writes: their outlines, then the objects themselves.
    std::vector<model::Contour> contours;
    for (const board::BoardItem& item : pasted.quillery_board) {
        // Huge text lines and scales are the user's to make; keep the geometry affordable.
        if (const auto* t = std::get_if<board::TextLine>(&item); t && t->text.size() > 256) continue;
        if (auto layer = board::as_layer(item, clip_small_font()))
            contours.insert(contours.end(), layer->contours.begin(), layer->contours.end());
        (void)board::bounds(item, clip_small_font());
        (void)board::label(item, clip_small_font(), true);
    }
    (void)board::item_at(clip_small_font(), pasted.quillery_board, {10, 10}, 4);
    const std::string written = clip::write_board_clip(contours, pasted.quillery_board);
    auto again = clip::parse_board_clip(written);
    if (!again || again->quillery_clip != 1 || again->quillery_board.size() != pasted.quillery_board.size()) std::abort();
    if (clip::write_board_clip(again->contours, again->quillery_board) != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    board_road(text);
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
