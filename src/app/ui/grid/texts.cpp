// The values and texts the Writing grid window's operations share.
#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "app/lang/lang.h"
#include "app/ui/grid/grid.h"

namespace quillery::ui::grid {

// Supplies the fixed values and texts shared by the window's drawing code and the operations
// around it, without drawing anything or keeping changing state. The preset table is built once,
// on first use, and handed out by reference; its first entry also seeds the default settings, and
// the panel compares the current settings with each entry to mark the matching chip. The remaining
// functions work from their arguments alone, so the same input gives the same text or pixels.
const std::array<StrokePreset, 3>& stroke_presets() {
    static const std::array<StrokePreset, 3> presets{{
        {"Manuscrit", "Handwriting", {scan::VecEngine::Classic, 1.0, 0.0, 0.03, 2.2, 55.0, 0.0}},
        {"Net", "Clean", {scan::VecEngine::Classic, 0.0, 0.0, 0.0, 1.1, 33.0, 0.0}},
        {"Lisse", "Smooth", {scan::VecEngine::Classic, 1.5, 0.0, 0.04, 3.2, 65.0, 0.0}},
    }};
    return presets;
}

// The vector settings are copied from the first preset, so a new window starts with that preset's
// chip matching; giving them separate values here would leave no chip marked.
qg::ReadParams default_read_params() {
    qg::ReadParams p;
    p.min_ink = 1.0;
    p.skeletonize = true;
    p.vector = stroke_presets()[0].vector;
    p.skeleton = skeletonize::SkeletonParams{};
    p.fit_accuracy = 0.6;
    return p;
}

std::string date_text(std::int64_t seconds) {
    const std::int64_t days = std::max<std::int64_t>(seconds, 0) / 86'400;
    // Years are counted from 1 March of year 0, which puts the leap day last, in eras of 146'097
    // days (400 years). For 0 seconds, z is 719'468, era 4, doe 135'080, yoe 369, doy 306 and mp
    // 10: day 1, month 1, and the January carry makes the year 369 + 1600 + 1 = 1970.
    const std::int64_t z = days + 719'468;
    const std::int64_t era = z / 146'097;
    const std::int64_t doe = z - era * 146'097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + 400 * era + (month <= 2 ? 1 : 0);
    return fmt::format("{:04}-{:02}-{:02}", year, month, day);
}

std::string strip_count_text(bool english, std::uint64_t contours, bool strokes) {
    return fmt::format("{} {}", contours, strokes ? lang::tr(english, "traits", "strokes") : "contours");
}

std::string sheet_file_name(bool english, std::string_view family) {
    std::string name(family);
    std::replace_if(name.begin(), name.end(), [](char c) { return c == '/' || c == '\\' || c == ':'; }, '-');
    return fmt::format("{} {}.pdf", lang::tr(english, "Grille", "Grid"), name);
}

std::string read_key(std::uint8_t threshold, const qg::ReadParams& params, std::uint64_t revision,
                     std::string_view master_id) {
    const scan::VecParams& v = params.vector;
    const skeletonize::SkeletonParams& k = params.skeleton;
    // A setting that affects the reading must appear here, or changing it leaves the key as it
    // was. The master's id comes last, so a "|" inside it cannot be mistaken for a field boundary.
    return fmt::format("{}|{},{},{},{},{},{},{}|{}|{},{},{},{},{},{},{},{}|{}|{}", threshold, static_cast<int>(v.engine),
                       v.close, v.ink, v.speckle, v.smooth, v.corner, v.straighten, params.skeletonize ? "true" : "false",
                       k.close, k.spur, k.smooth, k.width_tolerance, k.max_inserts, k.fit_tolerance, k.opt_rounds,
                       params.fit_accuracy, revision, master_id);
}

std::string import_report(const std::optional<qg::Detection>& detection, const std::optional<std::string>& error,
                          std::uint16_t expected_id, const std::vector<qg::CellReading>& readings) {
    std::string out;
    if (detection) {
        const std::string code = detection->code_ok ? fmt::format("{:03X}", detection->code) : "illisible";
        // The rotation counts quarter turns, so 2 prints as 180°.
        out += fmt::format("grille : repères trouvés, {:.1f} px/mm, tournée de {}°, code {} (attendu {:03X}), seuil {}\n",
                           detection->px_per_mm, detection->rotation * 90, code, expected_id, detection->threshold);
    } else {
        out += fmt::format("grille : {}\n", error.value_or(""));
    }
    for (const qg::CellReading& r : readings) {
        const model::Layer& layer = r.glyph.layer;
        std::size_t nodes = 0;
        for (const model::Contour& c : layer.contours) nodes += c.nodes.size();
        const std::string brush =
            layer.ink ? fmt::format(", pinceau {:.0f}–{:.0f}", layer.ink->min, layer.ink->max) : std::string();
        out += fmt::format("case {} {} : {} {}, {} nœuds, chasse {:.0f}, encre {:.1f} %{}\n", r.index, r.glyph.name,
                           layer.contours.size(), layer.ink ? "trait(s) de squelette" : "contour(s)", nodes, layer.width,
                           r.ink * 100, brush);
    }
    return out;
}

ShownPhoto shown_photo(const scan::Specimen& photo) {
    ShownPhoto out;
    // The larger quotient wins: 4000 × 3000 gives max(2, 3) = 3 and a 1333 × 1000 copy. The
    // divisions round down, so a side below twice its limit asks for no reduction, and a small
    // photo gets 0, raised to 1 before it divides.
    out.step = std::max(photo.w / 1400, photo.h / 1000);
    if (out.step == 0) out.step = 1;
    out.width = photo.w / out.step;
    out.height = photo.h / out.step;
    out.grey.resize(out.width * out.height);
    for (std::uint64_t y = 0; y < out.height; ++y)
        for (std::uint64_t x = 0; x < out.width; ++x) {
            const std::uint8_t v = photo.pixels[(y * out.step) * photo.w + x * out.step];
            out.grey[y * out.width + x] = photo.dark ? static_cast<std::uint8_t>(255 - v) : v;
        }
    return out;
}

}  // namespace quillery::ui::grid
