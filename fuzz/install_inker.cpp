// Linked into every fuzz target: inked layers draw through the brush, as in the program.
#include "core/brush/brush.h"

namespace {
const bool installed = (quillery::brush::install_inker(), true);
}  // namespace
