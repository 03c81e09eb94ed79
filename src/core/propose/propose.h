// Proposals drawn from reference fonts and from the font's own glyphs: the reference font with
// the stems it offers, the stem width of a master, the classification of a font's licence from
// its naming texts (which the reference panel and the font-binary import both show), and the
// "ghost" drawing proposed for a glyph that a master has not drawn yet.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/declarations.h"
#include "core/model/layer.h"
#include "core/sfnt/sfnt.h"

namespace quillery::propose {

struct LicenceKind {
    enum Kind : std::uint8_t { Free, Commercial, Unrecognised, Unstated };
    Kind kind = Unstated;
    std::string short_name;  // for Free: "OFL", "Apache", ...; empty otherwise
    friend bool operator==(const LicenceKind&, const LicenceKind&) = default;
};

// The kind of licence that the licence description, licence URL and copyright notice declare.
LicenceKind licence_kind_of(std::string_view licence, std::string_view licence_url, std::string_view copyright);

// ---- Stems ----

// x of every crossing of the path with the horizontal line at y (spanning the path's box
// and one unit beyond), unsorted.
std::vector<double> crossings(const geom::BezPath& path, double y);
// The width between the first two crossings at height y, crossings closer than half a unit
// counting as one; none with fewer than two.
std::optional<double> stem_at(const geom::BezPath& path, double y);
// The stem of the master, measured on "l", "i", "I", "H", "n", "h" or "L", the first that
// gives a plausible width; none when the master is missing or none does.
std::optional<double> stem_width(const model::Font& font, std::string_view master_id);

// A weight and the stem of "l" at that weight, in the reference's units.
using WeightStem = std::pair<float, double>;
// The weight whose stem, scaled by k, is nearest to `stem` (the lighter one on a tie); 400
// without stems.
float nearest_weight(const std::vector<WeightStem>& stems, double stem, double k);

// ---- Reference font ----

// A font the ghosts draw missing characters from. Never changed once loaded; the
// application shares it between threads by pointer.
struct Reference {
    sfnt::Compiled compiled;
    std::vector<WeightStem> stems;  // ascending weight
    std::string family;
    std::string licence;
    std::string licence_url;
    std::string copyright;
    double cap_height = 0.0;
    double x_height = 0.0;

    // A TrueType or OpenType font or collection (its first font); none when it cannot be read
    // or neither its cap height nor its x-height can be read or measured.
    static std::optional<Reference> create(std::span<const std::uint8_t> bytes);

    // The character's outline and advance at the weight; none when the font does not cover it.
    std::optional<std::pair<geom::BezPath, double>> glyph(char32_t c, float weight) const;
    LicenceKind licence_kind() const;
    std::string licence_short(bool french) const;
};

// ---- Ghost proposals ----

struct ProposalSource {
    enum Kind : std::uint8_t { Composed, Mirror, Rotated, FromReference, Scan };
    Kind kind = Composed;
    std::string sibling;  // Mirror and Rotated: the glyph the drawing comes from
    float weight = 0;     // FromReference: the reference weight used
    friend bool operator==(const ProposalSource&, const ProposalSource&) = default;
};

struct Proposal {
    model::Layer layer;
    ProposalSource source;
};

// What the caller knows of the master's stem.
struct MasterStem {
    enum State : std::uint8_t { Unmeasured, Known, Absent };
    State state = Unmeasured;
    double value = 0.0;
    static MasterStem known(double v) { return {Known, v}; }
    static MasterStem absent() { return {Absent, 0.0}; }
};

// A drawing for the glyph in the master, from a scan, the glyph's recipe, a sibling letter or
// the reference font, in that order of preference; none for a glyph already drawn there
// (unless `even_if_drawn`) or when no source gives one.
std::optional<Proposal> propose_glyph(const model::Font& font, std::string_view master_id,
                                      std::string_view glyph_name, MasterStem stem, const Reference* reference,
                                      bool even_if_drawn);

}  // namespace quillery::propose
