// The persisted preferences of the application: the settings record and its file,
// the application-support folder, the recent files and the sandbox bookmarks.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/brush.h"

namespace quillery::settings {

// Interface language; the file spells the variant names.
enum class Lang : std::uint8_t { Fr, En };
using Language = Lang;

enum class Theme : std::uint8_t { Dark, Light };

// Where the brush's pressure comes from.
enum class Pressure : std::uint8_t { Auto, Speed, Fixed };

// Where the brush's nib angle comes from.
enum class NibSource : std::uint8_t { Fixed, Tilt, Rotation };

// The default interface language: LANG decides whenever it is set to valid UTF-8
// (even empty); otherwise LC_ALL the same way. English when the deciding value
// begins with the two bytes "en", French in every other case.
Lang language_from_environment();

// The preview's test sentence in a language: two lines joined by one line feed.
std::string_view sample_text(Lang language);

// A column of the font overview's list; the key word is what scripts and the
// settings file (`list_hidden`) use.
enum class ListColumn : std::uint8_t {
    Preview, Name, Unicode, Width, Lsb, Rsb, Nodes, Contours, Components, Mark, Note, Export
};
inline constexpr int list_column_count = 12;
std::string_view list_column_key(ListColumn column);
// Exact, case-sensitive match of a key word; anything else is no column.
std::optional<ListColumn> parse_list_column(std::string_view word);

// The platform side of sandbox access. Security-scoped bookmarks exist only in the
// macOS app sandbox; the Linux implementation says "not sandboxed", so bookmarks are
// neither made nor resolved and the stored list is kept exactly as loaded.
class Access {
public:
    virtual ~Access() = default;
    virtual bool sandboxed() const = 0;
    // The user's home folder, when one can be determined.
    virtual std::optional<std::filesystem::path> home() const = 0;
    // A bookmark of the path as lower-case hexadecimal text, or nothing when refused.
    virtual std::optional<std::string> bookmark_data(const std::filesystem::path& path) const = 0;
    struct Resolved {
        std::optional<std::string> path;  // the resolved location as text, if it has one
        bool stale = false;
    };
    // Resolves bookmark bytes without user interaction and starts access to the
    // resolved location for the rest of the run; nothing when resolution fails.
    virtual std::optional<Resolved> resolve(std::span<const std::uint8_t> bookmark) const = 0;
};

// The access layer of this platform.
const Access& platform_access();

// Number of entries the lists keep.
inline constexpr std::size_t max_recent = 10;
inline constexpr std::size_t max_bookmarks = 40;

// The user's persistent preferences. Fields are declared in the key order of the file.
struct Settings {
    Lang lang = Lang::Fr;
    Theme theme = Theme::Dark;
    std::vector<std::string> recent;  // newest first, at most `max_recent`
    float window_w = 1360.0f;
    float window_h = 860.0f;
    float ui_zoom = 1.0f;
    float cell = 84.0f;
    std::string sample;
    float preview_size = 72.0f;
    bool show_masters = false;
    bool show_metrics = true;
    bool show_fill = true;
    bool show_coords = true;
    bool show_scan = true;
    bool show_ghost = true;
    bool ghost_always = false;
    bool show_rulers = true;
    bool show_witness = false;
    float witness_h = 150.0f;
    std::array<std::string, 4> witness;  // capitals, lower case, other signs, no character
    std::string witness_word;
    bool witness_table = true;
    bool show_comb = false;
    bool comb_marks = true;
    float comb_scale = 1.0f;
    bool show_tunni = false;
    bool harmonize_handles = false;
    float harmonize_fidelity = 50.0f;
    std::uint8_t seam_continuity = 2;  // 0 angle, 1 tangent, anything else curvature
    float seam_tension = 45.0f;        // percent
    float seam_ease = 20.0f;           // percent
    bool seam_live = true;
    float seam_radius = 30.0f;
    bool show_background = true;
    bool show_guides = true;
    bool show_color = true;
    bool snap = true;
    bool snap_metrics = true;
    bool snap_guides = true;
    bool snap_nodes = true;
    bool snap_grid = false;
    bool snap_italic = true;
    double grid_step = 10.0;
    bool show_grid = false;
    bool int_coords = true;
    bool backdrop_follows = true;
    brush::Brush brush;  // the default brush is the third preset, "Pinceau"
    std::uint64_t brush_preset = 2;
    Pressure pressure = Pressure::Auto;
    NibSource nib_source = NibSource::Fixed;
    bool brush_merge = true;
    bool brush_skeleton = false;
    std::string ghost_font;
    float smooth_radius = 14.0f;
    double smooth_strength = 0.4;
    std::string export_dir;
    std::vector<std::pair<std::string, std::string>> bookmarks;  // (path, hex), newest first
    bool update_check = true;
    std::uint64_t update_last = 0;  // seconds since the Unix epoch; 0 = never
    std::uint8_t svg_scale = 1;     // 0 one unit per unit, 1 cap height, 2 x-height
    bool font_list = false;
    std::vector<std::string> list_hidden;  // key words of hidden list columns

