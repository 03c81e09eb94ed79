// English forms of the unpacking errors that the open-error dialog translates.
#include <array>
#include <string_view>
#include <utility>

#include "core/woff/woff.h"

namespace quillery::woff {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 18> fixed_texts = {{
    {"pas un fichier WOFF", "not a WOFF file"},
    {"répertoire WOFF tronqué", "truncated WOFF directory"},
    {"table WOFF hors du fichier", "WOFF table outside the file"},
    {"table WOFF plus longue que son origLength", "WOFF table longer than its origLength"},
    {"flux zlib incomplet", "incomplete zlib stream"},
    {"fonte WOFF trop grande", "WOFF font too large"},
    {"pas un fichier WOFF2", "not a WOFF2 file"},
    {"collection WOFF2 (plusieurs fontes) : non lue", "WOFF2 collection (several fonts): not read"},
    {"répertoire WOFF2 tronqué", "truncated WOFF2 directory"},
    {"UIntBase128 tronqué", "truncated UIntBase128"},
    {"UIntBase128 trop long", "UIntBase128 too long"},
    {"UIntBase128 invalide", "invalid UIntBase128"},
    {"données WOFF2 hors du fichier", "WOFF2 data outside the file"},
    {"flux WOFF2 plus court que le répertoire", "WOFF2 stream shorter than its directory"},
    {"flux WOFF2 plus long que totalSfntSize", "WOFF2 stream longer than totalSfntSize"},
    {"fonte WOFF2 trop grande", "WOFF2 font too large"},
    {"glyf et loca WOFF2 de transformations différentes", "WOFF2 glyf and loca transformed differently"},
    {"table glyf WOFF2 trop grande", "WOFF2 glyf table too large"},
}};

}  // namespace

std::string english_form(const std::string& error) {
    for (const auto& [fr, en] : fixed_texts)
        if (error == fr) return std::string(en);
    // "table {} en transformation {} inconnue": the tag may itself contain spaces ("cvt ").
    constexpr std::string_view prefix = "table ", middle = " en transformation ", suffix = " inconnue";
    const std::string_view e = error;
    if (e.starts_with(prefix) && e.ends_with(suffix)) {
        const auto at = e.rfind(middle);
        if (at != std::string_view::npos && at >= prefix.size()) {
            const auto tag = e.substr(prefix.size(), at - prefix.size());
            const auto version = e.substr(at + middle.size(), e.size() - suffix.size() - at - middle.size());
            return "table " + std::string(tag) + " uses unknown WOFF2 transform " + std::string(version);
        }
    }
    return error;
}

}  // namespace quillery::woff
