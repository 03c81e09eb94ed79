#include "app/settings/settings.h"

#include <cstdlib>
#include <string_view>

#include "core/files/files.h"

namespace quillery::settings {

Language language_from_environment() {
    for (const char* name : {"LANG", "LC_ALL"}) {
        const char* value = std::getenv(name);
        if (value == nullptr) continue;
        std::string_view text(value);
        if (!files::is_valid_utf8(text)) continue;
        return text.starts_with("en") ? Language::En : Language::Fr;
    }
    return Language::Fr;
}

}  // namespace quillery::settings
