// Glyph pairs that collide once kerned, and the answers a designer records for them.
//
// The scan cuts the height of the scanned glyphs into bands, reduces every outline once to its
// leftmost and rightmost crossing of each band's middle line (its profile), and judges a pair band
// by band from the two profiles, the first glyph's advance and the pair's kerning. Outlines are
// never intersected pairwise. Batches of first glyphs are spread over scoped worker threads that
// start and end within the call.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/model/collide.h"

namespace quillery::model {
struct Font;
}
namespace quillery::geom {
struct BezPath;
}
namespace quillery::progress {
struct Progress;
}

namespace quillery::collide {

// Height of one band, in font units.
double band_height(std::uint16_t upm);

// One glyph outline reduced to the band grid. NaN in `left`/`right` where the outline does not
// cross the band's middle line.
struct Profile {
    std::vector<double> left;
    std::vector<double> right;
    double min_left = 0.0;
    double max_right = 0.0;
};

// The band grid of a scan: `count` bands of `height` from `bottom` upwards.
struct Bands {
    double bottom = 0.0;
    double height = 1.0;
    std::size_t count = 0;

    double middle(std::size_t i) const { return bottom + (static_cast<double>(i) + 0.5) * height; }
};

// Bands covering [bottom, top]; none when top is below bottom.
Bands bands_between(double bottom, double top, double height);
// None when the path crosses no band's middle line.
std::optional<Profile> profile(const geom::BezPath& path, const Bands& bands);

struct ScanPair {
    std::string first;
    std::string second;
    double overlap = 0.0;       // kerned, rounded; positive: the outlines overlap
    double bare_overlap = 0.0;  // without the kerning, rounded
    double kern = 0.0;
    double contact_bottom = 0.0;  // +inf when no band passes the tolerance
    double contact_top = 0.0;     // −inf when no band passes the tolerance

    friend bool operator==(const ScanPair&, const ScanPair&) = default;
};

struct ScanResult {
    std::string master;
    std::vector<ScanPair> pairs;    // too close with the kerning, closest first
    std::vector<ScanPair> cleared;  // too close only without the kerning
    double tolerance = 0.0;
    std::uint64_t scanned = 0;

    friend bool operator==(const ScanResult&, const ScanResult&) = default;
};

// What one worker hands over after each batch; the callback owns it.
struct BatchReport {
    std::vector<ScanPair> pairs;
    std::vector<ScanPair> cleared;
    std::uint64_t scanned = 0;
};

// Called from several worker threads at once, in the order batches finish.
using OnBatch = std::function<void(BatchReport)>;
// For callers that want only the final result.
void ignore_batch(BatchReport report);

// How the workers are started. `count` 0 takes the hardware threads, at most 8, and 4 when
// their number is unknown; the scan never starts more workers than it has batches. `start`
// launches one worker (std::thread when empty); when it throws, the workers already started and
// the calling thread take the batches that worker would have taken.
struct Workers {
    unsigned count = 0;
    std::function<std::thread(std::function<void()>)> start;
};

// The number of workers a scan of `batches` batches starts for `wanted` (0: the default rule).
unsigned worker_count(std::size_t batches, unsigned wanted);

// What ended a scan whose worker failed: the text of the exception it threw, none when what it
// threw was no standard exception.
struct ScanFailure {
    std::optional<std::string> why;
    // "a worker of the scan failed: …", in English when `english`, else in French.
    std::string text(bool english) const;
    bool operator==(const ScanFailure&) const = default;
};

// Scans every eligible pair of the master. The font is read only. A cancelled scan returns what
// the batches begun so far found, merged and sorted. A worker that fails (an exception, from the
// callback for instance) stops the others; the scan then answers with what it said.
std::expected<ScanResult, ScanFailure> scan_with(const model::Font& font, std::string_view master,
                                                 progress::Progress& progress, const OnBatch& on_batch,
                                                 double tolerance, const Workers& workers = {});

// The rounded kerned penetration of one named pair, measured on the two glyphs' bands alone; none
// when either glyph is missing, has no layer for the master, an empty path or no profile, or when
// the two profiles share no band.
std::optional<double> pair_overlap(const model::Font& font, std::string_view master, std::string_view first,
                                   std::string_view second);

// The glyph a fix needs: "first_second" for a ligature, "first.short" for an alternate.
std::string fix_glyph_name(const Fix& fix);

// ---- The collisions block of the feature code ----

// The marker lines around the block; the older pair is only ever read.
inline constexpr std::string_view BLOCK_BEGIN =
    "# quillery:collisions début (bloc généré depuis l'onglet Collisions, ne pas modifier)";
inline constexpr std::string_view BLOCK_END = "# quillery:collisions fin";
inline constexpr std::string_view OLD_BLOCK_BEGIN =
    "# sorrelwyn:collisions début (bloc généré depuis l'onglet Collisions, ne pas modifier)";
inline constexpr std::string_view OLD_BLOCK_END = "# sorrelwyn:collisions fin";

// Whether a piece of the name between underscores is "i" or an i variant ("i.sc"): a ligature
// of such a glyph would be wrong where i and dotless i are two letters, so the block switches it
// off for those languages.
bool involves_i(std::string_view name);

// The feature code of the fixes whose glyphs all exist (without the marker lines): the "liga"
// lookups, switched off for the languages where i and dotless i are two letters when a
// ligature involves i, and the "calt" alternates. Empty when no fix is valid.
std::string feature_code(const model::Font& font);
// The font's feature code with the collisions block and its marker lines cut out.
std::string user_features(const model::Font& font);

}  // namespace quillery::collide
