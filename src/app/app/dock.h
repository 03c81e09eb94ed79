// The right dock's tabs and heights for each view, and where the Layers tab puts a new
// intermediate layer (dock.cpp).
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "app/app/app.h"
#include "app/ui/dock/dock.h"
#include "core/model/model.h"

namespace quillery::app {

// Every view keeps its own dock tabs in one of the dock's slots (slot 7 is unused).
std::size_t dock_slot(View view);

// The tab labels of a view's two dock regions, in the interface language. `liquid` is the
// Edit view's Liquid tool outside board mode, which has upper tabs of its own.
struct DockTabs {
    std::size_t slot = 0;
    std::vector<std::string> upper;
    std::vector<std::string> lower;
};
DockTabs dock_tabs(View view, bool liquid);
// The dock's heights for a view: its upper region is the taller in Preview and Cross.
ui::dock::Heights dock_heights(View view, float h);

// The position of a new intermediate layer, axis by axis in the font's order (the axis
// default where `position` has none), keyed by axis tag as locations are.
model::Location new_layer_location(const std::vector<model::Axis>& axes, const std::map<std::string, double>& position);
// Whether an intermediate layer of the glyph or a master of the font sits at `location`.
bool layer_position_occupied(const model::Font& font, const model::Glyph& glyph, const model::Location& location);

}  // namespace quillery::app
