// Fonts from cards: a new font of a card's glyphs, the glyphs put into an open font, and the
// whole road from the bytes of a card image.
#include <algorithm>

#include "core/fiche/fiche.h"
#include "core/model/glyph.h"

namespace quillery::fiche {

namespace {

std::optional<std::uint32_t> code_of(const BuiltGlyph& g) {
    if (!g.ch) return std::nullopt;
    return static_cast<std::uint32_t>(*g.ch);
}

model::Board leftovers(const Built& built) {
    model::Board board;
    board.name = std::string(LEFTOVERS_BOARD);
    board.items = built.loose;
    return board;
}

}  // namespace

model::Font into_font(const Built& built, const CardNaming& naming) {
    model::Font font;
    font.masters = {model::Master{}};
    const std::string id = font.masters[0].id;

    model::Glyph notdef = model::Glyph::make(".notdef");
    model::Layer empty;
    empty.width = 500.0;
    notdef.layers.emplace(id, empty);
    font.glyphs.push_back(std::move(notdef));
    model::Glyph space = model::Glyph::make("space", 0x20);
    empty.width = 250.0;
    space.layers.emplace(id, empty);
    font.glyphs.push_back(std::move(space));
    for (const BuiltGlyph& g : built.glyphs) {
        model::Glyph glyph = model::Glyph::make(g.name, code_of(g));
        glyph.layers.emplace(id, g.layer);
        font.glyphs.push_back(std::move(glyph));
    }
    font.reindex();

    model::Master& master = font.masters[0];
    master.ascender = built.ascender;
    master.descender = built.descender;
    master.line_gap = built.line_gap;
    master.cap_height = built.cap_height;
    master.x_height = built.x_height;

    font.info.family = naming.family;
    font.info.designer = naming.designer;
    font.info.description = naming.description;
    if (!naming.copyright.empty()) font.info.copyright = naming.copyright;
    if (!naming.license.empty()) font.info.license = naming.license;
    font.info.version_major = 1;
    font.info.version_minor = 0;
    font.info.upm = 1000;

    if (!built.loose.empty()) font.boards.push_back(leftovers(built));
    return font;
}

std::size_t install(model::Font& font, std::string_view master_id, const Built& built, bool metrics) {
    const std::string id(master_id);
    for (const BuiltGlyph& g : built.glyphs) {
        std::optional<std::size_t> at;
        if (auto code = code_of(g)) at = font.glyph_for_char(*code);
        if (!at) at = font.glyph_index(g.name);
        if (!at) {
            font.add_glyph(model::Glyph::make(g.name, code_of(g)));
            font.reindex();
            at = font.glyph_index(g.name);
        }
        if (!at) continue;
        model::Glyph& glyph = font.glyphs[*at];
        auto it = glyph.layers.find(id);
        if (it == glyph.layers.end()) {
            model::Layer layer;
            layer.width = g.layer.width;
            it = glyph.layers.emplace(id, std::move(layer)).first;
        }
        it->second.contours = g.layer.contours;
        it->second.width = g.layer.width;
    }
    if (!font.glyph_for_char(0x20) && !font.glyph_index("space")) {
        model::Glyph space = model::Glyph::make("space", 0x20);
        model::Layer layer;
        layer.width = 250.0;
        space.layers.emplace(id, layer);
        font.add_glyph(std::move(space));
    }
    if (metrics) {
        if (model::Master* master = font.master_mut(master_id)) {
            master->ascender = built.ascender;
            master->descender = built.descender;
            master->x_height = built.x_height;
            master->cap_height = built.cap_height;
        }
    }
    std::erase_if(font.boards, [](const model::Board& b) { return b.name == LEFTOVERS_BOARD; });
    if (!built.loose.empty()) font.boards.push_back(leftovers(built));
    font.reindex();
    return built.glyphs.size();
}

std::expected<CardFont, std::string> font_from_image(std::span<const std::uint8_t> image, std::string_view text,
                                                     const CardNaming& naming, const scan::VecParams& params,
                                                     const Progress& progress) {
    std::expected<Specimen, std::string> card = Specimen::load(image);
    if (!card) return std::unexpected(card.error());
    std::optional<CardBand> band = find_band(*card);
    if (!band) return std::unexpected(std::string("aucune ligne de caractères"));
    CardReading reading = read(std::move(band->blobs), text, band->size);
    std::optional<Built> built = build_with(reading, &*card, params, false, 0, progress);
    if (!built) return std::unexpected(std::string("interrompu"));
    model::Font font = into_font(*built, naming);
    return CardFont{std::move(font), std::move(reading), std::move(*built)};
}

}  // namespace quillery::fiche
