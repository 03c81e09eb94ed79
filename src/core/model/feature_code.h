// The feature code's writers and pieces as a source states them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillery::model {

// A feature writer that the build of the source runs (the ufo2ft setting of a UFO's or a
// designspace's lib): its class ("KernFeatureWriter", "MarkFeatureWriter", "CursFeatureWriter",
// ...) and its mode: "append" adds what it generates after the font's own block of the feature,
// "skip" (or none given) generates nothing for a feature the font's code writes.
struct FeatureWriter {
    std::string class_name;
    std::string mode;

    friend bool operator==(const FeatureWriter&, const FeatureWriter&) = default;
};

// The pieces a source's feature code is made of, where its format keeps it in pieces (a
// .glyphs file's classes, prefixes and features, joined into one text when it is read): each
// piece's kind, its name as the source gives it (a feature's tag, a class's name with or
// without its "@") and the byte range of its own code in `text`. The pieces hold while the font's feature code
// is that text.
struct FeaturePiece {
    enum class Kind : std::uint8_t { class_, prefix, feature };
    Kind kind = Kind::feature;
    std::string name;
    std::size_t begin = 0, end = 0;
    // As the source states them: made by its application (automatic); left out of the build
    // (disabled), its code then kept in `code`, which `text` does not hold; its notes; a
    // feature's names (its stylistic set's labels), each a language and a name.
    bool automatic = false;
    bool disabled = false;
    std::string code;
    std::string notes;
    std::vector<std::pair<std::string, std::string>> labels;

    friend bool operator==(const FeaturePiece&, const FeaturePiece&) = default;
};
struct FeatureOrigin {
    std::string text;
    std::vector<FeaturePiece> pieces;
    // The piece whose code holds the byte at `offset` of `text`, and the line of that byte
    // within the piece's code (from 1); none outside every piece.
    std::optional<std::pair<const FeaturePiece*, std::size_t>> place(std::size_t offset) const;
    // A piece's own code: its range of `text`, or the code kept for a disabled one.
    std::string_view code(const FeaturePiece& piece) const;

    friend bool operator==(const FeatureOrigin&, const FeatureOrigin&) = default;
};

}  // namespace quillery::model
