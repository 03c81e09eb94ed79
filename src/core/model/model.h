// Every record of the font family: the font (core/model/font.h), which brings its information,
// kerning, glyphs, layers and the design tools' records, and the table values it holds in a box
// (core/model/tables.h). A file that needs only some records includes their headers instead.
#pragma once

#include "core/model/font.h"
#include "core/model/tables.h"
