/*
 * Resolves which nodes an operation acts on, checking stored index pairs against the strokes
 * passed in.
 */
#include "app/ui/liquid/liquid.h"
#include "core/model/font.h"
#include "core/model/layer.h"

namespace quillery::ui::liquid {

std::vector<NodeRef> effective_selection(const State& state, const std::vector<model::LiquidStroke>& strokes) {
    auto valid = [&](const NodeRef& r) { return r.first < strokes.size() && r.second < strokes[r.first].nodes.size(); };
    std::vector<NodeRef> out;
    if (!state.selection.empty()) {
        // A selection holding only stale pairs gives an empty result; the active node does not
        // step in.
        for (const auto& r : state.selection)
            if (valid(r)) out.push_back(r);
    } else if (state.active && valid(*state.active)) {
        out.push_back(*state.active);
    }
    return out;
}

}  // namespace quillery::ui::liquid
