// The table directory, checked at the door, and HarfBuzz's font functions over the first face.
#include <hb-ot.h>
#include <hb.h>

#include <fmt/format.h>

#include "core/lang/lang.h"
#include "core/sfnt/sfnt.h"
#include "core/sfnt/bounds.h"

namespace quillery::sfnt {

namespace {

using cff::get_u16;
using cff::get_u32;

// The version, the number of tables and three search fields, which are not used here.
constexpr std::size_t header_size = 12;
// Tag, checksum, offset and length, four bytes each.
constexpr std::size_t record_size = 16;
constexpr std::uint32_t collection_tag = 0x74746366;  // 'ttcf'

// Gates FontRef::open: a version outside these three is refused before the table count is read.
bool known_version(std::uint32_t v) {
    return v == 0x00010000 || v == 0x4F54544F /* OTTO */ || v == 0x74727565 /* true */;
}

hb_font_t* hb_of(void* font) { return static_cast<hb_font_t*>(font); }

hb_tag_t hb_tag(const Tag& t) { return HB_TAG(t[0], t[1], t[2], t[3]); }

// A font at a location, released when it goes out of scope.
struct LocatedFont {
    hb_font_t* font;
    bool owned;
    // Empty coordinates mean the default location and borrow the base, at no cost. Any others,
    // even all zeros, create a sub-font that the destructor releases.
    LocatedFont(hb_font_t* base, const Coords& coords) : font(base), owned(!coords.empty()) {
        if (!owned) return;
        font = hb_font_create_sub_font(base);
        // A sub-font would ask its parent, at the default location, for advances and outlines.
        hb_ot_font_set_funcs(font);
        hb_font_set_var_coords_normalized(font, coords.data(), static_cast<unsigned>(coords.size()));
    }
    ~LocatedFont() {
        if (owned) hb_font_destroy(font);
    }
    // Two copies would both release the one sub-font.
    LocatedFont(const LocatedFont&) = delete;
    LocatedFont& operator=(const LocatedFont&) = delete;
};

// The drawing callbacks receive their target as an untyped pointer, so whatever is passed to
// hb_font_get_glyph_shape along with path_pen_funcs must be a PathPen.
PathPen& pen(void* data) { return *static_cast<PathPen*>(data); }

// One table of callbacks, built on the first call and kept for the life of the process. The
// callbacks capture nothing and find their pen through the data pointer; with the table made
// immutable, several threads can draw with it at once.
hb_draw_funcs_t* path_pen_funcs() {
    static hb_draw_funcs_t* const funcs = [] {
        hb_draw_funcs_t* f = hb_draw_funcs_create();
        hb_draw_funcs_set_move_to_func(
            f, [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x, float y, void*) { pen(d).move_to(x, y); },
            nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(
            f, [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x, float y, void*) { pen(d).line_to(x, y); },
            nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(
            f,
            [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x1, float y1, float x, float y, void*) {
                pen(d).quad_to(x1, y1, x, y);
            },
            nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(
            f,
            [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x1, float y1, float x2, float y2, float x, float y,
               void*) { pen(d).curve_to(x1, y1, x2, y2, x, y); },
            nullptr, nullptr);
        hb_draw_funcs_set_close_path_func(
            f, [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, void*) { pen(d).close(); }, nullptr, nullptr);
        hb_draw_funcs_make_immutable(f);
        return f;
    }();
    return funcs;
}

// The typo values share the hhea tags here, but Reader::metric answers them from OS/2 before it
// would call this. The return after the switch covers a value outside the enumeration.
hb_ot_metrics_tag_t metric_tag(Metric m) {
    switch (m) {
    case Metric::ascender: return HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER;
    case Metric::descender: return HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER;
    case Metric::line_gap: return HB_OT_METRICS_TAG_HORIZONTAL_LINE_GAP;
    case Metric::typo_ascender: return HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER;
    case Metric::typo_descender: return HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER;
    case Metric::typo_line_gap: return HB_OT_METRICS_TAG_HORIZONTAL_LINE_GAP;
    case Metric::win_ascent: return HB_OT_METRICS_TAG_HORIZONTAL_CLIPPING_ASCENT;
    case Metric::win_descent: return HB_OT_METRICS_TAG_HORIZONTAL_CLIPPING_DESCENT;
    case Metric::x_height: return HB_OT_METRICS_TAG_X_HEIGHT;
    case Metric::cap_height: return HB_OT_METRICS_TAG_CAP_HEIGHT;
    case Metric::underline_position: return HB_OT_METRICS_TAG_UNDERLINE_OFFSET;
    case Metric::underline_size: return HB_OT_METRICS_TAG_UNDERLINE_SIZE;
    case Metric::strikeout_position: return HB_OT_METRICS_TAG_STRIKEOUT_OFFSET;
    case Metric::strikeout_size: return HB_OT_METRICS_TAG_STRIKEOUT_SIZE;
    case Metric::caret_rise: return HB_OT_METRICS_TAG_HORIZONTAL_CARET_RISE;
    case Metric::caret_run: return HB_OT_METRICS_TAG_HORIZONTAL_CARET_RUN;
    case Metric::caret_offset: return HB_OT_METRICS_TAG_HORIZONTAL_CARET_OFFSET;
    }
    return HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER;
}

}  // namespace

lang::Text invalid_sfnt_version(std::uint32_t version) {
    return {fmt::format("Invalid sfnt version 0x{:08x}", version),
            fmt::format("Version sfnt invalide 0x{:08x} : ni TrueType, ni OpenType", version)};
}

lang::Text table_missing(const Tag& tag) {
    return {fmt::format("the {} table is missing", cff::tag_text(tag)), fmt::format("la table {} manque", cff::tag_text(tag))};
}

// Only the three header names in the list have a French form. Any other structure, such as "table
// glyf", is repeated unchanged in both languages.
lang::Text out_of_bounds_at(std::string_view structure, std::uint64_t byte) {
    // The structures named by the readers of the file's header; a table is "table" in both.
    static constexpr std::pair<std::string_view, std::string_view> french[] = {
        {"sfnt header", "en-tête sfnt"},
        {"collection header", "en-tête de collection"},
        {"table directory", "répertoire des tables"},
    };
    std::string_view said = structure;
    for (const auto& [en, fr] : french)
        if (structure == en) said = fr;
    return {fmt::format("{} ({}, byte {})", out_of_bounds, structure, byte),
            fmt::format("Un décalage sort des limites ({}, octet {})", said, byte)};
}

// Checks the whole directory once, so that the other methods can read it without tests of their
// own. The result is a view: the bytes must outlive it and the spans that table returns.
std::expected<FontRef, lang::Text> FontRef::open(std::span<const std::uint8_t> bytes) {
    const auto bounds = [](std::string_view structure, std::uint64_t byte) {
        return std::unexpected(out_of_bounds_at(structure, byte));
    };
    if (bytes.size() < 4) return bounds("sfnt header", 0);
    FontRef ref;
    ref.file_ = bytes;
    if (get_u32(bytes, 0) == collection_tag) {
        // ttcf header: tag, major, minor, numFonts, then the offsets of the fonts.
        if (bytes.size() < 16 || get_u32(bytes, 8) == 0) return bounds("collection header", 0);
        ref.directory_ = get_u32(bytes, 12);
    }
    // The first half of the test keeps the subtraction from wrapping. Four bytes are enough here
    // because an unknown version is to be reported as such, even in a file too short for the full
    // header.
    if (ref.directory_ > bytes.size() || bytes.size() - ref.directory_ < 4) return bounds("sfnt header", ref.directory_);
    const std::uint32_t version = get_u32(bytes, ref.directory_);
    if (!known_version(version)) return std::unexpected(invalid_sfnt_version(version));
    if (bytes.size() - ref.directory_ < header_size) return bounds("sfnt header", ref.directory_);
    ref.num_tables_ = get_u16(bytes, ref.directory_ + 4);
    // In a file of 100 bytes with the directory at 0, (100 - 12) / 16 gives 5 whole records. If 9
    // are declared, the failure is placed at 12 + 80 = 92, where the first incomplete record
    // begins.
    const std::size_t whole_records = (bytes.size() - ref.directory_ - header_size) / record_size;
    if (whole_records < ref.num_tables_)
        return bounds("table directory", ref.directory_ + header_size + record_size * whole_records);
    for (std::size_t i = 0; i < ref.num_tables_; ++i) {
        const std::size_t record = ref.directory_ + header_size + record_size * i;
        // The sum is made in 64 bits: in 32, an offset of 0xFFFFFFF0 and a length of 0x20 would
        // wrap to 0x10 and pass.
        const std::uint64_t offset = get_u32(bytes, record + 8), length = get_u32(bytes, record + 12);
        // Offsets count from the start of the file, in a collection too, and not from the
        // directory.
        if (offset + length > bytes.size()) {
            const Tag tag{bytes[record], bytes[record + 1], bytes[record + 2], bytes[record + 3]};
            return bounds(fmt::format("table {}", cff::tag_text(tag)), offset);
        }
    }
    return ref;
}

std::uint32_t FontRef::sfnt_version() const { return get_u32(file_, directory_); }

// A linear search that does not rely on the records being sorted; among records with the same tag
// the first wins. The subspan needs no check because open verified each range. A table of length
// zero is returned as an empty span, not as nullopt, so callers still have to test the size.
std::optional<std::span<const std::uint8_t>> FontRef::table(const Tag& tag) const {
    for (std::size_t i = 0; i < num_tables_; ++i) {
        const std::size_t record = directory_ + header_size + record_size * i;
        if (std::equal(tag.begin(), tag.end(), file_.begin() + static_cast<std::ptrdiff_t>(record)))
            return file_.subspan(get_u32(file_, record + 8), get_u32(file_, record + 12));
    }
    return std::nullopt;
}

std::expected<std::span<const std::uint8_t>, lang::Text> FontRef::expect_table(const Tag& tag) const {
    if (auto t = table(tag)) return *t;
    return std::unexpected(table_missing(tag));
}

// ---- PathPen ----

void PathPen::move_to(float x, float y) { path_.push_back({PathElement::move_to, {{x, y}}}); }
void PathPen::line_to(float x, float y) { path_.push_back({PathElement::line_to, {{x, y}}}); }
// Control points come first and the end point last, here and in curve_to.
void PathPen::quad_to(float x1, float y1, float x, float y) {
    path_.push_back({PathElement::quad_to, {{x1, y1}, {x, y}}});
}
void PathPen::curve_to(float x1, float y1, float x2, float y2, float x, float y) {
    path_.push_back({PathElement::curve_to, {{x1, y1}, {x2, y2}, {x, y}}});
}
void PathPen::close() { path_.push_back({PathElement::close, {}}); }

// ---- Reader ----

std::expected<Reader, lang::Text> Reader::open(std::span<const std::uint8_t> bytes) {
    // The directory is checked first, so damage there is reported with its byte, not as a general
    // refusal by the engine.
    auto directory = FontRef::open(bytes);
    if (!directory) return std::unexpected(directory.error());
    const auto unreadable = [] {
        return std::unexpected(lang::Text{"font unreadable by the shaping engine", "fonte illisible par le moteur de shaping"});
    };
    // hb_blob_create does not accept lengths of 2^31 or more and would answer with an empty blob.
    if (bytes.size() > 0x7FFFFFFF) return unreadable();
    // HarfBuzz reads the bytes in place and is given nothing to free, so the caller must keep them
    // alive as long as this reader, its copies and the readers located from it.
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    // Index 0 is the same font of a collection that FontRef::open selects.
    hb_face_t* face = hb_face_create(blob, 0);
    // The face holds its own reference to the blob, as the font below does to the face, so the
    // local ones can be dropped at once.
    hb_blob_destroy(blob);
    // HarfBuzz reads a maxp it finds malformed as no glyphs at all.
    const auto maxp = directory->table(cff::make_tag("maxp"));
    // A maxp that is absent or too short counts as zero glyphs, which is also what the face must
    // then report.
    const unsigned declared = maxp && maxp->size() >= 6 ? get_u16(*maxp, 4) : 0;
    if (face == hb_face_get_empty() || hb_face_get_glyph_count(face) != declared) {
        hb_face_destroy(face);
        return unreadable();
    }
    hb_face_make_immutable(face);
    hb_font_t* font = hb_font_create(face);
    hb_face_destroy(face);
    hb_ot_font_set_funcs(font);
    const int upem = static_cast<int>(hb_face_get_upem(hb_font_get_face(font)));
    // With the scale equal to the units per em, positions come out in font units: an advance of
    // 600 in a 1000-unit font reads as 600.
    hb_font_set_scale(font, upem, upem);
    // From here the font is only read, which lets copies of the reader, and several threads, share
    // it.
    hb_font_make_immutable(font);
    Reader reader;
    reader.directory_ = *directory;
    reader.font_ = font;
    return reader;
}

// A copy shares the font by adding a reference; nothing is parsed again.
Reader::Reader(const Reader& other) : directory_(other.directory_), font_(hb_font_reference(hb_of(other.font_))) {}
Reader& Reader::operator=(const Reader& other) {
    if (this != &other) {
        // The new reference is taken before the old one is dropped: both readers may hold the same
        // font, and the order keeps it from reaching zero in between.
        hb_font_t* keep = hb_font_reference(hb_of(other.font_));
        if (font_) hb_font_destroy(hb_of(font_));
        font_ = keep;
        directory_ = other.directory_;
    }
    return *this;
}
// The source is left with a null font, which the destructor and the assignments test for. Its
// other methods need a font, so it may then only be destroyed or assigned to.
Reader::Reader(Reader&& other) noexcept : directory_(other.directory_), font_(std::exchange(other.font_, nullptr)) {}
Reader& Reader::operator=(Reader&& other) noexcept {
    if (this != &other) {
        if (font_) hb_font_destroy(hb_of(font_));
        font_ = std::exchange(other.font_, nullptr);
        directory_ = other.directory_;
    }
    return *this;
}
Reader::~Reader() {
    if (font_) hb_font_destroy(hb_of(font_));
}

// Gives a reader fixed at a location, so that calls on it with empty coordinates answer for that
// location without building a sub-font each time. Empty coordinates here return a plain copy
// sharing the same font.
Reader Reader::located(const Coords& coords) const {
    if (coords.empty()) return *this;
    hb_font_t* font = hb_font_create_sub_font(hb_of(font_));
    // As in LocatedFont, the functions are set on the sub-font itself; otherwise advances and
    // outlines would come from the parent, at its own location.
    hb_ot_font_set_funcs(font);
    hb_font_set_var_coords_normalized(font, coords.data(), static_cast<unsigned>(coords.size()));
    hb_font_make_immutable(font);
    Reader reader;
    reader.directory_ = directory_;
    reader.font_ = font;
    return reader;
}

unsigned Reader::glyph_count() const { return hb_face_get_glyph_count(hb_font_get_face(hb_of(font_))); }

// Gives an empty string when the font has no name for the glyph.
std::string Reader::glyph_name(std::uint32_t glyph) const {
    char name[256];
    if (!hb_font_get_glyph_name(hb_of(font_), glyph, name, sizeof name)) return {};
    return name;
}

// A character the font does not map gives 0, the glyph .notdef.
std::uint32_t Reader::glyph_of(char32_t c) const {
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(hb_of(font_), c, &glyph) ? glyph : 0;
}

std::vector<CompiledAxis> Reader::axes() const {
    hb_face_t* face = hb_font_get_face(hb_of(font_));
    unsigned count = hb_ot_var_get_axis_count(face);
    std::vector<hb_ot_var_axis_info_t> infos(count);
    // count goes in as the room in infos and comes back as the number written, which bounds the
    // loop below.
    hb_ot_var_get_axis_infos(face, 0, &count, infos.data());
    std::vector<CompiledAxis> out;
    out.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        char tag[5] = {};
        // hb_tag_to_string writes four characters and no terminator, hence the explicit length in
        // the string.
        hb_tag_to_string(infos[i].tag, tag);
        out.push_back({std::string(tag, 4), infos[i].min_value, infos[i].default_value, infos[i].max_value});
    }
    return out;
}

// Turns values on the axes' own scales into HarfBuzz's normalised ones, where 16384 stands for
// 1.0, in the font's order of axes. On an axis from 100 to 900 with default 400, 650 is halfway up
// and gives 8192 before any avar mapping. A static font or an empty list gives empty coordinates,
// the sign for the default location.
Coords Reader::normalize(std::span<const VariationSetting> variations) const {
    hb_face_t* face = hb_font_get_face(hb_of(font_));
    const unsigned count = hb_ot_var_get_axis_count(face);
    if (variations.empty() || count == 0) return {};
    std::vector<hb_variation_t> settings;
    settings.reserve(variations.size());
    for (const VariationSetting& v : variations)
        if (auto tag = setting_tag(v.tag)) settings.push_back({hb_tag(*tag), v.value});
    Coords coords(count);
    // Axes without a setting are normalised at their default, so coords always has one value per
    // axis.
    hb_ot_var_normalize_variations(face, settings.data(), static_cast<unsigned>(settings.size()), coords.data(), count);
    return coords;
}

// A glyph number past the end gives an empty path and never reaches HarfBuzz.
Path Reader::outline(std::uint32_t glyph, const Coords& coords) const {
    if (glyph >= glyph_count()) return {};
    LocatedFont at(hb_of(font_), coords);
    PathPen pen;
    hb_font_get_glyph_shape(at.font, glyph, path_pen_funcs(), &pen);
    return pen.take();
}

void Reader::outline_into(std::uint32_t glyph, Path& out, const Coords& coords) const {
    // Cleared before the range test, so that an invalid glyph leaves an empty path and not the
    // previous glyph's.
    out.clear();
    if (glyph >= glyph_count()) return;
    LocatedFont at(hb_of(font_), coords);
    // The caller's path is moved into the pen and back out, so one Path can serve a loop over many
    // glyphs.
    PathPen pen(std::move(out));
    hb_font_get_glyph_shape(at.font, glyph, path_pen_funcs(), &pen);
    out = pen.take();
}

double Reader::advance(std::uint32_t glyph, const Coords& coords) const {
    LocatedFont at(hb_of(font_), coords);
    return hb_font_get_glyph_h_advance(at.font, glyph);
}

// Answers at the given location, in font units, or nullopt when the font lacks the table the value
// comes from.
std::optional<double> Reader::metric(Metric which, const Coords& coords) const {
    LocatedFont at(hb_of(font_), coords);
    hb_position_t value = 0;
    // The range test needs the three typo values to be declared side by side, with the ascender
    // first and the line gap last.
    if (which >= Metric::typo_ascender && which <= Metric::typo_line_gap) {
        // HarfBuzz answers the hhea tags from OS/2 when USE_TYPO_METRICS is set; read OS/2 itself.
        const auto os2 = directory_.table(cff::make_tag("OS/2"));
        // The last field read begins at byte 72 and takes two bytes, hence 74.
        if (!os2 || os2->size() < 74) return std::nullopt;
        const std::size_t at_offset = which == Metric::typo_ascender ? 68 : which == Metric::typo_descender ? 70 : 72;
        const auto base = static_cast<std::int16_t>(get_u16(*os2, at_offset));
        const hb_tag_t mvar = which == Metric::typo_ascender   ? HB_TAG('h', 'a', 's', 'c')
                              : which == Metric::typo_descender ? HB_TAG('h', 'd', 's', 'c')
                                                                : HB_TAG('h', 'l', 'g', 'p');
        // The OS/2 value holds for the default location, and the variation from MVAR is added to
        // it: 750 with a change of 12 gives 762. At the default location the change is zero.
        return base + hb_ot_metrics_get_variation(at.font, static_cast<hb_ot_metrics_tag_t>(mvar));
    }
    if (!hb_ot_metrics_get_position(at.font, metric_tag(which), &value)) return std::nullopt;
    return value;
}

// The tag is text such as "wght"; one shorter than four characters is padded with spaces by
// hb_tag_from_string.
float Reader::style_value(std::string_view tag, const Coords& coords) const {
    LocatedFont at(hb_of(font_), coords);
    return hb_style_get_value(at.font, static_cast<hb_style_tag_t>(hb_tag_from_string(tag.data(), static_cast<int>(tag.size()))));
}

}  // namespace quillery::sfnt
