// The reader of a family's glyph data (GlyphData.xml) on any bytes: a refusal placed inside
// the text, or records of which the last of each name holds it (the names given twice listed
// once each, in the order of their second record), and what the data says of the names, of
// names with a suffix and of ligatures of two, taken into a font of those glyphs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "core/glyphdata/glyphdata.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/glyph_names.h"

namespace {

using namespace quillery;

// The records' names and categories as the XML library reads them, in the document's order.
std::vector<std::pair<std::string, std::string>> records(std::string_view text) {
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8)) return {};
    std::vector<std::pair<std::string, std::string>> out;
    for (const pugi::xml_node g : doc.document_element().children("glyph"))
        out.emplace_back(g.attribute("name").as_string(), g.attribute("category").as_string());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = glyphdata::FolderData::parse(text, "GlyphData.xml");
    if (!parsed) {
        if (parsed.error().offset > text.size()) std::abort();
        (void)parsed.error().message_in(true);
        (void)parsed.error().message_in(false);
        return 0;
    }
    const glyphdata::FolderData& folder = *parsed;
    const auto read = records(text);
    if (read.size() != folder.size()) std::abort();
    // Each name finds the last record that gives it; the doubled ones, as their order says.
    std::map<std::string, std::pair<int, std::string>> last;
    std::vector<std::string> names, doubled;
    for (const auto& [name, category] : read) {
        auto& [count, said] = last[name];
        if (++count == 2) doubled.push_back(name);
        if (count == 1) names.push_back(name);
        said = category;
    }
    for (const auto& [name, record] : last) {
        const glyphdata::DataEntry* e = folder.find(name);
        if (e == nullptr || e->name != name || e->category != record.second) std::abort();
    }
    if (doubled != folder.doubled_names()) std::abort();

    model::Font font;
    auto add = [&](const std::string& name) {
        if (!model::valid_glyph_name(name) || font.glyph(name)) return;
        model::Glyph g;
        g.name = name;
        font.add_glyph(std::move(g));
    };
    for (std::size_t i = 0; i < names.size() && i < 64; ++i) {
        add(names[i]);
        add(names[i] + ".alt");
        if (i > 0) add(names[i - 1] + "_" + names[i]);
    }
    for (const model::Glyph& g : font.glyphs) (void)glyphdata::data_glyph(folder, g.name);
    const std::size_t classed = glyphdata::apply_folder_data(font, folder);
    if (classed > font.glyphs.size()) std::abort();
    return 0;
}
