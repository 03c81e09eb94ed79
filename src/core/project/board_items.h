// The project file's form of a list of board items, shared with the clipboards; apart from
// core/project/project.h so that the files that read or write a font need not include the
// boards' records.
#pragma once

#include <string>
#include <vector>

#include "core/json/json.h"
#include "core/model/board.h"

namespace quillery::project {

void write_board_items(std::string& out, const std::vector<board::BoardItem>& items);
bool read_board_items(json::Reader& r, std::vector<board::BoardItem>& items);

}  // namespace quillery::project
