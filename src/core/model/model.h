// Every record of the font family: the font (core/model/font.h), which brings its information,
// kerning and most of the design tools' records, its glyphs, layers, scans, posters and boards,
// and the table values it holds in a box (core/model/tables.h). A file that needs only some
// records includes their headers instead.
#pragma once

#include "core/model/board.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/model/poster.h"
#include "core/model/scan.h"
#include "core/model/tables.h"
