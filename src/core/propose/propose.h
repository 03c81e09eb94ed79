// Proposals drawn from reference fonts; so far the classification of a font's licence from its
// naming texts, which the reference panel and the font-binary import both show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillery::propose {

struct LicenceKind {
    enum Kind : std::uint8_t { Free, Commercial, Unrecognised, Unstated };
    Kind kind = Unstated;
    std::string short_name;  // for Free: "OFL", "Apache", ...; empty otherwise
    friend bool operator==(const LicenceKind&, const LicenceKind&) = default;
};

// The kind of licence that the licence description, licence URL and copyright notice declare.
LicenceKind licence_kind_of(std::string_view licence, std::string_view licence_url, std::string_view copyright);

}  // namespace quillery::propose
