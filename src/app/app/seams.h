// The seam commands of the application: what the selection asks to sew, sewing it on the
// edited layer and on every other master whose contours match in one undo step, and unsewing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <variant>

#include "app/session/session.h"
#include "core/seam/seam.h"

namespace quillery::app {

// One requested seam operation, indices into the edited layer's contours and nodes.
struct SewRequest {
    struct Bridge {
        std::size_t contour_a = 0, node_a = 0, contour_b = 0, node_b = 0;
    };
    struct Tangent {
        std::size_t target = 0, contour = 0, node = 0;
    };
    struct EdgeToEdge {
        std::size_t contour_a = 0, contour_b = 0;
    };
    struct Spiro {
        std::size_t contour = 0;
    };
    std::variant<Bridge, Tangent, EdgeToEdge, Spiro> kind;
};

// The parameters the next seam receives, read from the settings: percents brought to 0..1,
// continuity 0 Angle, 1 Tangent, any other value Curvature.
seam::Params next_seam_params(const settings::Settings& settings);

// One seam operation applied to one layer: the node to select afterwards (none for an
// edge-to-edge weld or a spiro), or the refusal. `parts` is imposed on a bridge.
std::expected<std::optional<edit::NodeRef>, seam::SewError> sew_step(const SewRequest& request, std::uint32_t id,
                                                                     const seam::Params& params, double radius,
                                                                     std::uint8_t parts, model::Layer& layer);
// The kind of seam the two selected on-curve nodes ask for, sewn; otherwise a hint.
void sew_selection(Session& session);
// Sews on the edited layer and on every other master whose contours match, in one step;
// false, with the reason on the status line and no step, when refused.
bool apply_sew_request(Session& session, const SewRequest& request);
// Removes the seam of the first selected sewn node from every layer of the glyph.
void unsew(Session& session);

}  // namespace quillery::app
