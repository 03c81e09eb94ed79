// The compiled font: built once, then only read, from any thread.
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <climits>

#include "core/assets/assets.h"
#include "core/sfnt/sfnt.h"
#include "core/sfnt/bounds.h"

namespace quillery::sfnt {

namespace {

using cff::get_u16;
using cff::make_tag;

hb_font_t* hb(void* font) { return static_cast<hb_font_t*>(font); }

// Features the shaper applies by itself only where the script's rules ask for them; switching
// one on for a whole line would apply it everywhere.
constexpr std::string_view script_driven[] = {"init", "medi", "fina", "isol", "med2", "fin2", "fin3", "ltra",
                                              "ltrm", "rtla", "rtlm", "rphf", "pref", "blwf", "abvf", "half",
                                              "pstf", "cfar", "vatu", "cjct", "ljmo", "vjmo", "tjmo"};

// Appends the four-byte tag of each record in a layout table's feature list to out, repeats
// included; create sorts and thins them later. It serves GSUB and GPOS alike because both keep the
// offset of that list at byte 6. A table that is absent, too short or whose list does not fit adds
// nothing.
void feature_tags(const FontRef& font, const Tag& table, std::vector<std::string>& out) {
    const auto t = font.table(table);
    if (!t || t->size() < 10) return;
    const std::size_t list = get_u16(*t, 6);
    if (list == 0 || list + 2 > t->size()) return;
    const std::size_t count = get_u16(*t, list);
    // The subtraction cannot wrap, since the test above left list + 2 within the table. With a
    // table of 100 bytes and the list at 40, 60 bytes remain: 9 records need 56 and pass, 10 need
    // 62 and are refused.
    if (count * 6 + 2 > t->size() - list) return;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t record = list + 2 + 6 * i;
        out.emplace_back(reinterpret_cast<const char*>(t->data() + record), 4);
    }
}

// A font at the call's variations, released at the end of the call.
struct CallFont {
    hb_font_t* font;
    bool owned;
    // Without variations the base font is borrowed as it is. With some, even if no tag among them
    // proves usable, a sub-font is created and owned, so owned follows the span and not the
    // settings that survive.
    CallFont(hb_font_t* base, std::span<const VariationSetting> variations) : font(base), owned(!variations.empty()) {
        if (!owned) return;
        std::vector<hb_variation_t> settings;
        settings.reserve(variations.size());
        // A setting whose tag is malformed is dropped and the others still apply.
        for (const VariationSetting& v : variations)
            if (auto tag = setting_tag(v.tag))
                settings.push_back({HB_TAG((*tag)[0], (*tag)[1], (*tag)[2], (*tag)[3]), v.value});
        font = hb_font_create_sub_font(base);
        // A sub-font would ask its parent, at the default location, for advances and outlines.
        hb_ot_font_set_funcs(font);
        hb_font_set_variations(font, settings.data(), static_cast<unsigned>(settings.size()));
    }
    // The base is the reader's and must outlive the call; the sub-font created here is the one
    // reference to give back.
    ~CallFont() {
        if (owned) hb_font_destroy(font);
    }
    // A copy would destroy the same sub-font twice.
    CallFont(const CallFont&) = delete;
    CallFont& operator=(const CallFont&) = delete;
};

}  // namespace

// Turns text into a four-byte tag, padded with spaces: "wg" becomes 'w', 'g', ' ', ' '. Empty
// text, more than four bytes or a byte outside printable ASCII gives nullopt, on which the callers
// here skip the setting.
std::optional<Tag> setting_tag(std::string_view text) {
    if (text.empty() || text.size() > 4) return std::nullopt;
    Tag tag{' ', ' ', ' ', ' '};
    bool space = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        // The first byte may not be a space, hence the higher lower limit for it. The cast above
        // makes bytes from 0x80 up compare as large numbers, not negative ones.
        if (b < (i == 0 ? 0x21 : 0x20) || b > 0x7E) return std::nullopt;
        // Spaces are allowed as trailing padding but not inside: "ab " passes, "a b" is refused on
        // reaching the b.
        if (b == 0x20) space = true;
        else if (space) return std::nullopt;
        tag[i] = b;
    }
    return tag;
}

// Keeps the caller's order and repeats, and gives each feature the range 0 to 0xFFFFFFFF, which
// covers the whole text whatever run is being shaped.
std::vector<ShaperFeature> shaper_features(std::span<const FeatureSetting> features) {
    std::vector<ShaperFeature> out;
    out.reserve(features.size());
    for (const FeatureSetting& f : features) {
        // The filter concerns switching on alone: "init" set to off still goes through, with value
        // 0, and so can disable what the shaper would do by itself.
        if (f.on && std::find(std::begin(script_driven), std::end(script_driven), f.tag) != std::end(script_driven))
            continue;
        const auto tag = setting_tag(f.tag);
        if (!tag) continue;
        out.push_back({cff::tag_number(*tag), f.on ? 1u : 0u, 0, 0xFFFFFFFF});
    }
    return out;
}

