// Licence classification: substring tests on the lower-cased naming texts, first match wins.
#include <unicode/unistr.h>

#include <array>

#include "core/propose/propose.h"

namespace quillery::propose {

namespace {

bool blank(std::string_view s) {
    return s.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos;
}

struct Test {
    std::array<std::string_view, 12> needles;
    LicenceKind::Kind kind;
    std::string_view short_name;
};

// Free licences come first: an OFL font's copyright line often names a company as well.
const Test tests[] = {
    {{"open font license", "scripts.sil.org/ofl", "openfontlicense"}, LicenceKind::Free, "OFL"},
    {{"apache license", "apache.org/licenses"}, LicenceKind::Free, "Apache"},
    {{"ubuntu font licence"}, LicenceKind::Free, "Ubuntu"},
    {{"mit license"}, LicenceKind::Free, "MIT"},
    {{"gnu general public"}, LicenceKind::Free, "GPL"},
    {{"public domain"}, LicenceKind::Free, "domaine public"},
    {{"cc0", "creativecommons.org/publicdomain"}, LicenceKind::Free, "CC0"},
    {{"all rights reserved", "monotype", "linotype", "adobe systems", "adobe inc", "microsoft", "commercial", "eula",
      "end user license", "licensed to", "proprietary", "apple inc"},
     LicenceKind::Commercial,
     ""},
};

}  // namespace

LicenceKind licence_kind_of(std::string_view licence, std::string_view licence_url, std::string_view copyright) {
    std::string joined;
    joined.reserve(licence.size() + licence_url.size() + copyright.size() + 2);
    joined.append(licence).append("\n").append(licence_url).append("\n").append(copyright);
    std::string lower;
    icu::UnicodeString::fromUTF8(joined).toLower().toUTF8String(lower);
    for (const Test& t : tests)
        for (std::string_view needle : t.needles)
            if (!needle.empty() && lower.find(needle) != std::string::npos) return {t.kind, std::string(t.short_name)};
    if (!blank(copyright) && blank(licence)) return {LicenceKind::Commercial, {}};
    if (!blank(licence) || !blank(licence_url)) return {LicenceKind::Unrecognised, {}};
    return {LicenceKind::Unstated, {}};
}

}  // namespace quillery::propose
