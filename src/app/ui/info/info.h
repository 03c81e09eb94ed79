// The font-info window: six tabs that edit the active font as a family, the export window's
// vertical-metrics warning, and the dock's font-wide bodies (the summary card, the masters
// list, the category list). Beside the drawing, the family edits and texts that need
// no window: names of the tabs, the version clamps, axis tags and mappings, masters and
// instances, the vertical-metrics texts, kerning names, the clean-up and compression texts
// and the feature-code helpers.
//
// `draw` reads the font it is handed and returns what the user asked as `Actions`: every
// change of the font is one `Edit`, applied on the session (app/ui/info/host.cpp) in the
// order the fields were drawn, through the undo road (one step per focus or drag of a field,
// pushed at its first change; a step of its own for a button).
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/tache/tache.h"
#include "core/kern/kern.h"
#include "core/model/font.h"
#include "core/vmetrics/vmetrics.h"

namespace quillery::edit {
struct KerningCleanup;
}
namespace quillery::theme {
struct Palette;
}

namespace quillery::ui::info {

enum class InfoTab : std::uint8_t { Font, MastersAndAxes, Instances, Features, Kerning, Colours };
inline constexpr InfoTab all_tabs[] = {InfoTab::Font,     InfoTab::MastersAndAxes, InfoTab::Instances,
                                       InfoTab::Features, InfoTab::Kerning,        InfoTab::Colours};
std::string_view tab_label(bool english, InfoTab tab);
// The scenario key of a tab ("font", "masters", "instances", "features", "kerning", "colours").
std::string_view tab_key(InfoTab tab);
std::optional<InfoTab> tab_from_key(std::string_view key);

// ---- FONT tab ----

// A typed or dragged version number within its range, saturated to 16 bits.
enum class VersionField : std::uint8_t { Major, Minor, Upm };
std::uint16_t clamp_version(VersionField field, double value);

// ---- Axes and mapping ----

// The first bytes of `text` up to 4, never cutting a character.
std::string cut_tag(std::string_view text);

// "tag empty" / "tag taken by another axis", or none when `tag` may name axis `index`.
std::optional<std::string> tag_problem(bool english, const model::Font& font, std::size_t index, std::string_view tag);

// One frame's edit of an axis row written back: the tag cut and, when it changed and is
// acceptable, moved in every master and instance location; the default kept inside its
// bounds by moving them. A refused tag keeps the stored one (the other fields still apply)
// and comes back as the message.
std::optional<std::string> apply_axis_edit(bool english, model::Font& font, std::size_t index, model::Axis edited);

void delete_axis(model::Font& font, std::size_t index);

struct KnownAxis {
    std::string_view tag, name;
    double min, default_, max;
};
std::span<const KnownAxis> known_axes();
// Appends the axis and puts every master at its default.
void add_known_axis(model::Font& font, const KnownAxis& axis);

// A mapping number: whole when within 1e-6 of an integer, else its shortest exact form.
std::string mapping_number(double value);
// "400:380" per pair.
std::vector<std::string> mapping_text(const std::vector<std::pair<double, double>>& map);
std::string mapping_joined(const std::vector<std::pair<double, double>>& map);
// The typed mapping read back: none when it must change nothing (one pair; nothing readable
// in a text that is not blank); an empty list for a blank text (identity).
std::optional<std::vector<std::pair<double, double>>> parse_mapping(std::string_view text);

// ---- Masters and instances ----

// A master's or instance's position on an axis (the default when the location lacks it).
double position_on(const model::Location& location, const model::Axis& axis);
// Rounds an instance position set by its slider, halves away from zero.
double instance_value(double value);

// Removes the master when another remains; the current master moves to the first when it was
// the removed one.
void delete_master(model::Font& font, std::string_view id, std::string& current_master);
// "New master at the same axis position as « Regular »: set its position…", or none without
// axes.
std::optional<std::string> new_master_status(bool english, const model::Font& font, std::string_view source_name);
// An instance at every axis's default, named "Regular", or "Regular 2", "Regular 3", ...
// when an instance already gives that export file name.
void add_instance(model::Font& font);
// One instance per master whose name no instance has yet; the number added.
std::size_t instance_per_master(model::Font& font);
// Whether an instance's name gives the same export file stem as `name`.
bool same_stem_as_any(const std::vector<model::Instance>& instances, std::string_view name);
// The warning under the instances, or none when no master shares a stem with an instance.
std::optional<std::string> same_name_warning(bool english, const model::Font& font);

// ---- Vertical metrics ----

// A measure with U+2212 for negatives, shortest exact form.
std::string signed_number(double value);
// "1.25 em" (English) or "1,25 em" (French).
std::string em_ratio_text(bool english, double span, double upm);
// The character before the name when the glyph has a plain one: "Å (Aring)".
std::string glyph_label(const model::Font& font, std::string_view text);
// The line of one master of the report.
std::string master_line(bool english, const model::Font& font, const vmetrics::MasterMetrics& m, double upm);
// The overlap sentence, the consistency sentence and the recommendation.
std::string vertical_metrics_report(bool english, const model::Font& font, const vmetrics::Report& report);
// Some master overlaps, or two masters disagree.
bool report_warns(const vmetrics::Report& report);
// Some master differs from the recommendation.
bool report_applicable(const vmetrics::Report& report);
std::string apply_label(bool english, const vmetrics::Report& report);
std::string applied_status(bool english, std::size_t fonts);

// ---- Kerning ----

// "@O" for a group name, the name otherwise.
std::string display_name(std::string_view name);
// The typed name read back: trimmed, a leading "@" turned into the side's group prefix.
std::string entry_name(std::string_view text, bool first);
bool pair_matches_filter(std::string_view lower_filter, std::string_view first, std::string_view second);
std::string lower_filter(std::string_view filter);
struct PairRow {
    std::string first, second;
    double value = 0;
};
std::vector<PairRow> master_pairs(const model::Font& font, std::string_view master_id);
std::string kerning_title(bool english, const model::Font& font, std::string_view master_id);
std::string cleanup_status(bool english, const edit::KerningCleanup& counts);

// The members of a proposal: existing ones marked "*", then the proposed ones, 24 at most.
std::string proposal_members_text(const kern::ProposedGroup& group);
std::string proposal_row_text(bool english, const kern::ProposedGroup& group);
std::string proposal_status(bool english, std::size_t groups, std::size_t placed);
std::string plan_summary(bool english, const kern::CompressReport& report);
std::string plan_status(bool english, const kern::CompressReport& report);
// "first            second            -20".
std::string class_line(std::string_view first, std::string_view second, double value);
std::string exception_line(bool english, const kern::ExceptionPair& e);

// ---- Feature code ----

// "2 ko": the size in units of 1024 bytes, halves rounded up.
std::string size_text(std::size_t bytes);
// The generated blocks in front of the user's code, empty when the text does not end with it.
std::string generated_part(const model::Font& font);
std::string generated_header(bool english, std::string_view generated);
// The snippet of a feature tag ("liga", "ss01", "smcp") appended on a line of its own.
void append_snippet(std::string& features, std::string_view tag);
inline constexpr std::string_view snippet_tags[] = {"liga", "ss01", "smcp"};

// ---- What the window keeps ----

// What a kerning computation was made for: Apply refuses a result whose font has changed.
struct KernStamp {
    std::uint64_t document = 0;
    std::string master;
    std::uint64_t revision = 0;
};
enum class KernPanelMode : std::uint8_t { Groups, Compression, None };
struct KernResult {
    std::vector<kern::ProposedGroup> proposals;
    std::optional<kern::CompressPlan> plan;
};
// The window's one background task: a group proposal or a compression plan.
struct InfoTask {
    KernPanelMode kind = KernPanelMode::Groups;
    tache::Tache<KernResult> tache;
    KernStamp stamp;
};
struct KernProposal {
    kern::ProposedGroup group;
    bool ticked = true;
};
struct VmetricsCache {
    vmetrics::Report report;
    std::uint64_t revision = 0;
    std::size_t documents = 0;
    double target = 0;
};

// The window's state: kept while the application lives (the kerning results carry the
// document they were computed for).
struct State {
    bool show_info = false;
    InfoTab info_tab = InfoTab::Font;
    std::optional<InfoTask> info_task;
    std::vector<KernProposal> kern_proposals;
    KernStamp kern_proposals_stamp;
    std::optional<kern::CompressPlan> kern_plan;
    KernStamp kern_plan_stamp;
    KernPanelMode kern_panel_mode = KernPanelMode::None;
    bool kern_panel_restart = true;
    double kern_similarity = 0.1;
    double kern_tolerance = 5;
    std::string kern_first, kern_second, kern_filter;
    double kern_clean_threshold = 0;
    // The value field of a pair whose value was brought to 0: the pair goes when the field
    // lets go, so that its row stays while the value is typed.
    std::optional<std::uint64_t> kern_zero_field;
    // "Build and check": none, the size text, or the compiler's error.
    std::optional<std::expected<std::string, std::string>> last_build;
    // Vertical metrics: the target line height (0: unset, 1.25 em) and the last report with
    // what it was computed for.
    double target_line_height = 0;
    std::optional<VmetricsCache> vmetrics_cache;
    // The tag typed into an axis row while it is refused (empty or taken), with the message.
    std::optional<std::pair<std::size_t, std::string>> axis_tag_edit;
    std::string axis_tag_error;
    // The mapping typed into an axis row until the field loses focus, by the field's key.
    std::map<std::uint32_t, std::string> typed_mappings;
};

// Stops the running kerning task and forgets it.
void cancel_task(State& state);
// One frame of the open kerning panel: a restart cancels the running task and starts the
// panel's computation on a copy of `font` for the master of `now`; a finished task's result is
// taken.
void kern_panel_step(bool english, State& state, const model::Font& font, const KernStamp& now);

// The family's vertical metrics at the state's target line height, measured again only when
// the revision, the number of documents or the target changed.
vmetrics::Report measure_vertical_metrics(State& state, const model::Font& font,
                                          const std::vector<const model::Font*>& family, std::uint64_t revision,
                                          std::size_t documents);

// ---- Drawing ----

// What the window is handed for one frame.
struct Context {
    const theme::Palette* palette = nullptr;
    const model::Font* font = nullptr;
    // The document, its current master and the revision: what a kerning computation started
    // in this frame is made for, and what the vertical metrics were measured for.
    KernStamp now;
    // The other open fonts of the family and the number of open documents, which the
    // vertical metrics take into account.
    std::vector<const model::Font*> family;
    std::size_t documents = 0;
    // The side panel's palette section, drawn in the COLOURS tab.
    std::function<void()> palettes;
    bool english = true;  // the language of its texts
};

// The changes of the font the window asks for.
struct SetInfoText {
    std::string model::Info::*field = nullptr;
    std::string text;
};
struct SetVersion {
    VersionField field = VersionField::Major;
    double value = 0;
};
// An axis row written back; the typed tag, when it was typed, is kept while it is refused.
struct EditAxis {
    std::size_t index = 0;
    model::Axis axis;
    std::optional<std::string> typed_tag;
};
struct SetAxisMapping {
    std::size_t index = 0;
    std::vector<std::pair<double, double>> map;
};
struct DeleteAxis {
    std::size_t index = 0;
};
struct AddKnownAxis {
    KnownAxis axis;
};
struct SetMasterName {
    std::size_t index = 0;
    std::string name;
};
struct SetMasterPosition {
    std::size_t index = 0;
    std::string tag;
    double value = 0;
};
struct SetMasterMetric {
    std::size_t index = 0;
    double model::Master::*field = nullptr;
    double value = 0;
};
struct DeleteMaster {
    std::string id;
};
// A copy of the current master, which becomes current.
struct AddMaster {};
struct SetInstanceName {
    std::size_t index = 0;
    std::string name;
};
struct SetInstancePosition {
    std::size_t index = 0;
    std::string tag;
    double value = 0;
};
struct DeleteInstance {
    std::size_t index = 0;
};
struct AddInstance {};
struct SetAutoFeatures {
    bool on = false;
};
struct SetFeatureCode {
    std::string code;
};
struct AppendSnippet {
    std::string tag;
};
// A pair's value in the current master; 0 removes it.
struct SetKern {
    std::string first, second;
    double value = 0;
};
using Change = std::variant<SetInfoText, SetVersion, EditAxis, SetAxisMapping, DeleteAxis, AddKnownAxis, SetMasterName,
                            SetMasterPosition, SetMasterMetric, DeleteMaster, AddMaster, SetInstanceName,
                            SetInstancePosition, DeleteInstance, AddInstance, SetAutoFeatures, SetFeatureCode,
                            AppendSnippet, SetKern>;

// A change of the font: in the step of the gesture of field `gesture`, or (0) a step of its own.
struct Edit {
    std::uint64_t gesture = 0;
    Change change;
};
// The field is no longer active: its gesture ends.
struct EndGesture {
    std::uint64_t field = 0;
};
// The buttons whose work needs the application.
enum class Road : std::uint8_t {
    ImportUfoMaster,       // asks for a UFO folder and adds it as a master
    OneInstancePerMaster,
    BuildAndCheck,
    CleanUpKerning,        // with the threshold of the state
    ApplyProposals,        // the ticked proposals of the state
    ApplyPlan,             // the compression plan of the state
};
// The recommended line values written into every master of the family.
struct ApplyVerticalMetrics {
    double ascender = 0, descender = 0, line_gap = 0;
};
using Step = std::variant<Edit, EndGesture, Road, ApplyVerticalMetrics>;

// What the user asked in this frame, in the order it was drawn.
struct Actions {
    std::vector<Step> steps;
};

// Applies one change to the font (the current master id follows an added or deleted master)
// and to the state (a refused axis tag with its message, the last build); the status message
// of an added master. The messages are worded in the language asked.
std::optional<std::string> apply(bool english, model::Font& font, std::string& current_master, State& state,
                                 const Change& change);

// The window while `State::show_info` is set, in its own toolkit window.
Actions draw(const Context& context, State& state);
// The export window's warning: nothing when the vertical metrics are well; else the report,
// the Apply button and a button that opens the window.
Actions vertical_metrics_summary(const Context& context, State& state);

// ---- The dock's font-wide bodies ----

// What they are handed for one frame. The counts are weighed by the caller once per
// document, revision and master.
struct DockContext {
    const theme::Palette* palette = nullptr;
    const model::Font* font = nullptr;
    std::string_view master_id;  // the current master
    // The glyphs that do not interpolate (only with two masters or more).
    std::size_t interpolation_issues = 0;
    // The category list's counts: every row of the full category table
    // (`ui::side::category_rows(masters, true, 7)`), then the five scripts.
    const std::vector<std::size_t>* category_counts = nullptr;
    // The font view's filter.
    std::uint8_t glyph_filter = 0;
    std::uint8_t glyph_filter_arg = 0;
    bool english = true;  // the language of their texts
};

struct DockActions {
    bool open_info = false;
    std::optional<std::size_t> master;                            // the master row clicked
    std::optional<std::pair<std::uint8_t, std::uint8_t>> filter;  // the category row chosen
};

// The family, its designer, version, masters, axes and glyphs, and the button that opens
// the window.
DockActions font_summary(const DockContext& context);
// The masters, the current one marked, with the note under them.
DockActions masters_list(const DockContext& context);
// Where a row of the masters list puts the name and the location, from their widths and the
// row's: both on one line, the location against the right edge, when they fit side by side;
// otherwise the location on a line of its own under the name. Each text is cut to the width
// it is given (0 for a text that is not there).
struct MasterRowLayout {
    bool stacked = false;
    float height = 0.f;
    float name_width = 0.f;      // the room for the name, from its left edge
    float location_width = 0.f;  // the room for the location
};
MasterRowLayout master_row_layout(float name, float location, float row);
// The categories and the scripts the font has, each with its count.
DockActions category_filter(const DockContext& context);

}  // namespace quillery::ui::info
