// A family's own glyph data, kept beside its sources in the Glyphs app's form (a GlyphData.xml
// of <glyph> records), and what it says of the font's glyph names.
#include <algorithm>
#include <cctype>

#include <pugixml.hpp>

#include "core/files/files.h"
#include "core/lang/lang.h"
#include "core/glyphdata/glyphdata.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::glyphdata {

namespace {

// An element's place: its "<", one before the name the XML library points at.
std::size_t element_offset(const pugi::xml_node& node) {
    const std::ptrdiff_t at = node.offset_debug();
    return at > 0 ? static_cast<std::size_t>(at - 1) : 0;
}

files::ReadError data_fault(const std::string& path, std::string_view text, std::size_t offset, std::string en, std::string fr) {
    files::ReadError e;
    e.kind = files::ReadError::Kind::xml;
    e.file = path;
    e.detail = std::move(en);
    e.detail_fr = std::move(fr);
    files::place_at(e, text, std::min(offset, text.size()));
    return e;
}

// The names of a comma-separated list ("a-ar, b-ar").
std::vector<std::string> listed_names(std::string_view list) {
    std::vector<std::string> out;
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(',', start);
        if (end == std::string_view::npos) end = list.size();
        std::string_view item = list.substr(start, end - start);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t' || item.front() == '\n')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t' || item.back() == '\n')) item.remove_suffix(1);
        if (!item.empty()) out.emplace_back(item);
        start = end + 1;
    }
    return out;
}

bool is_uni_name(std::string_view name) {
    if (name.size() != 7 || !name.starts_with("uni")) return false;
    for (char c : name.substr(3))
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// A name of parts joined by "_": each part as the data says it (the last part's script suffix
// applying to the parts without one). The first part's category; a ligature when two parts
// are not marks; the production names of all the parts joined, their digits one after the
// other when each is spelt from a code point. None when the data knows no part.
std::optional<DataGlyph> ligature_glyph(const FolderData& data, std::string_view stem) {
    const std::size_t last = stem.rfind('_');
    const std::size_t dash = stem.find('-', last);
    const std::string suffix = dash == std::string_view::npos ? std::string() : std::string(stem.substr(dash));
    std::vector<std::optional<DataGlyph>> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = stem.find('_', start);
        std::string part(stem.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (!suffix.empty() && part.find('-') == std::string::npos) part += suffix;
        parts.push_back(part.empty() ? std::nullopt : data_glyph(data, part));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (std::none_of(parts.begin(), parts.end(), [](const auto& p) { return p.has_value(); })) return std::nullopt;
    DataGlyph out;
    if (parts.front()) out = {parts.front()->category, parts.front()->sub_category, {}};
    const auto letters = std::count_if(parts.begin(), parts.end(), [](const auto& p) { return !p || p->category != "Mark"; });
    if (letters >= 2) {
        if (out.category.empty() || out.category == "Mark") out.category = "Letter";
        out.sub_category = "Ligature";
    } else if (letters == 1 && out.category == "Mark") {
        out = {};  // a mark set before a letter: the data does not say what the whole is
    }
    const bool all_named = std::all_of(parts.begin(), parts.end(), [](const auto& p) { return p && !p->production.empty(); });
    if (all_named) {
        const bool spelt = std::all_of(parts.begin(), parts.end(), [](const auto& p) { return is_uni_name(p->production); });
        out.production = spelt ? "uni" : "";
        for (const auto& p : parts) out.production += spelt ? p->production.substr(3) : (out.production.empty() ? "" : "_") + p->production;
    }
    if (out.category.empty() && out.production.empty()) return std::nullopt;
    return out;
}

}  // namespace

std::expected<FolderData, files::ReadError> FolderData::parse(std::string_view text, const std::string& path) {
    pugi::xml_document doc;
    const pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        files::ReadError e = data_fault(path, text, static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0)),
                                        result.description(), "XML invalide");
        return std::unexpected(std::move(e));
    }
    const pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "glyphData")
        return std::unexpected(data_fault(path, text, element_offset(root),
                                          "not glyph data (no glyphData element)", "pas des données de glyphes (pas d’élément glyphData)"));
    FolderData out;
    for (const pugi::xml_node g : root.children("glyph")) {
        DataEntry e;
        e.name = g.attribute("name").as_string();
        if (e.name.empty())
            return std::unexpected(data_fault(path, text, element_offset(g),
                                              "a glyph without a name", "un glyphe sans nom"));
        e.category = g.attribute("category").as_string();
        e.sub_category = g.attribute("subCategory").as_string();
        e.production = g.attribute("production").as_string();
        e.script = g.attribute("script").as_string();
        // A later record of a name takes its place, as fontmake's conversion reads the file.
        const std::size_t at = out.entries_.size();
        if (auto [it, fresh] = out.names_.insert_or_assign(e.name, at); !fresh) {
            if (std::find(out.doubled_.begin(), out.doubled_.end(), e.name) == out.doubled_.end()) out.doubled_.push_back(e.name);
        }
        for (std::string& alt : listed_names(g.attribute("altNames").as_string())) out.alternates_.insert_or_assign(std::move(alt), at);
        if (!e.production.empty()) out.productions_.insert_or_assign(e.production, at);
        out.entries_.push_back(std::move(e));
    }
    return out;
}

std::expected<FolderData, files::ReadError> FolderData::read(const std::string& path) {
    std::uint64_t size = 0;
    auto text = files::read_text(path, max_file_size, &size);
    if (!text) {
        files::ReadError e;
        e.io = text.error();
        e.file = path;
        if (text.error() == make_error_code(lang::IoError::too_large)) {
            e.kind = files::ReadError::Kind::file_too_large;
            e.value = size;
            e.offset = max_file_size;
        }
        return std::unexpected(std::move(e));
    }
    return parse(*text, path);
}

const DataEntry* FolderData::find(std::string_view name) const {
    const std::string key(name);
    for (const auto* map : {&names_, &alternates_, &productions_})
        if (auto it = map->find(key); it != map->end()) return &entries_[it->second];
    return nullptr;
}

std::optional<DataGlyph> data_glyph(const FolderData& data, std::string_view name) {
    if (name.empty() || name.front() == '.') return std::nullopt;
    if (const DataEntry* e = data.find(name)) return DataGlyph{e->category, e->sub_category, e->production};
    if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) {
        auto base = data_glyph(data, name.substr(0, dot));
        if (!base) return std::nullopt;
        if (!base->production.empty()) base->production += std::string(name.substr(dot));
        return base;
    }
    if (name.find('_') != std::string_view::npos && name.front() != '_') return ligature_glyph(data, name);
    return std::nullopt;
}

std::size_t apply_folder_data(model::Font& font, const FolderData& data) {
    std::size_t classed = 0;
    for (model::Glyph& glyph : font.glyphs) {
        auto said = data_glyph(data, glyph.name);
        if (!said) continue;
        if (glyph.stated.category.empty() && glyph.stated.sub_category.empty() && !said->category.empty()) {
            glyph.stated.category = said->category;
            glyph.stated.sub_category = said->sub_category;
            ++classed;
        }
        if (glyph.production.empty() && !said->production.empty()) glyph.production = said->production;
    }
    return classed;
}

}  // namespace quillery::glyphdata
