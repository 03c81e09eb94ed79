// The command-line runners of the program's windowless modes and their small services.
#pragma once

#include <string>

namespace quillery::selftest {

// "en" when the saved settings speak English, else "fr": the language of `--lua` runs.
std::string language_code();

}  // namespace quillery::selftest
