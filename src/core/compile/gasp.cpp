// The grid-fitting and scan-conversion table: the ranges of sizes the source states, each with
// its behaviour bits, by size. Version 1 when a range asks for the symmetric bits (2 and 3),
// which version 0 does not define.
#include "core/compile/builder.h"

namespace quillery::compile::detail {

Bytes Build::gasp_table() const {
    const auto& ranges = *info.tables.gasp;
    bool symmetric = false;
    for (const auto& [ppem, bits] : ranges) symmetric = symmetric || (bits & ~3u) != 0;
    Writer gasp;
    gasp.u16(symmetric ? 1 : 0);
    gasp.u16(static_cast<unsigned>(ranges.size()));
    for (const auto& [ppem, bits] : ranges) gasp.u16(ppem), gasp.u16(bits);
    return std::move(gasp.o);
}

}  // namespace quillery::compile::detail
