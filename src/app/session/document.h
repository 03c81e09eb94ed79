// An open document and its history: the central `View`, the undo steps and the state every
// document keeps of its own (history.cpp, state.cpp).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/ui/editview/editview.h"
#include "app/ui/fontview/fontview.h"
#include "app/ui/liquid/liquid.h"
#include "app/ui/preview/preview.h"
#include "app/ui/side/side.h"
#include "core/align/align.h"
#include "core/edit/edit.h"
#include "core/model/font.h"

namespace quillery::app {

enum class View : std::uint8_t { Font, Edit, Preview, Cross, Collisions, Lab, Poster, Board };
inline constexpr int view_count = 8;

// The variant name written in diagnostics ("Font", "Edit", ..., "Board").
std::string_view view_name(View view);
// The view's tab label in the language asked ("Croisement" / "Crossing" for Cross).
std::string_view view_label(bool english, View view);
// A `--view=` name: "font", "edit", "preview", "cross", "collisions", "lab", "poster",
// "planche" or "board", compared exactly.
std::optional<View> view_from_option(std::string_view name);

struct FontSnapshot {
    std::unique_ptr<model::Font> font;
};
struct LayerSnapshot {
    std::unique_ptr<model::Layer> layer;  // never empty
    std::string glyph;
    std::string layer_id;
};
using Snapshot = std::variant<FontSnapshot, LayerSnapshot>;

class FontEdit;  // app/session/font_edit.h

struct UndoEntry {
    Snapshot snapshot;
    std::string label;
    std::chrono::steady_clock::time_point time;
};

inline constexpr std::size_t undo_limit = 200;

// An open document. The application holds each once, in its list; the active one is
// reached through `App::doc`.
struct Document {
    model::Font font;
    ui::editview::EditView edit_view;
    ui::fontview::State fontview_state;
    ui::liquid::LiquidViewState liquid_view;
    ui::side::InspectorState inspector;
    // The Preview view: the compiled font, its build and the preview's settings.
    ui::preview::PreviewState preview;
    std::string master_id;
    std::vector<UndoEntry> undo;
    std::vector<UndoEntry> redo;
    std::optional<std::string> path;
    // The file the font was read from when it is not a project file (a .glyphs source, a UFO,
    // a binary): Save As… starts beside it.
    std::optional<std::string> source;
    std::optional<std::string> layer_override;
    // The document id: names its backup copy, tells the document apart from every other
    // open one, and changes when another font is installed in it.
    std::uint64_t backup_id = 0;
    bool modified = false;
    View view = View::Font;
    // Component alignment as the last touch left it: the revision at which it settled over
    // the whole font (0: not known to be), and who uses whom.
    std::uint64_t align_settled = 0;
    align::Users align_users;
    // Metric keys and the generated feature code as the last touch left them: the revision
    // at which no key drifted over the whole font (0: not known to be), the glyphs component
    // alignment rewrote after that (their keys may drift again), who names whom in keys, and
    // the revision at which the feature code was last rebuilt from the font as it is.
    std::uint64_t keys_settled = 0;
    std::vector<std::size_t> keys_unsettled;
    edit::KeyUsers key_users;
    std::uint64_t features_settled = 0;
};

}  // namespace quillery::app
