// Kerning groups and class kerning: proposing groups from the shapes of the glyphs' sides,
// assigning them, and folding glyph-pair kerning into class kerning with exceptions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/glyphdata/glyphdata.h"

namespace quillery::model {
struct Font;
struct Glyph;
}  // namespace quillery::model

namespace quillery::progress {
struct Progress;
}  // namespace quillery::progress

namespace quillery::kern {

// At least 11 bytes and beginning with "public.kern".
bool is_group_name(std::string_view name);

// ---- Group proposal ----

struct ProposedGroup {
    std::string name;                   // with its side prefix
    std::string key;                    // the glyph that stands for the group; empty for an existing group none of whose members is in the font
    std::vector<std::string> existing;  // members already in the group, in glyph order
    std::vector<std::string> added;     // glyphs the proposal puts in, in the order they joined
    std::vector<std::string> by_component;  // the part of `added` that followed its base glyph

    friend bool operator==(const ProposedGroup&, const ProposedGroup&) = default;
};

// The character a glyph stands for: its first code point, else the character of its name, of
// the name before its first ".", of that part before its first "_".
std::optional<std::uint32_t> glyph_char(const model::Glyph& glyph);

struct ScriptKey {
    std::string script;  // "latn", "grek", "cyrl", "zyyy", "hebr", "arab", or "b" and the block of 256
    glyphdata::Category category = glyphdata::Category::Other;
    friend bool operator==(const ScriptKey&, const ScriptKey&) = default;
};
// Glyphs share a group only when their keys are equal; none for a glyph without character, a
// combining mark, a mark or a space.
std::optional<ScriptKey> script_key(const model::Glyph& glyph);

// Proposes first-side groups (right sides) then second-side groups (left sides) for the master,
// keeping the font's groups and only adding to them. A threshold that is not finite stands for
// 0.1; others are clamped to 0..1. Empty when the master is missing, on cancel, and for a
// monospaced font without kerning. The sides are measured on `workers` threads (0: as many as
// the machine has, at most 8); the result does not depend on it. Only reads the font.
std::vector<ProposedGroup> propose_groups_p(const model::Font& font, std::string_view master_id, double threshold,
                                            progress::Progress& progress, unsigned workers = 0);

// Puts every `added` glyph of the font into its group; returns the number of assignments.
std::size_t apply_groups(model::Font& font, const std::vector<ProposedGroup>& groups);

// ---- Compression ----

struct ClassKern {
    std::string left, right;
    double value = 0;
    friend bool operator==(const ClassKern&, const ClassKern&) = default;
};
struct PairRef {
    std::string first, second;
    friend bool operator==(const PairRef&, const PairRef&) = default;
};
struct ExceptionPair {
    std::string first, second;
    double value = 0;
    double class_value = 0;
    friend bool operator==(const ExceptionPair&, const ExceptionPair&) = default;
};

struct CompressReport {
    std::uint64_t before = 0;      // entries of the master's kerning before
    std::uint64_t classes = 0;     // class entries the plan stores (a class value of 0 is not stored)
    std::uint64_t exceptions = 0;  // glyph pairs kept against a class value, explicit zeros included
    std::uint64_t removed = 0;     // glyph pairs the class values reproduce
    std::uint64_t after = 0;       // entries after applying
    friend bool operator==(const CompressReport&, const CompressReport&) = default;
};

struct CompressPlan {
    std::vector<ClassKern> class_kerns;
    std::vector<PairRef> removed_pairs;
    std::vector<ExceptionPair> exception_pairs;
    std::vector<PairRef> zero_pairs;
    CompressReport report;
    friend bool operator==(const CompressPlan&, const CompressPlan&) = default;
};

// The members of a kerning side: a group's stored list, or the glyph itself.
std::vector<std::string> side_members(const model::Font& font, std::string_view side);
// Whether a mixed entry (a → R or L → b) of the master already decides the pair (a, b).
bool mixed_override(const model::Font& font, std::string_view master_id, std::string_view a, std::string_view b,
                    std::string_view left_side, std::string_view right_side);

// Plans the folding of the master's glyph pairs into class kerning; a threshold (font units)
// that is not a finite positive number counts as 0. Only reads the font.
CompressPlan plan_compress(const model::Font& font, std::string_view master_id, double threshold);
// Sets the class entries, deletes the absorbed pairs and stores the explicit zeros.
CompressReport apply_compress(model::Font& font, std::string_view master_id, const CompressPlan& plan);
CompressReport compress_kerning(model::Font& font, std::string_view master_id, double threshold);

}  // namespace quillery::kern