// Shapes the bytes from start to end of text. The buffer receives the whole text with the run
// marked inside it, so that letters at the edges of the run still see their neighbours, as joining
// scripts need. A bad range or a failed shaping gives an empty result.
std::vector<ShapedGlyph> shape_run(void* font, std::string_view text, std::size_t start, std::size_t end,
                                   std::span<const ShaperFeature> features, std::optional<std::string_view> language,
                                   std::uint8_t direction, bidi::Script script, bool dotted_circles) {
    // HarfBuzz takes the lengths as int, hence the limit on size. Testing start against end first
    // keeps end - start, computed below, from wrapping.
    if (text.size() > INT_MAX || start > end || end > text.size()) return {};
    hb_buffer_t* buffer = hb_buffer_create();
    // HarfBuzz by default shows a mark that has no base on a dotted circle. The flag is added to
    // those already set, not put in their place.
    if (!dotted_circles)
        hb_buffer_set_flags(buffer, static_cast<hb_buffer_flags_t>(hb_buffer_get_flags(buffer) |
                                                                   HB_BUFFER_FLAG_DO_NOT_INSERT_DOTTED_CIRCLE));
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), static_cast<unsigned>(start),
                       static_cast<int>(end - start));
    // Any other direction leaves both properties unset, and the guess below then takes them from
    // the text.
    if (direction == run_ltr || direction == run_rtl) {
        hb_buffer_set_direction(buffer, direction == run_ltr ? HB_DIRECTION_LTR : HB_DIRECTION_RTL);
        // HarfBuzz's scripts are the ISO 15924 codes with the first letter capital.
        if (script != bidi::script_other) hb_buffer_set_script(buffer, hb_script_from_iso15924_tag(script));
    }
    // Guessing fills in just what is still unset, so it has to follow the direction and the
    // script. The language it may put in is replaced below when the caller names one.
    hb_buffer_guess_segment_properties(buffer);
    if (language && !language->empty()) {
        // The tag is brought to lower case with hyphens: "pt_BR" is passed on as "pt-br".
        std::string tag(*language);
        for (char& c : tag) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            else if (c == '_') c = '-';
        }
        hb_buffer_set_language(buffer, hb_language_from_string(tag.data(), static_cast<int>(tag.size())));
    }
    std::vector<hb_feature_t> hb_features(features.size());
    for (std::size_t i = 0; i < features.size(); ++i)
        hb_features[i] = {features[i].tag, features[i].value, features[i].start, features[i].end};
    std::vector<ShapedGlyph> out;
    if (hb_shape_full(hb(font), buffer, hb_features.data(), static_cast<unsigned>(hb_features.size()), nullptr)) {
        // Clusters are byte offsets into the whole text: the run's start is already in them.
        unsigned count = 0;
        // Both arrays belong to the buffer, so their contents are copied out before it is
        // destroyed. The count is read after shaping because ligatures and decompositions change
        // it, and by then codepoint holds a glyph index, not a character.
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
        out.resize(count);
        for (unsigned i = 0; i < count; ++i)
            out[i] = {double(pos[i].x_advance), double(pos[i].x_offset), double(pos[i].y_offset), info[i].codepoint,
                      info[i].cluster};
    }
    hb_buffer_destroy(buffer);
    return out;
}

// The bytes are moved into the heap-allocated Data before anything reads them, because the
// directory and the reader's font keep pointing into them; Data stays in place when its pointer is
// handed to Compiled. The first check that fails returns its own message.
std::expected<Compiled, lang::Text> Compiled::create(Bytes bytes, std::vector<std::string> own_names) {
    auto data = std::make_unique<Data>();
    data->bytes = std::move(bytes);
    auto font = FontRef::open(data->bytes);
    if (!font) return std::unexpected(font.error());
    const auto head = font->expect_table(make_tag("head"));
    if (!head) return std::unexpected(head.error());
    const auto at = [&](std::span<const std::uint8_t> table) {
        // Each table is a view into data->bytes, so the distance between the two pointers is the
        // table's byte offset in the file.
        return static_cast<std::uint64_t>(table.data() - data->bytes.data());
    };
    if (head->size() < 54) return std::unexpected(out_of_bounds_at("table head", at(*head)));
    const auto maxp = font->expect_table(make_tag("maxp"));
    if (!maxp) return std::unexpected(maxp.error());
    if (maxp->size() < 6) return std::unexpected(out_of_bounds_at("table maxp", at(*maxp)));
    const unsigned num_glyphs = get_u16(*maxp, 4);
    data->upem = get_u16(*head, 18);

    auto reader = Reader::open(data->bytes);
    if (!reader) return std::unexpected(reader.error());
    data->glyph_names.reserve(num_glyphs);
    // A glyph without a name still adds an empty string, which keeps the index equal to the glyph
    // number.
    for (unsigned g = 0; g < num_glyphs; ++g) data->glyph_names.push_back(reader->glyph_name(g));
    // The caller's names count only if there is exactly one per glyph. Otherwise they are ignored,
    // and own_name answers from glyph_names.
    if (own_names.size() == num_glyphs) data->own_names = std::move(own_names);
    feature_tags(*font, make_tag("GSUB"), data->features);
    feature_tags(*font, make_tag("GPOS"), data->features);
    // A tag can stand several times in one table and again in the other. unique removes neighbours
    // alone, so the sort must come first.
    std::sort(data->features.begin(), data->features.end());
    data->features.erase(std::unique(data->features.begin(), data->features.end()), data->features.end());
    // An fvar shorter than its 16-byte header leaves the list of axes empty instead of failing the
    // font.
    if (const auto fvar = font->table(make_tag("fvar")); fvar && fvar->size() >= 16) data->axes = reader->axes();
    const auto colr = font->table(make_tag("COLR"));
    data->has_colr = colr && colr->size() >= 14;
    // The reader is moved last, since the names and axes above are still read through it.
    data->reader = std::move(*reader);
    return Compiled(std::move(data));
}

