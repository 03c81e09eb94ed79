// The glyph clipboard: the clip text, and what Copy, Cut and Paste do with a layer.
#include "core/clip/clip.h"

#include "core/files/read_error.h"
#include "core/json/json.h"
#include "core/project/board_items.h"
#include "core/project/project.h"
#include "core/svg/svg.h"

namespace quillery::clip {

namespace {

using json::Presence;
using ContoursC = json::Via<std::vector<model::Contour>, project::read_contours, project::write_contours>;
using ComponentsC = json::Via<std::vector<model::Component>, project::read_components, project::write_components>;

// Built on the first call and shared by later ones. Text from write_board_clip satisfies these
// required fields too, since it writes an empty "components" list.
const json::Record<Clip>& clip_record() {
    static const json::Record<Clip> record{
        "struct Clip",
        {
            json::field<&Clip::quillery_clip, json::U8>("quillery_clip", Presence::required),
            json::field<&Clip::contours, ContoursC>("contours", Presence::required),
            json::field<&Clip::components, ComponentsC>("components", Presence::required),
        },
        true,
    };
    return record;
}

using BoardItemsC =
    json::Via<std::vector<board::BoardItem>, project::read_board_items, project::write_board_items>;

// The order of the fields is also the order of the array form, so moving one changes how array
// texts are read.
const json::Record<Clip>& board_clip_record() {
    static const json::Record<Clip> record{
        "struct Clip",
        {
            json::field<&Clip::quillery_clip, json::U8>("quillery_clip", Presence::required),
            json::field<&Clip::contours, ContoursC>("contours", Presence::defaulted),
            json::field<&Clip::components, ComponentsC>("components", Presence::defaulted),
            json::field<&Clip::quillery_board, BoardItemsC>("quillery_board", Presence::defaulted),
        },
        true,
    };
    return record;
}

// A clip is tried before the SVG test when the text opens an object: its contours or its
// objects' names may well hold the text "<svg" somewhere.
PasteRequest classify_with(std::string_view text, std::expected<Clip, files::ReadError> (*parse)(std::string_view)) {
    // Skips the four characters JSON accepts as white space, so an indented object is still
    // recognised by its brace.
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start != std::string_view::npos && text[start] == '{') {
        // An object that does not parse, or whose tag is not 1, is not rejected yet: it falls
        // through to the SVG test.
        if (auto clip = parse(text); clip && clip->quillery_clip == 1) return {PasteKind::Clip, std::move(*clip)};
    }
    if (svg::is_svg(text)) return {PasteKind::Svg, {}};
    // This is where the array form, such as [1,[],[]], is accepted. Text that neither looks like
    // SVG nor reads as a clip with tag 1 ends as Ignored, and the parse error is dropped.
    auto clip = parse(text);
    if (!clip || clip->quillery_clip != 1) return {PasteKind::Ignored, {}};
    return {PasteKind::Clip, std::move(*clip)};
}

// Whether contour `index` holds at least one selected node.
bool holds_selected_node(const ClipSelection& selection, std::size_t index) {
    // The set is ordered by contour, then node, so this finds the first selected node in contour
    // `index` or a later one. With nodes {(1,4), (3,0)}, index 2 lands on (3,0) and the answer is
    // false.
    auto it = selection.nodes.lower_bound({index, 0});
    return it != selection.nodes.end() && it->first == index;
}

}  // namespace

// The tag's value is not checked here; classify_with refuses anything but 1.
std::expected<Clip, files::ReadError> parse_clip(std::string_view text) {
    return json::read_document<Clip>(text, [](json::Reader& r, Clip& clip) { return json::read_record(r, clip_record(), clip); });
}

std::string write_clip(const std::vector<model::Contour>& contours,
                       const std::vector<model::Component>& components) {
    std::string out;
    out.reserve(128);
    json::Object o(out);
    json::write_u8_field(o, "quillery_clip", 1);
    project::write_contours(o.key("contours"), contours);
    project::write_components(o.key("components"), components);
    o.close();
    return out;
}

