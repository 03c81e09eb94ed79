// Axes, named instances and masters of a variable font: the default, the extremes of every
// axis and the intermediate positions the gvar deltas use most, at most 16 masters in all.
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <tuple>

#include <fmt/format.h>

#include "core/geom/round.h"
#include "core/model/font.h"
#include "core/sfntimport/internal.h"

namespace quillery::sfntimport {

using namespace detail;

namespace {

using cff::make_tag;

// The default and the axis extremes take their places first, and add_gvar_peaks fills what is
// left. Two axes that extend both ways use 1 + 2 * 2 = 5 places, which leaves 11 for peaks.
constexpr std::size_t max_masters = 16;

double round3(double v) { return round_half_away(v * 1000) / 1000; }
// Rounding in 2.14 coordinates leaves user values slightly off a whole number, and this pulls them
// back. On an axis from 400 to 900 the coordinate 0.2 is stored as 3277 / 16384, which
// denormalises to about 500.006 and snaps to 500. A value further than 0.01 from a whole number
// keeps three decimals, so 412.3456 becomes 412.346.
double snap(double v) {
    const double r = round_half_away(v);
    return std::abs(v - r) <= 0.01 ? r : round3(v);
}

// Reads a signed 16.16 number, so 0x01900000 gives 400. The pass through float rounds away bits
// beyond its 24 of precision.
double fixed(Span b, std::size_t at) { return static_cast<float>(static_cast<std::int32_t>(u32(b, at)) / 65536.0); }

// The two sides of the default scale separately. On an axis of 100, 400, 900 the value -0.5 gives
// 400 - 0.5 * 300 = 250, and 0.5 gives 650. The axis map plays no part, so a coordinate with avar
// applied comes out as a design value and still has to go through user_from_design.
double denormalize(const model::Axis& axis, double n) {
    if (n == 0) return axis.default_;
    return n < 0 ? axis.default_ + n * (axis.default_ - axis.min) : axis.default_ + n * (axis.max - axis.default_);
}

// One fvar instance in both scales: `coords` is compared with the master locations to name a
// master, while `location` holds user values by axis tag and goes into the font's instances.
struct NamedInstance {
    std::string name;
    std::vector<float> coords;  // normalised, avar applied
    model::Location location;
};

// `maps` is matched to the axes by position, so it has to be in fvar order. A missing or cut short
// fvar gives no axes, and import_masters then builds a single master.
std::vector<model::Axis> axes_from_fvar(const sfnt::FontRef& file, const std::vector<std::vector<std::pair<double, double>>>& maps) {
    std::vector<model::Axis> axes;
    const auto fvar = file.table(make_tag("fvar"));
    if (!fvar || fvar->size() < 16) return axes;
    const Span t = *fvar;
    const std::size_t first = u16(t, 4), count = u16(t, 8);
    if (!fits(t, first, 20 * count)) return axes;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = first + 20 * i;
        model::Axis axis;
        axis.tag = tag_text(t, at);
        axis.name = sfnt::name_text(file, u16(t, at + 18));
        if (axis.name.empty()) axis.name = axis.tag;
        // The three extents are set before the map below, because denormalize reads them.
        axis.min = round3(fixed(t, at + 4));
        axis.default_ = round3(fixed(t, at + 8));
        axis.max = round3(fixed(t, at + 12));
        // A map that differs from the identity nowhere by more than 1e-4 is left out, so the axis
        // stays unmapped. Otherwise both sides of a pair are put on the user scale: on an axis
        // from 400 to 900 the pair 0.5 to 0.6 becomes user 650 to design 700.
        if (i < maps.size() && maps[i].size() > 1 &&
            std::any_of(maps[i].begin(), maps[i].end(), [](const auto& p) { return std::abs(p.first - p.second) > 1e-4; }))
            for (const auto& [from, to] : maps[i])
                axis.map.emplace_back(snap(denormalize(axis, from)), snap(denormalize(axis, to)));
        axes.push_back(std::move(axis));
    }
    return axes;
}

// `axes` has to come from axes_from_fvar on the same font, since the coordinates are matched to it
// by index.
std::vector<NamedInstance> named_instances(const sfnt::Reader& reader, const std::vector<model::Axis>& axes) {
    std::vector<NamedInstance> out;
    const sfnt::FontRef& file = reader.directory();
    const auto fvar = file.table(make_tag("fvar"));
    if (!fvar || fvar->size() < 16) return out;
    const Span t = *fvar;
    const std::size_t first = u16(t, 4), axis_count = u16(t, 8), count = u16(t, 12), size = u16(t, 14);
    if (!fits(t, first, 20 * axis_count)) return out;
    const std::size_t instances_at = first + 20 * axis_count;
    // The record size comes from the table and may exceed the 4 + 4 * axis_count bytes read here,
    // as it does when a PostScript name id follows the coordinates. It therefore serves as the
    // stride, and a smaller size rejects all instances.
    if (size < 4 + 4 * axis_count || !fits(t, instances_at, size * count)) return out;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = instances_at + size * i;
        NamedInstance instance;
        // The name may turn out empty. Such an instance stays in the list, and import_masters
        // passes over it both as an instance and as a name for a master.
        instance.name = sfnt::name_text(file, u16(t, at));
        std::vector<sfnt::VariationSetting> settings;
        for (std::size_t a = 0; a < axis_count; ++a) {
            const double user = fixed(t, at + 4 + 4 * a);
            settings.push_back({tag_text(t, first + 20 * a), static_cast<float>(user)});
            if (a < axes.size()) instance.location[axes[a].tag] = snap(user);
        }
        // The reader works in 1/16384 steps. Dividing brings the values to the -1 to 1 scale of
        // the master locations.
        for (int c : reader.normalize(settings)) instance.coords.push_back(static_cast<float>(c / 16384.0));
        out.push_back(std::move(instance));
    }
    return out;
}

