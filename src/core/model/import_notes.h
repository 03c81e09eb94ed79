// What opening a file repaired, dropped or could not carry over, kept with the font for its
// messages.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillery::model {

// What opening a file repaired, dropped or could not carry over. The readers and the finishing
// step of opening fill it; the application words it in its own language. Never saved.
struct ImportNotes {
    // A designspace rule whose sets of conditions cannot hold or cannot be told, and are left out:
    // they name an axis the document does not declare, a bound that is not a number (`value`, its
    // text), or a minimum above the maximum; a set without a condition; or a substitution names
    // a glyph the font does not have (`axis` then holds the glyph, `count` the substitutions).
    struct DroppedConditions {
        enum class Reason : std::uint8_t { unknown_axis, not_a_number, inverted, empty_set, missing_glyph };
        std::string rule;
        std::string axis;
        std::size_t count = 0;
        Reason reason = Reason::unknown_axis;
        std::string value = {};
        friend bool operator==(const DroppedConditions&, const DroppedConditions&) = default;
    };
    // Where the non-finite numbers `repaired` counts were: each record repaired, in the order the
    // repair walks the font, and which of its values (`parts`, bits of `Part`).
    struct Repair {
        enum class Record : std::uint8_t { layer, glyph, master, axis, instance, rule, other };
        enum Part : std::uint16_t {
            advance = 1 << 0,
            nodes = 1 << 1,
            components = 1 << 2,
            anchors = 1 << 3,
            guides = 1 << 4,
            notes = 1 << 5,
            metrics = 1 << 6,
            location = 1 << 7,
            kerning = 1 << 8,
            bounds = 1 << 9,
            map = 1 << 10,
            other_values = 1 << 11,
        };
        Record record = Record::other;
        std::string name;   // the glyph, master, axis tag, instance or rule
        std::string layer;  // a layer's master by its name, else the layer's own key
        std::uint16_t parts = 0;
        friend bool operator==(const Repair&, const Repair&) = default;
    };
    std::size_t repaired = 0;                  // non-finite numbers set back to their defaults
    std::vector<Repair> repairs;
    std::vector<std::string> broken_cycles;    // "A → B → A"; the last component was removed
    std::vector<std::string> quadratic_paths;  // "glyph (layer)": quadratic paths converted to cubic curves
    std::vector<std::string> lost_code_points; // "glyph: code": not a Unicode scalar
    std::vector<DroppedConditions> dropped_conditions;
    // Instances left out because a value of theirs is not a number: "name (axis value)".
    std::vector<std::string> left_instances;
    // The names of the custom parameters counted as left out, in the file's order.
    std::vector<std::string> custom_parameter_names;
    // The kinds of data a source holds that the font does not: each kind's count in the file.
    enum class Left : std::uint8_t {
        background_layers,  // .glyphs layers' backgrounds
        other_layers,       // .glyphs backup and bracket layers; UFO layers besides the default and the background
        hints,              // .glyphs layer hints
        metrics_keys,       // .glyphs glyph and layer metrics keys
        custom_parameters,  // .glyphs custom parameters the font has no field for
        colours,            // .glyphs glyph and layer colours
        user_data,          // .glyphs user data entries
        guides,             // .glyphs guides, UFO guidelines (font and glyph)
        alignment_zones,    // .glyphs alignment zones, UFO blue values
        stems,              // .glyphs stems, UFO stem snaps
        rtl_kerning,        // .glyphs right-to-left kerning pairs
        notes,              // .glyphs glyph notes and layer annotations
        images,             // UFO glyph images
        font_lib_keys,      // UFO font lib keys
        glyph_lib_keys,     // UFO glyph lib keys
        info_keys,          // UFO font information keys
        count_
    };
    std::array<std::size_t, static_cast<std::size_t>(Left::count_)> left{};
    std::size_t& left_count(Left kind) { return left[static_cast<std::size_t>(kind)]; }
    std::size_t left_count(Left kind) const { return left[static_cast<std::size_t>(kind)]; }
    // Kerning pairs naming a kerning group the file does not define (the font holds them, no
    // export or build writes them): their number and the first, "first / second".
    std::size_t undefined_group_pairs = 0;
    std::string undefined_group_example;
    // Glyphs in two kerning groups of one side: their number and the first, "glyph (group, group)".
    std::size_t doubled_group_glyphs = 0;
    std::string doubled_group_example;
    // Values read as other values: "key value → value".
    std::vector<std::string> replaced;
    // Values a build derives for a master that leaves out what another master states, and that
    // the static instances interpolate as the variable font varies them: "master key value".
    std::vector<std::string> derived;
    // Kerning pairs the build leaves out, as the source asks (its kern feature takes their
    // place, or its feature writers make no kerning): their number in every master, and why.
    std::size_t unbuilt_kerning_pairs = 0;
    bool unbuilt_kerning_by_writers = false;  // the writers make none (else: the kern feature)
    // The glyph data kept beside the source (a GlyphData.xml): whether it was read and how many
    // glyphs took their categories from it, the names it lists twice (their number and the
    // first), or why it was not read (English and French).
    struct GlyphData {
        bool read = false;
        std::size_t classed = 0;
        std::size_t doubled = 0;
        std::string doubled_example;
        std::string fault;
        std::string fault_fr;
        friend bool operator==(const GlyphData&, const GlyphData&) = default;
    };
    GlyphData glyph_data;
    // Files the feature code includes that could not be read where its source's folder puts
    // them: the path as written and why (English and French). The code keeps the statement.
    struct UnreadInclude {
        std::string path;
        std::string cause;
        std::string cause_fr;
        friend bool operator==(const UnreadInclude&, const UnreadInclude&) = default;
    };
    std::vector<UnreadInclude> unread_includes;

    // Merges the counts and lists of `other` after these.
    void add(ImportNotes&& other);

    // Nothing was repaired, broken or lost.
    bool empty() const {
        return repaired == 0 && broken_cycles.empty() && quadratic_paths.empty() && lost_code_points.empty() &&
               dropped_conditions.empty() && left_instances.empty() && left == decltype(left){} && undefined_group_pairs == 0 &&
               doubled_group_glyphs == 0 && replaced.empty() && derived.empty() && unbuilt_kerning_pairs == 0 && glyph_data == GlyphData{} &&
               unread_includes.empty();
    }
    friend bool operator==(const ImportNotes&, const ImportNotes&) = default;
};

}  // namespace quillery::model
