// Script functions that take the font out of the run: the project file, the compiled
// TrueType bytes, and TrueType and OpenType files. None changes the working font.
#include <filesystem>

#include "core/align/align.h"
#include "core/compile/compile.h"
#include "core/files/files.h"
#include "core/lang/lang.h"
#include "core/lua/internal.h"
#include "core/project/project.h"

namespace quillery::lua::detail {

namespace {

using lang::tr;
namespace fs = std::filesystem;

#ifdef QUILLERY_SCRIPT_NO_IO_WRITES
// The fuzzing build runs random scripts: they never write a file.
constexpr bool writes_refused = true;
#else
constexpr bool writes_refused = false;
#endif

// The bytes go through a temporary sibling renamed over the target: a write cut short leaves
// the old file whole, never a truncated font.
void write_font(const std::string& path, const compile::Bytes& bytes, bool english) {
    const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::error_code error;
    if (writes_refused) error = std::make_error_code(std::errc::permission_denied);
    else if (auto written = files::write_atomic(fs::path(path), data); !written) error = written.error();
    if (error) throw io_error("impossible d'écrire", "cannot write", path, error, english);
}

// What the build passed over and built on without (the feature code's warnings, a colour layer
// whose palette entry is gone written in the text colour) goes to the run's output, one line
// each, placed as the export log places it.
compile::Bytes compiled(lua_State* L, const model::Font& font) {
    std::vector<compile::Error> warnings;
    auto bytes = compile::compile(font, {.warnings = &warnings});
    if (!bytes) throw failure(bytes.error().message_in(en(L)));
    for (const compile::Error& warning : warnings) append_output(L, warning.message_in(en(L)) + "\n");
    return std::move(*bytes);
}

}  // namespace

int save_body(lua_State* L) {
    const std::string path = arg_text(L, 1);
    const model::Font& font = run_of(L).working_font;
    model::Font copy = font;
    if (align::has_aligned(copy)) align::resolve_all(copy);
    const fs::path target(path);
    const auto last = target.filename();
    if (target.has_filename() || last == "." || last == "..") {
        const fs::path folder = target.parent_path();
        std::error_code ignored;
        if (!folder.empty() && !fs::is_directory(folder, ignored))
            throw io_error("impossible d'enregistrer", "cannot save", path,
                           std::make_error_code(std::errc::no_such_file_or_directory), en(L));
    }
    if (writes_refused)
        throw io_error("impossible d'enregistrer", "cannot save", path,
                       std::make_error_code(std::errc::permission_denied), en(L));
    // In a folder that takes no new file the target is rewritten in place: the run's output
    // says first where its previous version is kept meanwhile.
    const auto announce = [&](const fs::path& kept) {
        const std::string note =
            vfmt(en(L) ? "{}: the folder takes no new file; the previous version is kept in {} while the file is "
                        "rewritten in place"
                      : "{} : le dossier n’accepte pas de nouveau fichier ; la version précédente est gardée dans {} "
                        "pendant la réécriture sur place",
                 path, kept.string());
        if (const auto& notice = run_of(L).notice) notice(note);
        else append_output(L, note + "\n");
    };
    const auto saved = project::save(copy, target, run_of(L).keep_folder, announce);
    if (!saved)
        throw failure(vfmt(en(L) ? "cannot save \"{}\": {}" : "impossible d'enregistrer « {} » : {}", path,
                           saved.error().text(en(L))));
    return 0;
}

int compile_body(lua_State* L) {
    const compile::Bytes bytes = compiled(L, run_of(L).working_font);
    lua_pushlstring(L, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return 1;
}

int export_ttf_body(lua_State* L) {
    const std::string path = arg_text(L, 1);
    const compile::Bytes bytes = compiled(L, run_of(L).working_font);
    write_font(path, bytes, en(L));
    lua_pushinteger(L, static_cast<lua_Integer>(bytes.size()));
    return 1;
}

int export_otf_body(lua_State* L) {
    const std::string path = arg_text(L, 1);
    const model::Font& font = run_of(L).working_font;
    if (font.masters.empty())
        throw failure(tr(en(L), "export_otf : la fonte n'a pas de master", "export_otf: the font has no master"));
    std::vector<compile::Error> warnings;
    auto bytes = compile::otf_from_compiled(compile::single_master(font, font.masters.front().id), &warnings);
    if (!bytes) throw failure(bytes.error().message_in(en(L)));
    for (const compile::Error& warning : warnings) append_output(L, warning.message_in(en(L)) + "\n");
    write_font(path, *bytes, en(L));
    lua_pushinteger(L, static_cast<lua_Integer>(bytes->size()));
    return 1;
}

}  // namespace quillery::lua::detail
