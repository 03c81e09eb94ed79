// The small texts of the command-line modes: file-system errors, numbered lines and the
// English wording of the load errors that the core writes in French.
#include <array>
#include <utility>

#include <fmt/format.h>

#include "app/selftest/selftest.h"
#include "core/lang/lang.h"

namespace quillery::selftest {

std::string error_text(const std::error_code& error) { return error.message(); }

std::string file_error(const std::filesystem::path& path, const std::error_code& error) {
    return fmt::format("{} : {}", path.string(), lang::io_reason(error));
}

std::string open_error(const std::string& path, const files::ReadError& error) {
    const std::string message = error.message_in(lang::english());
    if (error.file || message.find(path) != std::string::npos) return message;
    return fmt::format("{} : {}", path, message);
}

std::string line_error(std::size_t index, std::string_view message) {
    return fmt::format("ligne {} : {}", index + 1, message);
}

std::string french_error(std::string_view message) {
    if (!lang::english()) return std::string(message);
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 15> exact{{
        {"fichier vide", "empty file"},
        {"format non reconnu", "unrecognised format"},
        {"fichier en lecture seule", "read-only file"},
        {"le fichier n’est pas du texte : ce n’est pas un .quillery", "the file is not text: not a .quillery file"},
        {"fonte sans table head (fonte bitmap ?) : non prise en charge",
         "font without a head table (bitmap font?): not supported"},
        {"fonte sans table maxp : non prise en charge", "font without a maxp table: not supported"},
        {"pas un fichier WOFF", "not a WOFF file"},
        {"pas un fichier WOFF2", "not a WOFF2 file"},
        {"répertoire WOFF tronqué", "truncated WOFF directory"},
        {"répertoire WOFF2 tronqué", "truncated WOFF2 directory"},
        {"table WOFF hors du fichier", "WOFF table outside the file"},
        {"UIntBase128 tronqué", "truncated UIntBase128"},
        {"UIntBase128 trop long", "UIntBase128 too long"},
        {"données WOFF2 hors du fichier", "WOFF2 data outside the file"},
        {"flux WOFF2 plus court que le répertoire", "WOFF2 stream shorter than its directory"},
    }};
    for (const auto& [french, english_text] : exact)
        if (message == french) return std::string(english_text);

    constexpr std::string_view truncated = "fichier tronqué ou invalide ";
    if (message.starts_with(truncated))
        return fmt::format("truncated or invalid file {}", message.substr(truncated.size()));

    constexpr std::string_view table = "table ";
    constexpr std::string_view transform = " en transformation ";
    if (message.starts_with(table)) {
        if (const auto at = message.find(transform); at != std::string_view::npos) {
            const std::string_view name = message.substr(table.size(), at - table.size());
            std::string_view rest = message.substr(at + transform.size());
            while (rest.ends_with(" inconnue")) rest.remove_suffix(std::string_view(" inconnue").size());
            return fmt::format("table {} uses unknown WOFF2 transform {}", name, rest);
        }
    }
    if (message.starts_with("collection WOFF2")) return "WOFF2 collection (several fonts): not read";
    return std::string(message);
}

}  // namespace quillery::selftest
