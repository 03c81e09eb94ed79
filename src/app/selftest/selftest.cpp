#include "app/selftest/selftest.h"

#include "app/settings/settings.h"

namespace quillery::selftest {

std::string language_code() { return settings::Settings::load().lang == settings::Lang::En ? "en" : "fr"; }

}  // namespace quillery::selftest
