// Corpus fonts the benchmarks of the application share, each read once per process.
#pragma once

#include <cstdlib>
#include <string>

#include "core/glyphs/glyphs.h"
#include "core/model/font.h"

namespace quillery::bench {

// Mulish.glyphs as the .glyphs importer reads it; the program stops when the corpus lacks it.
inline const model::Font& mulish_glyphs() {
    static const model::Font font = [] {
        auto f = glyphs::import(std::string(QUILLERY_CORPUS_DIR) + "/mulish/Mulish.glyphs");
        if (!f) std::abort();
        return std::move(*f);
    }();
    return font;
}

}  // namespace quillery::bench
