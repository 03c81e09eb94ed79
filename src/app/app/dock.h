// The right dock's tabs and heights for each view and the intermediate layers of its Layers
// tab (dock.cpp); the command console's line (console.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/app/app.h"
#include "app/ui/dock/dock.h"
#include "core/model/maps.h"

namespace quillery::app {

// Every view keeps its own dock tabs in one of the dock's slots (slot 7 is unused).
std::size_t dock_slot(View view);

// The tab labels of a view's two dock regions, in the language asked. `liquid` is the
// Edit view's Liquid tool outside board mode, which has upper tabs of its own.
struct DockTabs {
    std::size_t slot = 0;
    std::vector<std::string> upper;
    std::vector<std::string> lower;
};
DockTabs dock_tabs(bool english, View view, bool liquid);
// The dock's heights for a view: its upper region is the taller in Preview and Cross.
ui::dock::Heights dock_heights(View view, float h);

// Where a new intermediate layer goes and whether a layer or a master sits there already.
using ui::dock::layer_position_occupied;
using ui::dock::new_layer_location;
// The intermediate layers of a glyph: a new one at `location` (interpolated, else a copy
// of the current master's layer), edited at once; or one removed. One undo step each.
bool add_intermediate_layer(Session& session, std::size_t glyph_index, const model::Location& location);
bool delete_intermediate_layer(Session& session, std::size_t glyph_index, const std::string& key);
// Runs one console line on the active font (console.cpp): one undo step when it changes the
// font, none when it fails or changes nothing (font and both histories stay as they were).
void run_console(App& app, std::string_view text);

}  // namespace quillery::app
