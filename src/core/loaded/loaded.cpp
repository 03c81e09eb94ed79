#include "core/loaded/loaded.h"

#include <iterator>

#include "core/align/align.h"

namespace quillery::loaded {

void finish(model::Font& font) {
    if (font.masters.empty()) font.masters.push_back(model::Master{});
    font.load_notes.repaired += font.sanitize();
    font.reindex();
    auto broken = font.break_component_cycles();
    font.load_notes.broken_cycles.insert(font.load_notes.broken_cycles.end(), std::make_move_iterator(broken.begin()),
                                         std::make_move_iterator(broken.end()));
    align::resolve_all(font);
}

}  // namespace quillery::loaded
