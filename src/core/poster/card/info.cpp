// The facts of a card, gathered once per request, and the memo of covered characters.
#include <algorithm>
#include <cstdio>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/poster/card/card.h"
#include "core/poster/card/unicode.h"

namespace quillery::poster::card {

// Gathers names, metrics and counts from the font model into one plain record, and prepares the
// context that the drawing code reads. The requested master supplies the style, variation values,
// kerning and heights, with the first master standing in when the id is unknown. Coverage asks the
// typesetter about each character once at those variation values and remembers the answer.
CardInfo CardInfo::from_font(const model::Font& font, std::string_view master_id, std::vector<std::string> features,
                             bool english) {
    // Gives a font without masters default values to read. It must live as long as the pointer
    // below, which may refer to it.
    const model::Master fallback;
    const model::Master* master = nullptr;
    for (const model::Master& m : font.masters)
        if (m.id == master_id) {
            master = &m;
            break;
        }
    if (!master) master = font.masters.empty() ? &fallback : &font.masters.front();

    CardInfo c;
    const model::Info& info = font.info;
    c.family = info.family;
    c.style = master->name;
    c.master_id = master->id;
    for (const auto& [tag, value] : master->location) c.vars.emplace_back(tag, static_cast<float>(value));
    c.designer = info.designer;
    c.manufacturer = info.manufacturer;
    c.manufacturer_url = info.manufacturer_url;
    c.description = info.description;
    c.copyright = info.copyright;
    c.license = info.license;
    // "NONE" counts as no vendor, so the version stamp then shows the version alone.
    c.vendor = info.vendor_id == "NONE" ? std::string() : detail::trim(info.vendor_id);
    char minor[16];
    // The minor number is padded to three digits: major 1 and minor 5 give "1.005".
    std::snprintf(minor, sizeof minor, "%03u", static_cast<unsigned>(info.version_minor));
    c.version = std::to_string(info.version_major) + "." + minor;

    // Skips unnamed styles, the card's own style and repeats, while keeping the order of arrival.
    // Masters are added before instances, which matters because the front lists only the first
    // five.
    auto add_style = [&](const std::string& name) {
        if (name.empty() || name == master->name) return;
        if (std::find(c.other_styles.begin(), c.other_styles.end(), name) != c.other_styles.end()) return;
        c.other_styles.push_back(name);
    };
    for (const model::Master& m : font.masters) add_style(m.name);
    for (const model::Instance& i : font.instances) add_style(i.name);

    c.features = std::move(features);
    for (const model::Glyph& g : font.glyphs) {
        // Glyphs that are not exported add neither to the count nor to the characters.
        if (!g.export_) continue;
        if (g.name != ".notdef") ++c.glyph_count;
        // Surrogates and values above U+10FFFF are not valid characters and cannot be encoded as
        // UTF-8, so they are dropped here.
        for (std::uint32_t u : g.unicodes)
            if (u <= 0x10FFFF && !(u >= 0xD800 && u <= 0xDFFF)) c.code_points.push_back(u);
    }
    // unique removes only neighbouring duplicates, so the sort must come first.
    std::sort(c.code_points.begin(), c.code_points.end());
    c.code_points.erase(std::unique(c.code_points.begin(), c.code_points.end()), c.code_points.end());
    // Adds up the second members listed under each first one, for the chosen master alone.
    for (const auto& [first, seconds] : master->kerning) c.kern_pairs += seconds.size();
    c.master_count = font.masters.size();
    c.upm = info.upm;
    c.x_height = master->x_height;
    c.cap_height = master->cap_height;
    c.ascender = master->ascender;
    c.descender = master->descender;
    c.italic_angle = master->italic_angle;
    c.english = english;
    return c;
}

// Keeps a pointer to the typesetter, which must therefore outlive this object.
Coverage::Coverage(const Typesetter& font, Vars vars) : font_(&font), vars_(std::move(vars)) {
    for (const auto& [tag, value] : vars_) settings_.push_back({tag, value});
}

// The cache is keyed by character alone, which holds because the variation settings are fixed at
// construction. Negative answers are remembered too.
bool Coverage::has(char32_t c) const {
    if (const auto it = cache_.find(c); it != cache_.end()) return it->second;
    const bool answer = font_->covers(c, settings_);
    cache_.emplace(c, answer);
    return answer;
}

// Stops at the first missing character; an empty text gives true.
bool Coverage::has_all(std::string_view text) const {
    for (char32_t c : detail::decode(text))
        if (!has(c)) return false;
    return true;
}

// Dropped characters can leave several spaces in a row, so the rest is split and rejoined with
// single ones: "a x b" without x becomes "a b".
std::string Coverage::chars(std::string_view text) const {
    std::string kept;
    for (char32_t c : detail::decode(text))
        if (has(c)) detail::append(kept, c);
    return detail::join(detail::split_white(kept), " ");
}

// The layout page is the one line_count passes to the layout. It stays the same for both card
// sizes, since the frames measured on it bring their own width.
CardContext::CardContext(const Typesetter& f, const CardInfo& i, double s)
    : coverage(f, i.vars), font(f), info(i), scale(s) {
    layout_page.name = "Affiche";
    layout_page.width = 210;
    layout_page.height = 297;
    layout_page.margins = {15, 15, 15, 15};
    layout_page.grid = PageGrid{6, 5, 0, 5, 0, true};
    layout_page.background = {255, 255, 255};
}

}  // namespace quillery::poster::card
