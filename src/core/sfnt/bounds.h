// The reader's bounds failure with where reading stopped, shared by the table directory and
// the compiled font; and the tables' own structures checked against their bytes, so that a
// damaged table is named with the place where it stops fitting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/lang/lang.h"

namespace quillery::sfnt {

class FontRef;

// "An offset was out of bounds" followed by the structure that does not fit and the byte
// offset in the file at which it begins: " (table glyf, byte 1204)"; in both languages.
lang::Text out_of_bounds_at(std::string_view structure, std::uint64_t byte);

// A structure of a table that does not fit in the table's bytes: the table, the structure
// inside it in both languages ("subtable 1 format 4" / "sous-table 1 format 4", empty for
// the table's own header) and the byte offset in the file at which it begins.
struct TableBounds {
    std::string table;  // the tag, trailing spaces removed: "CFF", "OS/2"
    std::string french, english;
    std::uint64_t byte = 0;
    bool operator==(const TableBounds&) const = default;
};

// "An offset was out of bounds (table cmap, subtable 1 format 4, byte 1204)", or in French
// "Un décalage sort des limites (table cmap, sous-table 1 format 4, octet 1204)".
std::string table_bounds_text(const TableBounds& failure, bool french);

// Every table the readers decode (cmap, hhea and hmtx, name, OS/2, post, loca and glyf, CFF
// and CFF2, GSUB, GPOS and GDEF, fvar, gvar, avar and STAT, kern, COLR and CPAL) walked
// structure by structure: for each table, the first structure that does not fit, in the
// order of the tables' bytes in the file. Tables the font does not have are passed over.
// Records that share an offset are walked once, and each table's walk stops after a multiple
// of its size in steps: the work grows with the tables' sizes whatever their offsets say.
std::vector<TableBounds> check_tables(const FontRef& font);

}  // namespace quillery::sfnt