// Every distinct gvar peak with the number of tuple headers that use it, over all glyphs.
std::map<std::vector<std::int16_t>, std::size_t> gvar_peaks(Span gvar, std::size_t glyph_count, std::size_t axes) {
    // The raw 2.14 values serve as the key, so equal peaks meet exactly without a float tolerance,
    // and the map's order makes the result independent of the glyph order.
    std::map<std::vector<std::int16_t>, std::size_t> peaks;
    const std::size_t axis_count = u16(gvar, 4), shared = u16(gvar, 6), shared_at = u32(gvar, 8);
    const std::size_t glyphs = std::min<std::size_t>(u16(gvar, 12), glyph_count);
    const bool long_offsets = u16(gvar, 14) & 1;
    const std::size_t data_at = u32(gvar, 16);
    // The tuple sizes below are computed from the axis count, so a gvar that disagrees with fvar
    // yields no peaks.
    if (axis_count != axes) return peaks;
    // The array holds one offset more than there are glyphs, because a glyph's data ends where the
    // next begins. Short offsets are stored halved: a stored 150 means byte 300 after `data_at`.
    auto offset = [&](std::size_t g) -> std::optional<std::size_t> {
        const std::size_t at = 20 + g * (long_offsets ? 4 : 2);
        if (!fits(gvar, at, long_offsets ? 4 : 2)) return std::nullopt;
        return data_at + (long_offsets ? std::size_t{u32(gvar, at)} : 2 * std::size_t{u16(gvar, at)});
    };
    const bool shared_fit = fits(gvar, shared_at, 2 * axis_count * shared);
    std::vector<std::int16_t> peak(axis_count);
    for (std::size_t g = 0; g < glyphs; ++g) {
        const auto start = offset(g), end = offset(g + 1);
        // Equal offsets mean a glyph without variations. A range that runs backwards or past the
        // table drops this glyph alone.
        if (!start || !end || *end <= *start || *end > gvar.size()) continue;
        const Span data = gvar.subspan(*start, *end - *start);
        const std::size_t count = u16(data, 0) & 0x0FFF;
        // Two positions advance together: `header` over the tuple headers, which start after 4
        // bytes, and `serialized` over the data those headers describe.
        std::size_t header = 4, serialized = u16(data, 2);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint16_t size = u16(data, header), index = u16(data, header + 2);
            // An embedded peak adds one value per axis and an intermediate region adds two. With
            // two axes and both flags the header takes 4 + 4 + 8 = 16 bytes.
            const std::size_t length = 4 + (index & 0x8000 ? 2 * axis_count : 0) + (index & 0x4000 ? 4 * axis_count : 0);
            // A tuple that does not fit ends this glyph, since the next header can't be located.
            // The peaks counted so far stay.
            if (!fits(data, header, length) || !fits(data, serialized, size)) break;
            bool has_peak = true;
            if (index & 0x8000) {
                for (std::size_t a = 0; a < axis_count; ++a) peak[a] = i16(data, header + 4 + 2 * a);
            } else if ((index & 0x0FFF) < shared && shared_fit) {
                for (std::size_t a = 0; a < axis_count; ++a)
                    peak[a] = i16(gvar, shared_at + 2 * (axis_count * (index & 0x0FFF) + a));
            } else {
                has_peak = false;
            }
            // A peak of zeros on every axis is the default location, which has its master already.
            if (has_peak && std::any_of(peak.begin(), peak.end(), [](std::int16_t v) { return v != 0; })) ++peaks[peak];
            header += length;
            serialized += size;
        }
    }
    return peaks;
}

