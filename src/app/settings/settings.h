// The persisted preferences of the application.
#pragma once

#include <cstdint>

namespace quillery::settings {

enum class Language : std::uint8_t { Fr, En };

// The default interface language: LANG decides whenever it is set to valid UTF-8
// (even empty); otherwise LC_ALL the same way. English when the deciding value
// begins with the two bytes "en", French in every other case.
Language language_from_environment();

}  // namespace quillery::settings
