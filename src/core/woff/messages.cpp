// The sentences of the packing and unpacking errors, in French and English.
#include <fmt/format.h>

#include "core/lang/lang.h"
#include "core/woff/woff.h"

namespace quillery::woff {

namespace {

// Turns an Error into one sentence for display. A lookup maps the fault to a French and an English
// fmt template, then the formatter picks one by language and fills it with the error's detail as
// argument 0 and its number as argument 1. Both templates of a fault must therefore use
// placeholders that fit these two arguments in that order.
struct Sentence {
    const char* fr;
    const char* en;
};

// The switch has no default, so a compiler that warns about unhandled enumerators can point at a
// fault added without its sentence.
Sentence sentence_of(Fault fault) {
    switch (fault) {
    case Fault::not_woff: return {"pas un fichier WOFF", "not a WOFF file"};
    case Fault::woff_directory_truncated: return {"répertoire WOFF tronqué", "truncated WOFF directory"};
    case Fault::woff_table_outside: return {"table WOFF hors du fichier", "WOFF table outside the file"};
    case Fault::woff_table_too_long:
        return {"table WOFF plus longue que son origLength", "WOFF table longer than its origLength"};
    case Fault::zlib_incomplete: return {"flux zlib incomplet", "incomplete zlib stream"};
    case Fault::woff_too_large: return {"fonte WOFF trop grande", "WOFF font too large"};
    case Fault::not_woff2: return {"pas un fichier WOFF2", "not a WOFF2 file"};
    case Fault::woff2_collection:
        return {"collection WOFF2 (plusieurs fontes) : non lue", "WOFF2 collection (several fonts): not read"};
    case Fault::woff2_directory_truncated: return {"répertoire WOFF2 tronqué", "truncated WOFF2 directory"};
    case Fault::woff2_stream_truncated: return {"flux WOFF2 tronqué", "truncated WOFF2 stream"};
    case Fault::woff2_data_outside: return {"données WOFF2 hors du fichier", "WOFF2 data outside the file"};
    case Fault::woff2_stream_short:
        return {"flux WOFF2 plus court que le répertoire", "WOFF2 stream shorter than its directory"};
    case Fault::woff2_stream_long:
        return {"flux WOFF2 plus long que totalSfntSize", "WOFF2 stream longer than totalSfntSize"};
    case Fault::woff2_too_large: return {"fonte WOFF2 trop grande", "WOFF2 font too large"};
    case Fault::base128_truncated: return {"UIntBase128 tronqué", "truncated UIntBase128"};
    case Fault::base128_too_long: return {"UIntBase128 trop long", "UIntBase128 too long"};
    case Fault::base128_invalid: return {"UIntBase128 invalide", "invalid UIntBase128"};
    case Fault::unknown_transform:
        // Automatic numbering: the first {} takes the detail, the second the number. Detail "glyf"
        // with number 1 reads "table glyf uses unknown WOFF2 transform 1".
        return {"table {} en transformation {} inconnue", "table {} uses unknown WOFF2 transform {}"};
    case Fault::glyf_loca_mismatch:
        return {"glyf et loca WOFF2 de transformations différentes", "WOFF2 glyf and loca transformed differently"};
    case Fault::glyf_truncated: return {"table glyf WOFF2 tronquée", "truncated WOFF2 glyf table"};
    case Fault::glyf_invalid: return {"table glyf WOFF2 invalide", "invalid WOFF2 glyf table"};
    case Fault::glyf_too_large: return {"table glyf WOFF2 trop grande", "WOFF2 glyf table too large"};
    case Fault::boxes_truncated: return {"boîtes WOFF2 tronquées", "truncated WOFF2 bounding boxes"};
    case Fault::hhea_missing: return {"hhea absente", "hhea missing"};
    case Fault::maxp_missing: return {"maxp absente", "maxp missing"};
    case Fault::hhea_maxp_truncated: return {"hhea ou maxp tronquée", "hhea or maxp truncated"};
    case Fault::brotli_encoder: return {"échec de la compression Brotli", "Brotli compression failed"};
    case Fault::brotli_decoder: return {"échec du décodeur Brotli", "Brotli decoder failed"};
    case Fault::brotli_corrupt:
        // The number comes before the detail here, so the placeholders carry explicit indices. fmt
        // refuses a template that mixes {} with {0}, so both need one.
        return {"données WOFF2 corrompues : leur flux Brotli, à l'octet {1} du fichier, ne se décode pas (code {0})",
                "corrupt WOFF2 data: its Brotli stream, at byte {1} of the file, does not decode (code {0})"};
    // The detail is already a message from a library or the sfnt reader, so it passes through
    // unchanged in either language.
    case Fault::library:
    case Fault::sfnt: return {"{}", "{}"};
    }
    // Reached only by a value outside the enumerators; the detail is still shown.
    return {"{}", "{}"};
}

}  // namespace

std::string text(const Error& error, bool english) {
    const Sentence s = sentence_of(error.fault);
    // The template is chosen at run time, hence fmt::runtime: a bad placeholder is no compile
    // error but throws when formatted. fmt ignores surplus arguments, so this one call serves
    // templates with none, one or two placeholders. Braces inside the detail are printed as they
    // are.
    return fmt::format(fmt::runtime(lang::tr(english, s.fr, s.en)), error.detail, error.number);
}

}  // namespace quillery::woff