// A design value on an axis back to its user value through the axis map.
double user_from_design(const model::Axis& axis, double v) {
    // Fewer than two pairs give nothing to interpolate between, so design and user values count as
    // the same.
    if (axis.map.size() < 2) return v;
    // Sorted in a copy, by design value, since the search runs on that side while the font keeps
    // its own order. With the pairs 400 to 400 and 650 to 700, design 550 lies halfway and gives
    // 400 + 0.5 * 250 = 525. Values beyond the ends take the user value of the nearest end.
    auto pairs = axis.map;
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    if (v <= pairs.front().second) return pairs.front().first;
    for (std::size_t i = 0; i + 1 < pairs.size(); ++i) {
        const auto& p = pairs[i];
        const auto& q = pairs[i + 1];
        if (v <= q.second) {
            const double t = q.second == p.second ? 0 : (v - p.second) / (q.second - p.second);
            return snap(p.first + t * (q.first - p.first));
        }
    }
    return pairs.back().first;
}

// A check of sizes alone, without parsing the top DICT. A header of 5 bytes and a top DICT of 20
// ask for at least 30 bytes. Import_masters uses it to decide whether a font with axes but no
// usable gvar gets a note.
bool cff2_usable(const sfnt::FontRef& file) {
    const auto cff2 = file.table(make_tag("CFF2"));
    if (!cff2 || cff2->size() < 5) return false;
    const std::size_t header = std::max<std::size_t>(u16(*cff2, 2) >> 8, 5);  // headerSize is byte 2
    const std::size_t top = u16(*cff2, 3);
    return cff2->size() >= header + top + 5;
}

}  // namespace

std::vector<std::vector<std::pair<double, double>>> avar_maps(Span avar) {
    std::vector<std::vector<std::pair<double, double>>> maps;
    if (avar.size() < 8) return maps;
    std::size_t at = 8;
    // Reads segment maps until the table ends. A map that is cut short stops the loop and is
    // dropped whole, so the result can hold fewer maps than there are axes; axes_from_fvar checks
    // for that.
    while (fits(avar, at, 2)) {
        const std::size_t n = u16(avar, at);
        at += 2;
        if (!fits(avar, at, 4 * n)) break;
        std::vector<std::pair<double, double>> map;
        for (std::size_t i = 0; i < n; ++i, at += 4) map.emplace_back(f2dot14(i16(avar, at)), f2dot14(i16(avar, at + 2)));
        maps.push_back(std::move(map));
    }
    return maps;
}

