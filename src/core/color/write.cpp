// Writing the colour tables: COLR and CPAL version 0, added to a compiled font.
#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>

#include "core/cff/cff.h"
#include "core/color/color.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::color {

namespace {

constexpr std::size_t MAX_RECORDS = 0xFFFF;

void put16(Bytes& out, std::size_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
void put32(Bytes& out, std::size_t v) {
    put16(out, (v >> 16) & 0xFFFF);
    put16(out, v & 0xFFFF);
}

}  // namespace

std::expected<Bytes, lang::Text> colr_v0(std::vector<ColrBaseGlyph> bases) {
    std::erase_if(bases, [](const ColrBaseGlyph& b) { return b.layer_pairs.empty(); });
    std::ranges::stable_sort(bases, [](const ColrBaseGlyph& a, const ColrBaseGlyph& b) { return a.glyph_id < b.glyph_id; });
    bases.erase(std::unique(bases.begin(), bases.end(), [](const ColrBaseGlyph& a, const ColrBaseGlyph& b) { return a.glyph_id == b.glyph_id; }),
                bases.end());
    std::size_t layers = 0;
    for (const auto& b : bases) layers += b.layer_pairs.size();
    // The counts and every first layer index are 16-bit: past that the table would lie.
    if (bases.size() > MAX_RECORDS)
        return std::unexpected(lang::Text{fmt::format("COLR table too large: {} colour glyphs (65,535 at most)", bases.size()),
                                          fmt::format("table COLR trop grande : {} glyphes en couleur (65 535 au plus)", bases.size())});
    if (layers > MAX_RECORDS)
        return std::unexpected(lang::Text{fmt::format("COLR table too large: {} colour layers (65,535 at most)", layers),
                                          fmt::format("table COLR trop grande : {} calques de couleur (65 535 au plus)", layers)});
    Bytes out;
    out.reserve(14 + 6 * bases.size() + 4 * layers);
    put16(out, 0);
    put16(out, bases.size());
    put32(out, 14);
    put32(out, 14 + 6 * bases.size());
    put16(out, layers);
    std::size_t first = 0;
    for (const auto& b : bases) {
        put16(out, b.glyph_id);
        put16(out, first);
        put16(out, b.layer_pairs.size());
        first += b.layer_pairs.size();
    }
    for (const auto& b : bases)
        for (const auto& [glyph, index] : b.layer_pairs) {
            put16(out, glyph);
            put16(out, index);
        }
    return out;
}

std::expected<Bytes, lang::Text> cpal_v0(const std::vector<std::vector<model::Rgba>>& palettes) {
    std::size_t entries = 0;
    for (const auto& p : palettes) entries = std::max(entries, p.size());
    if (entries == 0) entries = 1;
    const std::size_t count = palettes.empty() ? 1 : palettes.size();
    if (entries > MAX_RECORDS || count > MAX_RECORDS || entries * count > MAX_RECORDS)
        return std::unexpected(
            lang::Text{fmt::format("CPAL table too large: {} palettes of {} colours (65,535 colours at most)", count, entries),
                       fmt::format("table CPAL trop grande : {} palettes de {} couleurs (65 535 couleurs au plus)", count, entries)});
    Bytes out;
    out.reserve(12 + 2 * count + 4 * entries * count);
    put16(out, 0);
    put16(out, entries);
    put16(out, count);
    put16(out, entries * count);
    put32(out, 12 + 2 * count);
    for (std::size_t i = 0; i < count; ++i) put16(out, i * entries);
    for (std::size_t i = 0; i < count; ++i) {
        const std::vector<model::Rgba>* p = i < palettes.size() ? &palettes[i] : nullptr;
        for (std::size_t j = 0; j < entries; ++j) {
            model::Rgba c{0, 0, 0, 255};
            if (p && !p->empty()) c = j < p->size() ? (*p)[j] : p->back();
            out.insert(out.end(), {c[2], c[1], c[0], c[3]});
        }
    }
    return out;
}

std::vector<std::string> layer_glyphs(const model::Font& font) {
    std::vector<std::string> out;
    for (const auto& g : font.glyphs)
        for (const auto& l : g.color_layers) out.push_back(l.glyph);
    std::ranges::sort(out);
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::expected<Bytes, lang::Text> add_tables(std::span<const std::uint8_t> font_bytes, const model::Font& font,
                                             std::vector<PastPalettes>* past) {
    const Bytes unchanged(font_bytes.begin(), font_bytes.end());
    if (std::ranges::none_of(font.glyphs, [](const model::Glyph& g) { return !g.color_layers.empty(); })) return unchanged;
    auto reader = sfnt::Reader::open(font_bytes);
    if (!reader) return std::unexpected(reader.error());
    std::unordered_map<std::string, std::uint16_t> ids;
    const unsigned count = std::min(reader->glyph_count(), 0x10000u);
    for (unsigned gid = 0; gid < count; ++gid) {
        std::string name = reader->glyph_name(gid);
        if (!name.empty()) ids[std::move(name)] = static_cast<std::uint16_t>(gid);
    }
    // Entries past the longest palette have no colour anywhere: they become the text colour.
    std::size_t entries = 0;
    for (const auto& p : font.palettes) entries = std::max(entries, p.size());
    if (entries == 0) entries = 1;
    std::vector<ColrBaseGlyph> bases;
    std::vector<PastPalettes> dangling;
    for (const auto& g : font.glyphs) {
        if (g.color_layers.empty()) continue;
        auto self = ids.find(g.name);
        if (self == ids.end()) continue;
        ColrBaseGlyph base{self->second, {}};
        for (const auto& l : g.color_layers) {
            auto layer = ids.find(l.glyph);
            if (layer == ids.end()) continue;
            std::uint16_t index = l.color;
            if (index != 0xFFFF && index >= entries) {
                dangling.push_back({g.name, l.glyph, index});
                index = 0xFFFF;
            }
            base.layer_pairs.emplace_back(layer->second, index);
        }
        bases.push_back(std::move(base));
    }
    if (std::ranges::all_of(bases, [](const ColrBaseGlyph& b) { return b.layer_pairs.empty(); })) return unchanged;
    auto colr = colr_v0(std::move(bases));
    if (!colr) return std::unexpected(colr.error());
    auto cpal = cpal_v0(font.palettes.empty() ? std::vector<std::vector<model::Rgba>>{{}} : font.palettes);
    if (!cpal) return std::unexpected(cpal.error());
    auto split = cff::parse_sfnt(font_bytes);
    if (!split) return std::unexpected(split.error());
    std::erase_if(split->tables, [](const cff::SfntTable& t) { return t.tag == cff::make_tag("COLR") || t.tag == cff::make_tag("CPAL"); });
    split->tables.push_back({cff::make_tag("COLR"), std::move(*colr)});
    split->tables.push_back({cff::make_tag("CPAL"), std::move(*cpal)});
    if (past) past->insert(past->end(), dangling.begin(), dangling.end());
    return cff::build_sfnt(split->sfnt_version, std::move(split->tables));
}

}  // namespace quillery::color
