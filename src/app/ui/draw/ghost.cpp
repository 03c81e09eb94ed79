// The caption that says where a ghost comes from.
#include <cmath>

#include <fmt/format.h>

#include "app/ui/draw/draw.h"
#include "core/propose/propose.h"

namespace quillery::ui {

std::string proposal_label(bool english, const propose::ProposalSource& source) {
    switch (source.kind) {
        case propose::ProposalSource::Composed:
            return english ? "composed from the font" : "composé depuis la fonte";
        case propose::ProposalSource::Mirror:
            return fmt::format("{} {}", english ? "mirror of" : "miroir de", source.sibling);
        case propose::ProposalSource::Rotated:
            return fmt::format("{} {}", source.sibling, english ? "rotated" : "retourné");
        case propose::ProposalSource::FromReference: {
            const double w = std::isfinite(source.weight) ? std::round(static_cast<double>(source.weight)) : 0.0;
            return fmt::format("{} {:.0f}", english ? "reference, weight" : "référence, graisse", w == 0.0 ? 0.0 : w);
        }
        case propose::ProposalSource::Scan: return english ? "specimen scan" : "scan du spécimen";
    }
    return {};
}

}  // namespace quillery::ui
