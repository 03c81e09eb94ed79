// Interpolation between masters: the design-space model that turns master values into values
// at any location, the test of whether layers can be interpolated at all, interpolated layers
// and static instances of the whole font.
//
// Locations come in two forms: user locations (axis tag → user value, as masters and instances
// store them) and normalised locations (axis tag → −1 … 1 in design terms, axes at their
// default left out). The model works on normalised locations only.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/lang/lang.h"
#include "core/model/declarations.h"
#include "core/model/maps.h"

namespace quillery::interp {

// Axis tag → normalised coordinate; an axis at its default is absent.
using NormLocation = model::NameMap<double>;

struct Triple {
    double lower = 0.0, peak = 0.0, upper = 0.0;
    friend bool operator==(const Triple&, const Triple&) = default;
};
// Axis tag → triple; an absent axis does not restrict the region; the empty region is everywhere.
using Region = model::NameMap<Triple>;

// The location in the font's axes: every axis at its value (its default when absent),
// normalised, kept when off zero. Tags that are not axes of the font are ignored.
NormLocation normalize(const std::vector<model::Axis>& axes, const model::Location& location);

// The tags of the axes, in their order: the axis order a model is made with.
std::vector<std::string> axis_tags(const std::vector<model::Axis>& axes);

// How much of the delta of a region is present at a location (0 … 1).
double scalar(const NormLocation& location, const Region& region);

// The interpolation model of a list of master locations. Built once, then only read.
struct Model {
    // Model position → index in the caller's list.
    std::vector<std::size_t> order;
    // Model position → region of influence of that master.
    std::vector<Region> regions;
    // Model position k → (j, share) for earlier positions j whose delta is present at k.
    std::vector<std::vector<std::pair<std::size_t, double>>> weights;

    // The masters are ordered as the peer compiler's variation model orders them, with the
    // axes in `axis_order` (the font's axis order; axes it leaves out come after, by tag), and
    // each region is cut back by the earlier masters off the default on the same axes.
    static Model make(const std::vector<NormLocation>& locations, const std::vector<std::string>& axis_order = {});

    // The deltas of the masters, in model order: `values` holds one list per master in the
    // caller's order; each delta has as many entries as the first master's list.
    std::vector<std::vector<double>> deltas(const std::vector<std::vector<double>>& values) const;
    // The values at a location, from one list per master in the caller's order.
    std::vector<double> interpolate(const std::vector<std::vector<double>>& values, const NormLocation& location) const;
    // The same for one number per master.
    std::vector<double> deltas_of(const std::vector<double>& values) const;
    double interpolate_one(const std::vector<double>& values, const NormLocation& location) const;
};

// ---- compatibility ----

// Nothing when the two layers interpolate, else the first difference in the chosen language.
std::optional<std::string> incompatibility_in(const model::Layer& first, const model::Layer& second, bool french);
// The intermediate-layer keys of a glyph's layers, in key order.
std::vector<std::string> brace_layers(const model::NameMap<model::Layer>& layers);
// The first problem that keeps the glyph from interpolating, prefixed with the master name or
// the intermediate-layer key.
std::optional<std::string> glyph_issue_in(const model::Font& font, const model::Glyph& glyph, bool french);
// (glyph name, French text) for every exported glyph that does not interpolate, in glyph order.
std::vector<std::pair<std::string, std::string>> glyph_issues(const model::Font& font);

// ---- interpolated layers and instances ----

// One layer as a list of numbers (compatible layers give lists of equal shape).
std::vector<double> layer_values(const model::Layer& layer);
// The template layer with the numbers put back in the order of `layer_values`.
model::Layer layer_from_values(const model::Layer& layer, const std::vector<double>& values);

struct Interpolator {
    Model model;
    std::vector<NormLocation> locations;  // of the masters, in font order
    std::vector<model::Axis> axes;
    std::vector<std::string> ids;

    static Interpolator make(const model::Font& font);
    // The glyph drawn at a user location; nothing when a master lacks the layer or the layers
    // are not compatible. Coordinates are not rounded.
    std::optional<model::Layer> layer(const model::Glyph& glyph, const model::Location& location) const;
};

// ---- smart components ----

// The smart glyph `base` drawn at the values `piece` for the layer `key` of a glyph that names
// it (`model::smart_drawing`): from its poles in that master, or at an intermediate location
// from its own layer there (else its drawing interpolated there) and each pole interpolated
// there from the masters' poles. None when it has no drawing for the key or its poles do not
// interpolate: the component then draws as the base glyph's own layer.
std::optional<model::Layer> smart_drawing(const model::Font& font, const Interpolator& masters, const model::Glyph& base,
                                          const model::NameMap<double>& piece, std::string_view key);
// Every component that names a smart glyph, in every master and intermediate layer, replaced by
// its drawing (`smart_drawing`) placed by the component's transform: its contours added to the
// layer's, its components (placed the same way) in the component's place. A TrueType or CFF
// outline cannot vary a component by its own axes, so the export draws them in. False when the
// font has none.
bool draw_smart_components(model::Font& font);
// A copy of the font with them drawn in; none when it has none.
std::optional<model::Font> smart_drawn(const model::Font& font);

// The whole font as a single-master font at a user location, and the names of the glyphs that
// could not be interpolated (kept with the nearest master's drawing). Line metrics and kerning
// are rounded to whole units; outlines, components, anchors and advances are not, so that a
// build rounds them once, after its own conversion. Fails when no master sits at the default
// location of the axes: every value there would read as zero. The failure is worded in English
// when `english`, else in French.
std::expected<std::pair<model::Font, std::vector<std::string>>, std::string> instance(const model::Font& font,
                                                                                     const model::Location& location,
                                                                                     std::string_view name, bool english);

// Whether a master sits at the default location of every axis (and the font has a master).
bool has_default_master(const model::Font& font);
// "no master sits at the default location of the axes", in English when `english`, else in French.
std::string no_default_master_message(bool english);
// Two masters at one normalised location: their names, for the message of the callers that
// cannot choose between them.
std::optional<std::pair<std::string, std::string>> same_location_masters(const model::Font& font);
std::string same_location_message(const std::pair<std::string, std::string>& names, bool english);

// `instance` for the callers that build from it: fails when no master sits at the default
// location or two masters share a location, in both languages.
std::expected<model::Font, lang::Text> checked_instance(const model::Font& font, const model::Location& location,
                                                         std::string_view name);

}  // namespace quillery::interp
