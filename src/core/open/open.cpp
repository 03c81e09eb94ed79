#include "core/open/open.h"

#include <fmt/format.h>

#include "core/files/files.h"
#include "core/glyphs/glyphs.h"
#include "core/lang/lang.h"
#include "core/project/project.h"
#include "core/sfntimport/sfntimport.h"
#include "core/ufo/ufo.h"
#include "core/woff/woff.h"

namespace quillery::open {

namespace fs = std::filesystem;

std::string extension_of(std::string_view path) {
    std::string name = fs::path(path).filename().string();
    if (name == "..") return {};
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return {};
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool is_project_extension(std::string_view extension) { return extension == "quillery" || extension == "sorrelwyn"; }

const std::vector<FileKind>& file_kinds() {
    static const std::vector<FileKind> kinds = {
        {"Quillery", {"quillery", "sorrelwyn"}},
        {"Glyphs", {"glyphs", "glyphspackage"}},
        {"UFO / designspace", {"ufo", "designspace"}},
        {"TrueType / OpenType / WOFF", {"ttf", "otf", "ttc", "otc", "woff", "woff2"}},
    };
    return kinds;
}

std::vector<std::string> openable_extensions() {
    std::vector<std::string> out;
    for (const FileKind& kind : file_kinds())
        for (std::string_view ext : kind.extensions) out.emplace_back(ext);
    return out;
}

std::expected<model::Font, std::string> open_font(const fs::path& path) {
    const std::string ext = extension_of(path.string());
    if (is_project_extension(ext)) return project::load(path);
    if (ext == "glyphs" || ext == "glyphspackage") return glyphs::import(path.string());
    if (ext == "ufo") return ufo::import_ufo(path.string());
    if (ext == "designspace") return ufo::import_designspace(path.string());
    if (ext == "ttf" || ext == "otf" || ext == "ttc" || ext == "otc" || ext == "woff" || ext == "woff2") {
        auto file = files::read_bytes(path);
        if (!file) return std::unexpected(lang::io_reason(file.error()));
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file->data()), file->size());
        if (ext == "woff" || ext == "woff2") {
            auto unpacked = ext == "woff" ? woff::unwoff1(bytes) : woff::unwoff2(bytes);
            if (!unpacked) return std::unexpected(woff::text(unpacked.error()));
            return sfntimport::import(*unpacked);
        }
        return sfntimport::import(bytes);
    }
    return std::unexpected(std::string(lang::tr("format non reconnu", "unrecognised format")));
}

std::string notes_summary(const model::ImportNotes& notes, bool english) {
    const char* separator = english ? ":" : "\u00a0:";
    std::string out;
    auto sentence = [&](const std::string& text) { out += (out.empty() ? "" : " ") + text; };
    auto join = [](const std::vector<std::string>& list) {
        std::string s;
        for (const auto& x : list) s += (s.empty() ? "" : ", ") + x;
        return s;
    };
    if (!notes.quadratic_paths.empty())
        sentence(fmt::format("{}{} {}.", english ? "Quadratic paths not imported" : "Chemins quadratiques non importés",
                             separator, join(notes.quadratic_paths)));
    if (!notes.lost_code_points.empty())
        sentence(fmt::format("{}{} {}.", english ? "Unreadable code points left out" : "Points de code illisibles écartés",
                             separator, join(notes.lost_code_points)));
    for (const auto& d : notes.dropped_conditions) {
        sentence(english ? fmt::format("Rule “{}”: only its condition on {} was kept, {} other condition(s) dropped.",
                                       d.rule, d.axis, d.count)
                         : fmt::format("Règle «\u00a0{}\u00a0»\u00a0: seule sa condition sur {} est gardée, {} autre(s) "
                                       "condition(s) abandonnée(s).",
                                       d.rule, d.axis, d.count));
    }
    return out;
}

}  // namespace quillery::open
