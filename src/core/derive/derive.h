// The automations that derive new masters (bolder, lighter, condensed, extended, italic) and
// new glyph sets (small caps, superiors, inferiors, fractions, tabular figures) from what the
// font has. They belong to `automate` by name; they live in a module of their own because
// they use the outline operations of `edit`, which itself resolves "=auto" keys through
// `automate`'s spacing.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/lang/lang.h"
#include "core/model/brush.h"
#include "core/model/declarations.h"
#include "core/model/maps.h"

namespace quillery::progress {
struct Progress;
}  // namespace quillery::progress

namespace quillery::automate {

// A refusal or a warning of a derivation, in both languages.
using Message = lang::Text;

// A new master's identifier, or why it was not made.
using MasterResult = std::expected<std::string, Message>;

// ---- Derived-master locations and axes ----

// The font gets an axis `tag` whose range holds `value` (created with `default_value` when
// missing), and every master a coordinate on it.
void ensure_axis(model::Font& font, std::string_view tag, std::string_view name, double default_value, double value);
// The refusal when a master already stands at `location`; `new_axis` is the axis the
// derivation is about to use with the default it would get.
std::optional<Message> check_free_location(const model::Font& font, const model::Location& location,
                                           const std::pair<std::string_view, double>& new_axis);
// Appends a master copied from the source, with its layers, at the location.
MasterResult add_master_from(model::Font& font, std::string_view source_id, std::string_view name,
                             const model::Location& location);
// The master an automation starts from: the one at the axis defaults, else "Regular", else the first.
std::string automation_source(const model::Font& font);
// Node coordinates, anchors and the width to whole units, halves away from zero.
void round_derived_layer(model::Layer& layer);
// A value as the messages write it: whole when within 1e-6 of a whole number, else the shortest
// decimal that reads back the same.
std::string location_value_text(double v);

// ---- Weight masters ----

struct EmboldenParams {
    double dx = 30.0;
    double dy = 20.0;
    bool keep_height = true;
    bool round_corners = false;
    bool keep_structure = true;
};

// How a brush changes: widened by offsets (dx, v) or scaled by a factor.
struct BrushChange {
    enum Kind : std::uint8_t { Widen, Scale };
    Kind kind = Widen;
    double dx = 0.0;
    double v = 0.0;
    double factor = 1.0;

    static BrushChange widen(double dx, double v) { return {Widen, dx, v, 1.0}; }
    static BrushChange scale(double f) { return {Scale, 0.0, 0.0, f}; }
    void apply(brush::Brush& brush) const;
};

// The derivations below map whole layers; a layer's backdrop (placed image, scan transform) goes
// along when `backdrop_follows`, the caller's setting.
MasterResult weight_master_p(model::Font& font, std::string_view source_id, std::string_view name, double weight,
                             const EmboldenParams& params, bool backdrop_follows, progress::Progress& progress);
bool embolden_layer(model::Layer& layer, const EmboldenParams& params, bool backdrop_follows);
bool widen_inked_layer(model::Layer& layer, const BrushChange& change, bool pull_ends);
std::optional<double> master_thickness(const model::Font& font, std::string_view master_id);
std::optional<Message> weight_warning(const model::Font& font, std::string_view new_master_id);
std::expected<std::vector<std::string>, Message> weight_axis_from_brush(model::Font& font, std::string_view source_id,
                                                                        bool make_light, bool make_bold,
                                                                        double light_factor, double bold_factor,
                                                                        bool backdrop_follows);

// ---- Width and italic masters ----

MasterResult width_master_p(model::Font& font, std::string_view source_id, std::string_view name, double factor,
                            bool compensate, bool backdrop_follows, progress::Progress& progress);
MasterResult italic_master_p(model::Font& font, std::string_view source_id, std::string_view name, double angle,
                             bool backdrop_follows, progress::Progress& progress);

// ---- Small caps, small forms, tabular figures ----

struct ScaleParams {
    double scale = 0.0;  // small caps: 0 or less picks the factor per master
    bool compensate = true;
};

// Small-form kinds: 0 superior, 1 inferior, 2 numerator, 3 denominator.
enum SmallForm : std::uint8_t { Superior = 0, Inferior = 1, Numerator = 2, Denominator = 3 };

// Receives the font, the layer key and the new glyph's layer.
using LayerAdjust = std::function<void(const model::Font&, std::string_view, model::Layer&)>;

// Adds base name + "." + suffix as a decomposed, adjusted, rounded copy of the base glyph;
// 0 without change when that glyph exists. The caller reindexes.
int derive_suffixed_glyph(model::Font& font, std::size_t base, std::string_view suffix, const LayerAdjust& adjust);
void thicken_scaled(const model::Font& font, std::string_view master_id, model::Layer& layer, double scale,
                    bool backdrop_follows);
std::size_t small_caps_p(model::Font& font, const ScaleParams& params, bool backdrop_follows,
                         progress::Progress& progress);
std::size_t small_forms_p(model::Font& font, std::span<const std::uint8_t> kinds, const ScaleParams& params,
                          bool backdrop_follows, progress::Progress& progress);
std::size_t tabular_figures_p(model::Font& font, progress::Progress& progress);
void centre_in_width(const std::map<std::string, double, std::less<>>& table, const model::Font& font,
                     std::string_view key, model::Layer& layer);

}  // namespace quillery::automate
