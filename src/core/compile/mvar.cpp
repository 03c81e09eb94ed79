// The metrics variations table: the font-wide metrics that differ between the masters.
#include <algorithm>

#include <fmt/format.h>

#include "core/compile/builder.h"
#include "core/fea/variation.h"
#include "core/lang/lang.h"

namespace quillery::compile::detail {

namespace {

using MetricOf = double (*)(const FontInfo&);
// Each metric's tag, the key a source states it under, its name in both languages, and its value
// as the build reads it. The tags are the registered ones: the horizontal ascender, descender and
// line gap are OS/2's typographic values (hhea's have no tag, and vary with no table).
struct MvarMetric : MvarMetricWords {
    MetricOf get;
};
const MvarMetric MVAR_METRICS[] = {
    {"cpht", "capHeight", "hauteur des capitales", "cap height", [](const FontInfo& i) { return i.cap_height; }},
    {"hasc", "openTypeOS2TypoAscender", "ascendante typographique", "typographic ascender", [](const FontInfo& i) { return i.typo_ascender; }},
    {"hcla", "openTypeOS2WinAscent", "ascendante Windows", "Windows ascent", [](const FontInfo& i) { return i.win_ascent; }},
    {"hcld", "openTypeOS2WinDescent", "descendante Windows", "Windows descent", [](const FontInfo& i) { return i.win_descent; }},
    {"hcof", "openTypeHheaCaretOffset", "décalage du curseur", "caret offset", [](const FontInfo& i) { return i.caret_offset; }},
    {"hcrn", "openTypeHheaCaretSlopeRun", "course de la pente du curseur", "caret slope run", [](const FontInfo& i) { return i.caret_slope_run; }},
    {"hcrs", "openTypeHheaCaretSlopeRise", "montée de la pente du curseur", "caret slope rise", [](const FontInfo& i) { return i.caret_slope_rise; }},
    {"hdsc", "openTypeOS2TypoDescender", "descendante typographique", "typographic descender", [](const FontInfo& i) { return i.typo_descender; }},
    {"hlgp", "openTypeOS2TypoLineGap", "interligne typographique", "typographic line gap", [](const FontInfo& i) { return i.typo_line_gap; }},
    {"sbxo", "openTypeOS2SubscriptXOffset", "décalage horizontal des indices", "subscript x offset", [](const FontInfo& i) { return i.subscript_x_offset; }},
    {"sbxs", "openTypeOS2SubscriptXSize", "largeur des indices", "subscript x size", [](const FontInfo& i) { return i.subscript_x_size; }},
    {"sbyo", "openTypeOS2SubscriptYOffset", "décalage vertical des indices", "subscript y offset", [](const FontInfo& i) { return i.subscript_y_offset; }},
    {"sbys", "openTypeOS2SubscriptYSize", "hauteur des indices", "subscript y size", [](const FontInfo& i) { return i.subscript_y_size; }},
    {"spxo", "openTypeOS2SuperscriptXOffset", "décalage horizontal des exposants", "superscript x offset", [](const FontInfo& i) { return i.superscript_x_offset; }},
    {"spxs", "openTypeOS2SuperscriptXSize", "largeur des exposants", "superscript x size", [](const FontInfo& i) { return i.superscript_x_size; }},
    {"spyo", "openTypeOS2SuperscriptYOffset", "décalage vertical des exposants", "superscript y offset", [](const FontInfo& i) { return i.superscript_y_offset; }},
    {"spys", "openTypeOS2SuperscriptYSize", "hauteur des exposants", "superscript y size", [](const FontInfo& i) { return i.superscript_y_size; }},
    {"stro", "openTypeOS2StrikeoutPosition", "position du barré", "strikeout position", [](const FontInfo& i) { return i.strikeout_position; }},
    {"strs", "openTypeOS2StrikeoutSize", "épaisseur du barré", "strikeout size", [](const FontInfo& i) { return i.strikeout_size; }},
    {"undo", "postscriptUnderlinePosition", "position du soulignement", "underline position", [](const FontInfo& i) { return i.underline_position; }},
    {"unds", "postscriptUnderlineThickness", "épaisseur du soulignement", "underline thickness", [](const FontInfo& i) { return i.underline_thickness; }},
    {"xhgt", "xHeight", "hauteur d’x", "x-height", [](const FontInfo& i) { return i.x_height; }},
};

}  // namespace

const MvarMetricWords* mvar_metric_words(std::string_view tag) {
    for (const MvarMetric& m : MVAR_METRICS)
        if (tag == m.tag) return &m;
    return nullptr;
}

namespace {

// The clipping heights are unsigned in OS/2, the other metrics signed; every master's value
// must fit, or the instances between them would read it wrapped.
bool out_of_range(std::string_view tag, double written) {
    const double v = static_cast<double>(font_round(written));
    return tag == "hcla" || tag == "hcld" ? (v < 0 || v > 0xFFFF) : (v < -32768 || v > 32767);
}

// A value a master's source states is refused before any the build works out from it (a
// Windows ascent from a line gap past the range is the line gap's fault).
void refuse_stated_out_of_range(const std::vector<FontInfo>& infos, const std::vector<const ufo::Plist*>& stated,
                                const std::vector<const std::string*>& names) {
    for (const MvarMetric& metric : MVAR_METRICS)
        for (std::size_t m = 0; m < infos.size(); ++m)
            if (stated[m]->find(metric.key) && out_of_range(metric.tag, metric.get(infos[m])))
                throw master_value_fault(Error::Kind::metric_out_of_range, "MVAR", metric.tag, *names[m], metric.get(infos[m]));
}

}  // namespace

// Font-wide metrics that differ between the masters, as deltas in an item variation store
// built by the feature compiler's store builder. Nothing when no metric varies.
std::optional<Bytes> mvar_table(const std::vector<VarAxis>& axes, const std::vector<VarSource>& sources) {
    std::vector<FontInfo> infos;
    std::vector<interp::NormLocation> locations;
    std::vector<const std::string*> names;
    std::vector<const ufo::Plist*> stated;
    std::set<const ufo::UfoFont*> seen;
    for (const auto& s : sources) {
        if (s.sparse || !seen.insert(s.ufo).second) continue;
        stated.push_back(&s.ufo->info);
        try {
            infos.push_back(read_info(s.ufo->info));
        } catch (Error& e) {
            if (e.master.empty()) e.master = s.name;  // the master whose information it is
            throw;
        }
        locations.push_back(s.location);
        names.push_back(&s.name);
    }
    if (infos.size() < 2) return std::nullopt;
    std::vector<std::string> axis_order;
    for (const auto& a : axes) axis_order.push_back(a.axis.tag);
    const interp::Model model = interp::Model::make(locations, axis_order);
    std::size_t base = 0;
    for (std::size_t k = 0; k < model.order.size(); ++k)
        if (model.regions[k].empty()) base = model.order[k];
    std::vector<std::string> tags;
    for (const auto& a : axes) tags.push_back(a.axis.tag);
    fea::var::StoreBuilder store(tags);
    std::vector<std::pair<std::string, std::uint32_t>> records;
    refuse_stated_out_of_range(infos, stated, names);
    for (const MvarMetric& metric : MVAR_METRICS) {
        const char* const tag = metric.tag;
        const char* const key = metric.key;
        const MetricOf get = metric.get;
        // A value the source does not state is worked out by the build: a fault in it says so.
        const auto states_metric = [&](const ufo::Plist& info) { return info.find(key) != nullptr; };
        std::vector<std::vector<double>> values;
        // Each master's value as its source states it (or as the build works it out), which a
        // message quotes: the rounded one saturates far out of the range.
        std::vector<double> stated_values;
        for (std::size_t m = 0; m < infos.size(); ++m) {
            const double written = get(infos[m]);
            const double v = static_cast<double>(font_round(written));
            stated_values.push_back(written);
            if (out_of_range(tag, written)) {
                Error e = master_value_fault(Error::Kind::metric_out_of_range, "MVAR", tag, *names[m], written);
                if (!states_metric(*stated[m])) e.detail = "derived";
                throw e;
            }
            values.push_back({v});
        }
        auto deltas = rounded_deltas(model, values);
        std::vector<fea::var::Region> supports;
        std::vector<int> row;
        for (std::size_t k = 0; k < deltas.size(); ++k) {
            if (model.regions[k].empty()) continue;
            // A delta is a 16-bit number of the store: two masters' values that part by more
            // are refused by name, never written in the long form the peers reject.
            if (const int d = deltas[k][0]; d < -32768 || d > 32767) {
                const std::size_t to = model.order[k];
                Error e = table_fault(Error::Kind::metric_delta_out_of_range, "MVAR",
                                      {*names[base], fmt::format("{}", stated_values[base]), *names[to], fmt::format("{}", stated_values[to]),
                                       fmt::format("{}", d)});
                e.name = tag;
                e.master = *names[to];
                if (!states_metric(*stated[base]) || !states_metric(*stated[to])) e.detail = "derived";
                throw e;
            }
            fea::var::Region r;
            for (const auto& [axis, t] : model.regions[k]) r.emplace_back(axis, fea::var::Triple{t.lower, t.peak, t.upper});
            supports.push_back(std::move(r));
            row.push_back(deltas[k][0]);
        }
        if (std::all_of(row.begin(), row.end(), [](int d) { return d == 0; })) continue;
        records.emplace_back(tag, store.store(supports, row));
    }
    if (records.empty()) return std::nullopt;
    auto packed = store.finish();
    Writer w;
    w.u16(1), w.u16(0), w.u16(0);
    w.u16(8);
    w.u16(static_cast<unsigned>(records.size()));
    w.u16(static_cast<unsigned>(12 + 8 * records.size()));
    for (const auto& [tag, provisional] : records) {
        const std::uint32_t index = packed.map.at(provisional);
        w.tag(tag);
        w.u16(index >> 16);
        w.u16(index & 0xFFFF);
    }
    w.bytes(packed.bytes);
    return std::move(w.o);
}

}  // namespace quillery::compile::detail
