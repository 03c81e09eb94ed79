// The table of embedded files; the bytes themselves come from the generated assembler file.
#include "core/assets/assets.h"

#include <array>

#define QUILLERY_ASSET(n, name) \
    extern "C" const unsigned char quillery_asset_##n[]; \
    extern "C" const unsigned char quillery_asset_##n##_end[];
#include "asset_table.inc"
#undef QUILLERY_ASSET

namespace quillery::assets {

namespace {

struct Entry {
    std::string_view name;
    const unsigned char* begin;
    const unsigned char* end;
};

#define QUILLERY_ASSET(n, name) Entry{name, quillery_asset_##n, quillery_asset_##n##_end},
const Entry entries[] = {
#include "asset_table.inc"
};
#undef QUILLERY_ASSET

}  // namespace

Bytes find(std::string_view file_name) {
    for (const Entry& e : entries) {
        if (e.name == file_name) return Bytes(e.begin, static_cast<std::size_t>(e.end - e.begin));
    }
    return {};
}

}  // namespace quillery::assets