// Returns a reference, so a glyph past the end is answered with a static empty string and not with
// a temporary. Other references last as long as this font's data.
const std::string& Compiled::own_name(std::uint32_t glyph) const {
    static const std::string none;
    const std::vector<std::string>& names = data_->own_names.empty() ? data_->glyph_names : data_->own_names;
    return glyph < names.size() ? names[glyph] : none;
}

// Cuts the text into directional runs, shapes them with the same located font and features, and
// joins the glyphs in the order the runs come. Clusters need no adjustment, as they already count
// from the start of the text.
ShapedLine Compiled::shape_line(std::string_view text, std::span<const FeatureSetting> features,
                                std::span<const VariationSetting> variations, std::optional<std::string_view> language,
                                bidi::Dir direction, bool dotted_circles) const {
    const bidi::Runs runs = bidi::runs(text, direction);
    ShapedLine line;
    line.rtl = runs.rtl;
    // The line's direction is recorded first, so that a text without runs still reports it.
    if (runs.runs.empty()) return line;
    const CallFont font(hb(data_->reader->shaping_font()), variations);
    const std::vector<ShaperFeature> shaper = shaper_features(features);
    for (const bidi::Run& run : runs.runs) {
        std::vector<ShapedGlyph> glyphs =
            shape_run(font.font, text, run.start, run.end, shaper, language, run.rtl ? run_rtl : run_ltr, run.script,
                      dotted_circles);
        if (line.glyphs.empty()) line.glyphs = std::move(glyphs);
        else line.glyphs.insert(line.glyphs.end(), glyphs.begin(), glyphs.end());
    }
    return line;
}

// Shapes the whole text as one run, without cutting it by direction: run_unknown lets shape_run
// guess direction and script.
std::vector<ShapedGlyph> Compiled::shape_in(std::string_view text, std::span<const FeatureSetting> features,
                                            std::span<const VariationSetting> variations,
                                            std::optional<std::string_view> language) const {
    if (text.empty()) return {};
    const CallFont font(hb(data_->reader->shaping_font()), variations);
    return shape_run(font.font, text, 0, text.size(), shaper_features(features), language, run_unknown,
                     bidi::script_other);
}

// Without variations normalize gives empty coordinates, which the reader takes as the default
// location.
Path Compiled::outline(std::uint32_t glyph, std::span<const VariationSetting> variations) const {
    const Reader& r = *data_->reader;
    return r.outline(glyph, r.normalize(variations));
}

// Reads the signed ascender and descender from hhea at bytes 4 and 6, untouched by variations.
// When the table is absent or shorter than 36 bytes, they are estimated from the em: 1000 units
// give 800 and -200.
std::pair<double, double> Compiled::vertical_metrics() const {
    const auto hhea = data_->reader->directory().table(make_tag("hhea"));
    if (!hhea || hhea->size() < 36) return {0.8 * data_->upem, -0.2 * data_->upem};
    return {static_cast<std::int16_t>(get_u16(*hhea, 4)), static_cast<std::int16_t>(get_u16(*hhea, 6))};
}

// Built on the first call, once even if several threads arrive together, then shared. If the
// embedded font cannot be opened, the null is kept too, so callers must be ready for it.
std::shared_ptr<const Compiled> default_compiled() {
    static const std::shared_ptr<const Compiled> fallback = []() -> std::shared_ptr<const Compiled> {
        const assets::Bytes embedded = assets::find("DejaVuSans.ttf");
        auto compiled = Compiled::create(Bytes(embedded.begin(), embedded.end()));
        if (!compiled) return nullptr;
        return std::make_shared<const Compiled>(std::move(*compiled));
    }();
    return fallback;
}

}  // namespace quillery::sfnt