    // The default record; the language (and with it the sample) follows the
    // environment at each call.
    static Settings make_default();

    // The record of settings.json in the application-support folder, or the defaults.
    // Never fails. A file that is there but cannot be used is renamed aside (see
    // `load_file`) so that the next save does not destroy it unseen.
    static Settings load();
    // The same for one given file.
    static Settings load_file(const std::filesystem::path& file);

    // Reads a settings text: the whole record or an error message in the language asked.
    static std::expected<Settings, std::string> from_json(bool english, std::string_view text);
    // The pretty-printed file text, keys in declaration order, no final line break.
    std::string to_json() const;

    // Writes the whole record to settings.json, atomically (temporary sibling renamed
    // over the file). Does nothing while the process runs in automation mode. A failure
    // is logged and returned as a message in the interface language; the record keeps
    // its values either way.
    std::expected<void, std::string> save() const;
    std::expected<void, std::string> save_file(const std::filesystem::path& file) const;

    // Records a file that was just opened or saved: its canonical path goes first,
    // without duplicates, at most `max_recent` entries. Does not save.
    void push_recent(const std::filesystem::path& path, const Access& access = platform_access());
    // In sandboxed runs, stores a bookmark for a path outside the home folder. Does not save.
    void remember_access(const std::filesystem::path& path, const Access& access = platform_access());
    // Once at start: resolves the stored bookmarks, drops the dead ones and saves when
    // the list changed. Does nothing outside a sandbox.
    void restore_access(const Access& access = platform_access());

    // At start: a stored zoom that is not a positive finite number becomes 1.0 in the
    // record; the zoom to apply is the stored value clamped to 0.5..3.0.
    float start_ui_zoom();
    // Each frame, with the zoom in use: when it differs from `ui_zoom` by more than 0.001
    // it is stored and the settings saved at once. True when it was stored.
    bool track_ui_zoom(float zoom);
    // Each frame, with the window's inner size times the zoom: when either dimension
    // differs from the stored one by more than 1 point both are stored, without saving.
    void track_window_size(float w, float h);
    // Whether the daily update check is due at `now` (seconds since the Unix epoch): the
    // check is on, the process is not automated, and at least a day has passed since
    // `update_last` (a clock that went backwards counts as no time at all).
    bool update_check_due(std::uint64_t now) const;

    // Shows or hides a column of the font list and saves the settings. The name
    // column cannot be hidden.
    void toggle_list_column(ListColumn column, bool show);

    bool operator==(const Settings&) const = default;
};

// The application-support folder: $XDG_CONFIG_HOME/quillery, else ~/.config/quillery,
// else the temporary folder's "quillery". Created when missing. When it holds no
// settings.json, the earlier product's file ("sorrelwyn/settings.json" beside it) is
// copied in. Never fails.
std::filesystem::path app_support_dir();

// Path text for the lists: invalid UTF-8 sequences become U+FFFD.
std::string path_text(const std::filesystem::path& path);

// Replaces every maximal invalid UTF-8 sequence by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// Lays out compact JSON text (as our writer makes it) one member or element per line,
// indented by two spaces per level, "key": value, empty containers as "{}" and "[]".
std::string pretty_json(std::string_view compact);

}  // namespace quillery::settings
