// Automatic kerning of the letters of one master, measured on their outlines.
#pragma once

#include <cstdint>
#include <string_view>

namespace quillery::model {
struct Font;
}  // namespace quillery::model

namespace quillery::progress {
struct Progress;
}  // namespace quillery::progress

namespace quillery::autokern {

struct AutoKernParams {
    double depth = 15;     // depth cap, percent of the measuring height
    double strength = 0.7; // share of the excess white kerned away, 0..1
    double min_gap = 25;   // closest allowed approach of the two outlines, per 1000 of the em
    double min_kern = 12;  // smaller magnitudes become 0, per 1000 of the em
    double max_kern = 200; // largest magnitude, per 1000 of the em; a negative one counts as 0
    bool upper_upper = true;
    bool lower_lower = true;
    bool upper_lower = true;
    bool all_letters = false;  // clear: only letters whose first code point is below 128
    bool replace = false;      // overwrite (or delete, for a computed 0) kerning that exists
};

struct AutoKernReport {
    std::uint64_t measured = 0;
    std::uint64_t written = 0;  // entries set to a value other than 0
    std::uint64_t kept = 0;     // existing entries left alone
    std::uint64_t cleared = 0;  // existing entries deleted
    friend bool operator==(const AutoKernReport&, const AutoKernReport&) = default;
};

// Kerns the letters of the master, writing on group names where the glyphs have groups. All
// zero, with the font unchanged, for a missing master, an x-height or cap height not above 1, or
// a cancel request. The pairs are measured on `workers` threads (0: one per hardware thread, at
// most 8); the result does not depend on it.
AutoKernReport auto_kern_p(model::Font& font, std::string_view master_id, const AutoKernParams& params,
                           progress::Progress& progress, unsigned workers = 0);

}  // namespace quillery::autokern