std::expected<Clip, files::ReadError> parse_board_clip(std::string_view text) {
    return json::read_document<Clip>(text, [](json::Reader& r, Clip& clip) { return json::read_record(r, board_clip_record(), clip); });
}

std::string write_board_clip(const std::vector<model::Contour>& contours, const std::vector<board::BoardItem>& items) {
    std::string out;
    out.reserve(256);
    json::Object o(out);
    json::write_u8_field(o, "quillery_clip", 1);
    project::write_contours(o.key("contours"), contours);
    // The key is written even though the list is empty, because clip_record requires it: without
    // it parse_clip would refuse a board clip.
    project::write_components(o.key("components"), {});
    if (!items.empty()) project::write_board_items(o.key("quillery_board"), items);
    o.close();
    return out;
}

std::string copy_clip(const model::Layer& layer, const ClipSelection& selection) {
    // An anchor, guide or note counts as a selection. With only one of those selected, `whole` is
    // false, neither loop picks anything, and the clip text holds two empty lists.
    const bool whole = selection.empty();
    std::vector<model::Contour> contours;
    for (std::size_t i = 0; i < layer.contours.size(); ++i) {
        if (!whole && !holds_selected_node(selection, i)) continue;
        model::Contour& c = contours.emplace_back(layer.contours[i]);
        // Changes the copy, not the layer. paste_into_layer looks for a brush on open contours, so
        // the layer's brush has to be written onto them here to reach the target layer.
        if (!c.closed && !c.ink && layer.ink) c.ink = layer.ink;
    }
    std::vector<model::Component> components;
    for (std::size_t i = 0; i < layer.components.size(); ++i) {
        if (whole || selection.components.contains(i)) components.push_back(layer.components[i]);
    }
    return write_clip(contours, components);
}

void cut_selection(model::Layer& layer, const ClipSelection& selection) {
    // An empty selection removes nothing here, whereas copy_clip takes it as the whole layer. The
    // kept contours are gathered in a new list so that the selection's indices stay valid during
    // the loop; after the cut they no longer match the layer's positions.
    std::vector<model::Contour> contours;
    for (std::size_t i = 0; i < layer.contours.size(); ++i) {
        if (!holds_selected_node(selection, i)) contours.push_back(std::move(layer.contours[i]));
    }
    layer.contours = std::move(contours);
    std::vector<model::Component> components;
    for (std::size_t i = 0; i < layer.components.size(); ++i) {
        if (!selection.components.contains(i)) components.push_back(std::move(layer.components[i]));
    }
    layer.components = std::move(components);
}

std::set<std::pair<std::size_t, std::size_t>> paste_into_layer(model::Layer& layer, const Clip& clip) {
    // Taken before the append: it is the index of the first pasted contour, from which the
    // returned selection is built.
    const std::size_t first_new = layer.contours.size();
    // A layer that has a brush keeps it. Otherwise closed contours are passed over even when they
    // carry one, and the search stops at the first open contour that does.
    if (!layer.ink) {
        for (const model::Contour& c : clip.contours) {
            if (!c.closed && c.ink) {
                layer.ink = c.ink;
                break;
            }
        }
    }
    layer.contours.insert(layer.contours.end(), clip.contours.begin(), clip.contours.end());
    layer.components.insert(layer.components.end(), clip.components.begin(), clip.components.end());
    std::set<std::pair<std::size_t, std::size_t>> nodes;
    // Pairs come out in ascending order, so the end of the set is the right hint for each
    // insertion. Pasting one contour of three nodes into a layer of two contours returns (2,0),
    // (2,1) and (2,2). Pasted components are not part of the result.
    for (std::size_t i = first_new; i < layer.contours.size(); ++i) {
        for (std::size_t j = 0; j < layer.contours[i].nodes.size(); ++j) nodes.emplace_hint(nodes.end(), i, j);
    }
    return nodes;
}

PasteRequest classify_paste(std::string_view text) { return classify_with(text, parse_clip); }

PasteRequest classify_board_paste(std::string_view text) { return classify_with(text, parse_board_clip); }

}  // namespace quillery::clip
