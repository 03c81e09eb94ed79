/*
 * Picks the default language with its sample text, maps list columns to their key words and back,
 * and decides when a changed zoom, window size or column is kept. Zoom and column changes are
 * saved at once, while a new window size only goes into the record and reaches the file with a
 * later save. Zooms and sizes that are not finite are turned away before they are stored.
 */
#include "app/settings/settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "app/automation/automation.h"
#include "core/files/files.h"

namespace quillery::settings {

namespace {

// Indexed by the numeric value of ListColumn, and searched to get that value back, so the order
// must match the enumeration.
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

float Settings::start_ui_zoom() {
    if (!(std::isfinite(ui_zoom) && ui_zoom > 0.0f)) ui_zoom = 1.0f;
    // The clamp affects only the result: a stored 0.2 stays in the record while 0.5 is returned.
    return ui_zoom < 0.5f ? 0.5f : ui_zoom > 3.0f ? 3.0f : ui_zoom;
}

bool Settings::track_ui_zoom(float zoom) {
    if (!std::isfinite(zoom)) return false;
    // A stored value that is no number compares unequal to everything.
    if (std::isfinite(ui_zoom) && !(std::fabs(zoom - ui_zoom) > 0.001f)) return false;
    ui_zoom = zoom;
    (void)save();
    return true;
}

void Settings::track_window_size(float w, float h) {
    if (!std::isfinite(w) || !std::isfinite(h)) return;
    // A stored NaN would fail the comparison and never be replaced, so a stored value that is not
    // finite counts as different.
    auto differs = [](float now, float stored) { return !std::isfinite(stored) || std::fabs(now - stored) > 1.0f; };
    if (differs(w, window_w) || differs(h, window_h)) {
        window_w = w;
        window_h = h;
    }
}

bool Settings::update_check_due(std::uint64_t now) const {
    constexpr std::uint64_t day = 86'400;
    if (!update_check || automation::automation_mode) return false;
    // The unsigned subtraction would wrap round to a huge number if `now` were before
    // `update_last`. With `update_last` at 1'000'000 the check falls due at 1'086'400.
    const std::uint64_t elapsed = now > update_last ? now - update_last : 0;
    return elapsed >= day;
}

void Settings::toggle_list_column(ListColumn column, bool show) {
    std::string_view key = list_column_key(column);
    // Erased in either case, so hiding a column twice leaves a single entry.
    std::erase(list_hidden, key);
    if (!show && column != ListColumn::Name) list_hidden.emplace_back(key);
    (void)save();
}

}  // namespace quillery::settings
