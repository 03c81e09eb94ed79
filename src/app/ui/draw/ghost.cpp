// The caption that says where a ghost comes from.
#include <cmath>

#include <fmt/format.h>

#include "app/ui/draw/draw.h"
#include "core/lang/lang.h"
#include "core/propose/propose.h"

namespace quillery::ui {

std::string proposal_label(bool english, const propose::ProposalSource& source) {
    switch (source.kind) {
        case propose::ProposalSource::Composed: return lang::tr(english, "composé depuis la fonte", "composed from the font");
        case propose::ProposalSource::Mirror:
            return fmt::format("{} {}", lang::tr(english, "miroir de", "mirror of"), source.sibling);
        case propose::ProposalSource::Rotated:
            return fmt::format("{} {}", source.sibling, lang::tr(english, "retourné", "rotated"));
        case propose::ProposalSource::FromReference: {
            const double w = std::isfinite(source.weight) ? std::round(static_cast<double>(source.weight)) : 0.0;
            return fmt::format("{} {:.0f}", lang::tr(english, "référence, graisse", "reference, weight"), w == 0.0 ? 0.0 : w);
        }
        case propose::ProposalSource::Scan: return lang::tr(english, "scan du spécimen", "specimen scan");
    }
    return {};
}

}  // namespace quillery::ui