namespace detail {

// The strikeout, subscript and superscript of OS/2, each one unless it is the one a build
// derives (from the units per em, the italic angle, the underline and the x-height).
void declared_script_metrics(const sfnt::FontRef& file, Span os2, model::LineMetrics& out) {
    const auto head = file.table(make_tag("head"));
    const auto post = file.table(make_tag("post"));
    // The units per em are the base of most derived values, so without them nothing can be
    // compared and no field is set.
    if (!head || head->size() < 20) return;
    const double upm = u16(*head, 18);
    const double angle = post && post->size() >= 12 ? static_cast<std::int32_t>(u32(*post, 4)) / 65536.0 : 0.0;
    // The italic angle in post counts anticlockwise, so a font leaning right has a negative one
    // and the sign is turned. An angle of -12 gives a tangent of about 0.2126.
    const double tan = std::tan(-angle * std::numbers::pi / 180.0);
    auto whole = [](double v) { return static_cast<double>(round_half_away(v)); };
    const double sub_y = whole(upm * 0.075), sup_y = whole(upm * 0.35);
    // The derived strikeout takes its size from the underline thickness in post and its position
    // as 0.6 of the x-height in OS/2. Where a source is absent the optional stays empty, and the
    // font's value then counts as declared.
    std::optional<double> strikeout_size, strikeout_position;
    if (post && post->size() >= 12) strikeout_size = i16(*post, 10);
    if (u16(os2, 0) >= 2 && os2.size() >= 88 && i16(os2, 86) != 0) strikeout_position = whole(i16(os2, 86) * 0.6);
    // The first number is the byte offset in OS/2. At 1000 units per em and an angle of -12 the
    // derived offsets are 75 and 350 vertically, -16 and 74 horizontally.
    const std::tuple<std::size_t, std::optional<double> model::LineMetrics::*, std::optional<double>> fields[] = {
        {10, &model::LineMetrics::subscript_x_size, whole(upm * 0.65)},
        {12, &model::LineMetrics::subscript_y_size, whole(upm * 0.6)},
        {14, &model::LineMetrics::subscript_x_offset, angle ? whole(-sub_y * tan) : 0.0},
        {16, &model::LineMetrics::subscript_y_offset, sub_y},
        {18, &model::LineMetrics::superscript_x_size, whole(upm * 0.65)},
        {20, &model::LineMetrics::superscript_y_size, whole(upm * 0.6)},
        {22, &model::LineMetrics::superscript_x_offset, angle ? whole(sup_y * tan) : 0.0},
        {24, &model::LineMetrics::superscript_y_offset, sup_y},
        {26, &model::LineMetrics::strikeout_size, strikeout_size},
        {28, &model::LineMetrics::strikeout_position, strikeout_position}};
    // The fields are judged one by one, so a font may declare a single one of them. The values are
    // read without MVAR and are the same at every location.
    for (const auto& [at, field, derived] : fields)
        if (const double v = i16(os2, at); !derived || v != *derived) out.*field = v;
}

// The caret of hhea, each value unless it is the one a build derives: the slope from the italic
// angle (upright, 1 over 0; else a rise of 1000 and the run the angle gives), the offset 0.
template <class Moved>
void declared_caret(const sfnt::FontRef& file, Span hhea, const Moved& moved, model::LineMetrics& out) {
    const auto post = file.table(make_tag("post"));
    const double angle = post && post->size() >= 8 ? static_cast<std::int32_t>(u32(*post, 4)) / 65536.0 : 0.0;
    const double rise = moved(i16(hhea, 18), sfnt::Metric::caret_rise);
    const double run = moved(i16(hhea, 20), sfnt::Metric::caret_run);
    const double offset = moved(i16(hhea, 22), sfnt::Metric::caret_offset);
    // An angle of -12 gives tan(12) * 1000, about 212.6, so a run of 213.
    const double derived_run = angle == 0.0 ? 0.0 : static_cast<double>(geom::font_round(std::tan(-angle * std::numbers::pi / 180.0) * 1000.0));
    // Rise and run describe one slope, so a difference in either stores both.
    if (rise != (angle == 0.0 ? 1.0 : 1000.0) || run != derived_run) {
        out.caret_slope_rise = rise;
        out.caret_slope_run = run;
    }
    if (offset != 0.0) out.caret_offset = offset;
}

// The line metrics the binary declares in hhea and OS/2, moved at a location by the variation
// of the same metric (MVAR) as the shaper reads it.
model::LineMetrics declared_metrics(const sfnt::Reader& reader, const sfnt::Coords& coords) {
    model::LineMetrics out;
    const sfnt::FontRef& file = reader.directory();
    // Only the difference between the location and the default is taken from the reader, so the
    // number in the table stays the base even where the reader picks its metric from elsewhere.
    // With a base of 800 and readings of 770 here and 750 at the default, the result is 820.
    auto moved = [&](double base, sfnt::Metric which) {
        if (coords.empty()) return base;
        auto here = reader.metric(which, coords);
        auto there = reader.metric(which);
        return here && there ? base + (*here - *there) : base;
    };
    // The line metrics need 10 bytes and the caret fields 24, so a short table still gives its
    // first three values.
    if (auto hhea = file.table(make_tag("hhea")); hhea && hhea->size() >= 10) {
        out.hhea_ascender = moved(i16(*hhea, 4), sfnt::Metric::ascender);
        out.hhea_descender = moved(i16(*hhea, 6), sfnt::Metric::descender);
        out.hhea_line_gap = moved(i16(*hhea, 8), sfnt::Metric::line_gap);
        if (hhea->size() >= 24) declared_caret(file, *hhea, moved, out);
    }
    if (auto os2 = file.table(make_tag("OS/2")); os2 && os2->size() >= 78) {
        out.typo_ascender = moved(i16(*os2, 68), sfnt::Metric::typo_ascender);
        out.typo_descender = moved(i16(*os2, 70), sfnt::Metric::typo_descender);
        out.typo_line_gap = moved(i16(*os2, 72), sfnt::Metric::typo_line_gap);
        // The two win values are unsigned in OS/2, unlike the typo ones above.
        out.win_ascent = moved(u16(*os2, 74), sfnt::Metric::win_ascent);
        out.win_descent = moved(u16(*os2, 76), sfnt::Metric::win_descent);
        declared_script_metrics(file, *os2, out);
    }
    // The underline, unless it is the one a build derives from the units per em.
    const auto head = file.table(make_tag("head"));
    // At 1000 units per em the derived underline is -75 and 50. Position and thickness are stored
    // together as soon as one differs.
    if (auto post = file.table(make_tag("post")); post && post->size() >= 12 && head && head->size() >= 20) {
        const double upm = u16(*head, 18);
        const double position = moved(i16(*post, 8), sfnt::Metric::underline_position);
        const double thickness = moved(i16(*post, 10), sfnt::Metric::underline_size);
        if (position != static_cast<double>(round_half_away(upm * -0.075)) || thickness != static_cast<double>(round_half_away(upm * 0.05))) {
            out.underline_position = position;
            out.underline_thickness = thickness;
        }
    }
    return out;
}

namespace {

// The peaks of gvar's tuples as masters, the most used first, up to `max_masters` in all; a
// peak at a location taken already adds nothing.
void add_gvar_peaks(const std::map<std::vector<std::int16_t>, std::size_t>& counted, std::size_t n,
                    std::vector<std::vector<float>>& locations, ImportReport& report) {
    std::vector<std::pair<std::vector<std::int16_t>, std::size_t>> peaks(counted.begin(), counted.end());
    // The map already orders equal counts by their raw values, smallest first.
    std::stable_sort(peaks.begin(), peaks.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::size_t left_out = 0;
    for (const auto& [raw, count] : peaks) {
        std::vector<float> peak;
        for (std::int16_t v : raw) peak.push_back(static_cast<float>(f2dot14(v)));
        // Compared with the locations accepted so far, extremes and earlier peaks alike. A peak is
        // near when it differs by less than 0.001, about 16 steps of 2.14, on every axis.
        const bool near = std::any_of(locations.begin(), locations.end(), [&](const std::vector<float>& l) {
            for (std::size_t a = 0; a < n; ++a)
                if (std::abs(l[a] - peak[a]) >= 0.001f) return false;
            return true;
        });
        if (near) continue;
        // The loop goes on once the list is full, so that the note can give the number of peaks
        // left out.
        if (locations.size() < max_masters) locations.push_back(std::move(peak));
        else ++left_out;
    }
    if (left_out > 0)
        report.push_note(ImportNote::Kind::intermediate_positions, {std::to_string(left_out), std::to_string(max_masters)});
}

}  // namespace

MasterSet import_masters(const sfnt::Reader& reader, model::Font& font, const std::string& subfamily,
                         ImportReport& report) {
    // The units per em in `font.info` have to be set before this runs, since the fallback heights
    // come from them. The axes come first, then the instances, then the locations built from both
    // axes and gvar.
    const sfnt::FontRef& file = reader.directory();
    const auto avar = file.table(make_tag("avar"));
    font.axes = axes_from_fvar(file, avar ? avar_maps(*avar) : decltype(avar_maps({})){});
    const auto instances = named_instances(reader, font.axes);
    for (const auto& instance : instances)
        if (!instance.name.empty()) font.instances.push_back({instance.name, instance.location});

    const std::size_t n = font.axes.size();
    std::vector<std::vector<float>> locations;
    // The default location. Without axes it is an empty vector, and a static font gets exactly
    // this one master.
    locations.emplace_back(n, 0.f);
    for (std::size_t a = 0; a < n; ++a) {
        // An axis whose default equals its minimum has no lower side, so 400, 400, 900 adds one
        // extreme instead of two.
        if (font.axes[a].min < font.axes[a].default_) {
            locations.emplace_back(n, 0.f);
            locations.back()[a] = -1;
        }
        if (font.axes[a].max > font.axes[a].default_) {
            locations.emplace_back(n, 0.f);
            locations.back()[a] = 1;
        }
    }
    const auto gvar = file.table(make_tag("gvar"));
    const bool has_gvar = gvar && gvar->size() >= 20;
    const auto maxp = file.table(make_tag("maxp"));
    const std::size_t glyph_count = maxp && maxp->size() >= 6 ? u16(*maxp, 4) : 0;
    if (n > 0 && has_gvar && glyph_count != 0) {
        add_gvar_peaks(gvar_peaks(*gvar, glyph_count, n), n, locations, report);
    }
    if (n > 0 && !has_gvar && !cff2_usable(file))
        report.push_note(ImportNote::Kind::variations_without_outlines);
    // The order decides the ids. One axis with both extremes sorts to -1, 0, 1, so the default
    // becomes m02 at index 1; later code has to use `default_index` and not assume the first
    // master.
    std::sort(locations.begin(), locations.end());

    MasterSet set;
    // `font.masters` and `set.masters` are filled in step, so one index and one id name the same
    // master in both.
    font.masters.clear();
    const double upm = font.info.upm;
    for (std::size_t i = 0; i < locations.size(); ++i) {
        const auto& loc = locations[i];
        ImportMaster im;
        im.id = fmt::format("m{:02}", i + 1);
        for (float c : loc) im.coords.push_back(static_cast<std::int16_t>(std::clamp(round_half_away(c * 16384.0), -32768.0, 32767.0)));
        // True for an empty location too, which makes the only master of a static font its
        // default.
        if (std::all_of(loc.begin(), loc.end(), [](float c) { return c == 0; })) set.default_index = i;
        const sfnt::Coords coords(im.coords.begin(), im.coords.end());
        model::Master m;
        m.id = im.id;
        auto metric = [&](sfnt::Metric which) { return reader.metric(which, coords); };
        m.ascender = metric(sfnt::Metric::ascender).value_or(0);
        m.descender = metric(sfnt::Metric::descender).value_or(0);
        m.line_gap = metric(sfnt::Metric::line_gap).value_or(0);
        // Heights the reader does not give fall back to fixed shares of the em: 500 and 700 at
        // 1000 units.
        m.x_height = metric(sfnt::Metric::x_height).value_or(0.5 * upm);
        m.cap_height = metric(sfnt::Metric::cap_height).value_or(0.7 * upm);
        m.italic_angle = reader.style_value("slnt", coords);
        m.declared = declared_metrics(reader, coords);
        const NamedInstance* named = nullptr;
        for (const auto& instance : instances) {
            if (instance.name.empty() || instance.coords.size() != loc.size()) continue;
            bool same = true;
            // The tolerance of 0.0002 is about three steps of 2.14 and absorbs rounding. The first
            // instance that matches names the master.
            for (std::size_t a = 0; a < loc.size(); ++a) same = same && std::abs(instance.coords[a] - loc[a]) < 0.0002f;
            if (same) {
                named = &instance;
                break;
            }
        }
        for (std::size_t a = 0; a < n && a < loc.size(); ++a) {
            const model::Axis& axis = font.axes[a];
            const double c = loc[a];
            // The default and the extremes take the axis values as they are, free of rounding. A
            // position between them has avar applied, so it becomes a design value first and is
            // then mapped back: 0.6 on an axis from 400 to 900 is design 700, which the pair 650
            // to 700 turns into user 650.
            m.location[axis.tag] = c == 0 ? axis.default_ : c <= -1 ? axis.min : c >= 1 ? axis.max
                                                                      : user_from_design(axis, snap(denormalize(axis, c)));
        }
        if (named) {
            m.name = named->name;
        } else if (i == set.default_index) {
            m.name = subfamily.empty() ? "Regular" : subfamily;
        } else {
            std::string label;
            for (const auto& axis : font.axes) {
                // Reads the user location filled in above, so the label has to be built after it.
                const double v = m.location[axis.tag];
                if (std::abs(v - axis.default_) > 1e-6)
                    label += (label.empty() ? "" : " ") + axis.tag + " " + sfnt::number_text(v);
            }
            m.name = label;
        }
        font.masters.push_back(std::move(m));
        set.masters.push_back(std::move(im));
    }
    return set;
}

}  // namespace detail

}  // namespace quillery::sfntimport
