#include "app/settings/settings.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "core/files/files.h"

namespace quillery::settings {

namespace {

constexpr std::array<std::string_view, list_column_count> column_keys = {
    "preview", "name", "unicode", "width", "lsb", "rsb",
    "nodes", "contours", "components", "mark", "note", "export",
};

}  // namespace

Lang language_from_environment() {
    for (const char* name : {"LANG", "LC_ALL"}) {
        const char* value = std::getenv(name);
        if (value == nullptr) continue;
        std::string_view text(value);
        if (!files::is_valid_utf8(text)) continue;
        return text.starts_with("en") ? Lang::En : Lang::Fr;
    }
    return Lang::Fr;
}

std::string_view sample_text(Lang language) {
    if (language == Lang::En) return "Hamburgefonstiv\nSphinx of black quartz, judge my vow";
    return "Hamburgefonstiv\nVoyez le brick géant que j\u2019examine près du wharf";
}

std::string_view list_column_key(ListColumn column) {
    auto index = static_cast<std::size_t>(column);
    return index < column_keys.size() ? column_keys[index] : std::string_view{};
}

std::optional<ListColumn> parse_list_column(std::string_view word) {
    for (std::size_t i = 0; i < column_keys.size(); ++i) {
        if (column_keys[i] == word) return static_cast<ListColumn>(i);
    }
    return std::nullopt;
}

Settings Settings::make_default() {
    Settings s;
    s.lang = language_from_environment();
    s.sample = std::string(sample_text(s.lang));
    return s;
}

void Settings::toggle_list_column(ListColumn column, bool show) {
    std::string_view key = list_column_key(column);
    std::erase(list_hidden, key);
    if (!show && column != ListColumn::Name) list_hidden.emplace_back(key);
    (void)save();
}

}  // namespace quillery::settings
