/*
 * Applies a file of text commands to one opened font, and provides the printing, timing and
 * language helpers that the command-line modes share. `run_batch` opens the font, settles the
 * output folder, then walks the commands in order. `save` and `export` lines go to two local
 * writers that take the font as const; other lines go to `batch::run` with the font and a state
 * kept from line to line. An export therefore writes the font as the lines before it left it.
 * Errors come back as text, and the first one ends the run.
 */
#include "app/lang/lang.h"
#include "app/selftest/selftest.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/settings/settings.h"
#include "app/ui/export/export.h"
#include "core/batch/batch.h"
#include "core/compile/compile.h"
#include "core/files/files.h"
#include "core/lang/lang.h"
#include "core/open/open.h"
#include "core/project/project.h"
#include "core/ufo/ufo.h"
#include "core/woff/woff.h"

namespace quillery::selftest {

namespace fs = std::filesystem;

namespace {

// Loads the settings at each call, which is why a batch run asks once and carries the answer
// along.
bool settings_english() { return settings::Settings::load().lang == settings::Lang::En; }

// The lines of a text without their line feeds and one carriage return before each.
std::vector<std::string_view> text_lines(std::string_view text) {
    // The lines are views into `text`, which must outlive them. "a\r\nb\n" gives "a" and "b": a
    // final line feed adds no empty line, while blank lines in between are kept so that line
    // numbers stay right.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        // Needed before the removal below: npos + 1 wraps to 0, nothing would be removed and the
        // loop would not end.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The two languages of a batch run: its own lines speak the saved settings' (read once, when
// the run starts); what the readers and the compiler say is worded in `readers`.
struct RunLanguages {
    // In both fields true means English and false French.
    bool lines;
    bool readers;
};

// A failed write of line n: the file and the reason, in the run's own language.
std::string write_error(const RunLanguages& language, std::size_t n, const fs::path& path, const std::error_code& error) {
    return line_error(n - 1, file_error(language.lines, path, error));
}

// A project written whole or not at all: a failed write leaves the previous file in place,
// and a text that would not reopen is not written.
std::expected<void, std::string> save_line(const RunLanguages& language, const model::Font& font, const fs::path& folder,
                                           const batch::Words& words, std::size_t n) {
    // The first word is the command itself, the second an optional file name. An absolute name
    // replaces the folder, as the path operator `/` does.
    const fs::path path = folder / (words.size() > 1 ? words[1] : std::string("sortie.quillery"));
    auto text = project::to_json(font);
    if (!text) return std::unexpected(text.error());
    if (auto reopens = project::check_reopens(*text); !reopens) return std::unexpected(line_error(n - 1, reopens.error().message_in(language.readers)));
    if (auto written = files::write_atomic(path, *text); !written) return std::unexpected(write_error(language, n, path, written.error()));
    print_line(fmt::format("enregistré {}", path.string()));
    return {};
}

// After an export line, the glyphs it wrote without merging their overlaps (their union failed),
// in the run's language; empty when there are none.
std::string unmerged_note(bool english, const std::vector<std::string>& unmerged) {
    // An empty text lets callers append the note without a test; otherwise it starts with its own
    // line feed and indent, to hang under the export line.
    if (unmerged.empty()) return {};
    const std::string names = fmt::format("{}", fmt::join(unmerged, " "));
    return lang::tr(english, fmt::format("\n     ! {} glyphe(s) exporté(s) sans fusion des chevauchements (l'union a échoué) : {}",
                                unmerged.size(), names),
                    fmt::format("\n     ! {} glyph(s) exported without merging overlaps (the union failed): {}", unmerged.size(),
                                names));
}

// Settles the format, the master and the file name before compiling, and prints only once the file
// is written, so a line on the output stands for a finished export.
std::expected<void, std::string> export_line(const RunLanguages& language, const model::Font& font, const batch::BatchState& state,
                                             const fs::path& folder, const batch::Words& words, std::size_t n,
                                             std::string_view line, const std::string& source) {
    const std::string format = words.size() > 1 ? words[1] : "ttf";
    const std::string stem = ui::export_::file_stem(font.info.family);
    const bool english = language.readers;
    const bool run_english = language.lines;
    // Handled ahead of the master checks: this form writes a folder for the whole font and uses no
    // chosen master.
    if (format == "sources") {
        const fs::path sources = folder / fmt::format("{}-sources", stem);
        std::vector<std::string> unmerged;
        if (auto r = ufo::export_sources(font, sources.string(), false, &unmerged); !r) return std::unexpected(r.error().text(english));
        print_line(fmt::format("{:>3}  export sources → {}{}", n, sources.string(), unmerged_note(run_english, unmerged)));
        return {};
    }
    // Unknown words must stop here, because the last branch of the build below takes whatever is
    // neither "otf" nor "variable" as a TrueType build.
    const bool known = format == "ttf" || format == "otf" || format == "woff" || format == "woff2" || format == "variable";
    if (!known) return std::unexpected(line_error(n - 1, "export ttf|otf|woff|woff2|variable|sources"));

    // Protects `front()` below, which is undefined on an empty list. A master chosen in the state
    // passes, since `front()` is then not called.
    if (font.masters.empty() && !state.master) {
        return std::unexpected(line_error(n - 1, lang::tr(run_english, "export : la fonte n’a aucun master",
                                                          "export: the font has no master")));
    }
    const std::string master_id = state.master ? *state.master : font.masters.front().id;
    const auto* master = font.master(master_id);
    // An id the font does not know gives a null master and an empty style; the id itself still
    // goes to the compiler.
    const std::string style = master ? ui::export_::file_stem(master->name) : std::string();
    // With the stem "Demo" and a master stem "Bold", "woff2" gives "Demo-Bold.woff2" and
    // "variable" gives "Demo-Variable.ttf".
    std::string name = format == "variable" ? fmt::format("{}-Variable.ttf", stem)
                                            : fmt::format("{}-{}.{}", stem, style, format);
    // A third word replaces the whole name, extension included; the format still comes from the
    // second word.
    if (words.size() > 2) name = words[2];
    const fs::path path = folder / name;

    compile::Result bytes;
    std::vector<compile::NameChange> renamed;
    std::vector<compile::Error> warnings;
    if (format == "otf") {
        // This build takes no list of renamed glyphs, so an "otf" line never carries the note
        // about names.
        bytes = compile::compile_master_otf(font, master_id, &warnings);
    } else if (format == "variable") {
        bytes = compile::compile(font, {.renamed = &renamed, .warnings = &warnings});
    } else {
        bytes = compile::compile_master(font, master_id, {.renamed = &renamed, .warnings = &warnings});
        // Web fonts are the TrueType build packed afterwards. A failed build skips the packing and
        // is reported by the common check below.
        if (bytes && (format == "woff" || format == "woff2")) {
            auto packed = format == "woff" ? woff::woff1(*bytes) : woff::woff2(*bytes);
            if (!packed) return std::unexpected(woff::text(packed.error(), english));
            // From here on the packed bytes are the result, so the size announced is that of the
            // file on disk.
            bytes = std::move(*packed);
        }
    }
    if (!bytes) {
        // The record at fault is in the file the font was opened from.
        if (bytes.error().file.empty()) bytes.error().file = source;
        return std::unexpected(bytes.error().message_in(english));
    }
    const std::string_view data(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (auto written = files::write_atomic(path, data); !written) return std::unexpected(write_error(language, n, path, written.error()));
    // What the feature compiler passed over is its own word, in the language of its errors; the
    // glyphs the build could not merge are said together after it, in the run's.
    std::string warned;
    std::vector<std::string> unmerged;
    for (const compile::Error& warning : warnings) {
        // Failed unions are gathered by glyph name into one note; each other warning keeps a line
        // of its own.
        if (warning.kind == compile::Error::Kind::overlaps_not_merged) unmerged.push_back(warning.glyph);
        else warned += "\n     ! " + warning.message_in(english);
    }
    std::string message = lang::tr(run_english, fmt::format("écrit {} ({} o)", path.string(), bytes->size()),
                                   fmt::format("written {} ({} bytes)", path.string(), bytes->size()));
    // Glyphs the binary names otherwise than their production names say.
    if (std::string note = compile::name_changes_note(run_english, renamed); !note.empty()) message += "\n     ! " + note;
    message += warned + unmerged_note(run_english, unmerged);
    print_line(fmt::format("{:>3}  {}  →  {}", n, line, message));
    return {};
}

}  // namespace

void print_line(std::string_view text) {
    // Written by length, so the text needs no terminating null.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

long long elapsed_ms(std::chrono::steady_clock::time_point start) {
    const auto now = std::chrono::steady_clock::now();
    // The cast drops the fraction: 1.9 ms counts as 1.
    return now < start ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
}

std::string language_code() { return settings_english() ? "en" : "fr"; }

std::expected<void, std::string> run_batch(bool english, const std::string& font_path, const std::string& commands_path,
                                           const std::optional<std::string>& output_folder) {
    auto font = open::open_font(font_path);
    if (!font) return std::unexpected(open_error(english, font_path, font.error()));
    // A bare file name has an empty parent path, which leaves the output in the current directory.
    const fs::path folder = output_folder ? fs::path(*output_folder) : fs::path(font_path).parent_path();
    const RunLanguages language{.lines = settings_english(), .readers = english};
    std::error_code ec;
    // An empty folder is skipped because there is nothing to create and `create_directories` would
    // report an error for it.
    if (!folder.empty()) {
        fs::create_directories(folder, ec);
        if (ec) return std::unexpected(file_error(language.lines, folder, ec));
    }
    const auto text = files::read_text(commands_path);
    // Only text that is not UTF-8 is looked at again, as raw bytes, to find the place. If that
    // second reading fails or finds no bad byte, the general message below is used.
    if (!text && text.error() == lang::make_error_code(lang::IoError::invalid_data)) {
        // Where the text stops being UTF-8, as an editor counts lines and characters.
        if (const auto bytes = files::read_bytes(commands_path)) {
            const std::string_view all = files::without_bom(*bytes);
            if (const auto at = files::invalid_utf8_at(all)) {
                const files::TextPlace place = files::place_of(all, *at);
                // Through unsigned char first: where char is signed, byte 0xE9 would otherwise
                // widen to 0xffffffe9.
                const unsigned byte = static_cast<unsigned char>(all[*at]);
                return std::unexpected(lang::tr(
                    english,
                    fmt::format("{} : ligne {}, colonne {} : l’octet 0x{:02x} n’est pas du texte UTF-8", commands_path,
                                place.line, place.column, byte),
                    fmt::format("{}: line {}, column {}: byte 0x{:02x} is not UTF-8 text", commands_path, place.line,
                                place.column, byte)));
            }
        }
    }
    if (!text) return std::unexpected(fmt::format("{} : {}", commands_path, lang::io_reason(text.error(), english)));

    // Lives for the whole run, so what one command sets, such as the chosen master, holds for the
    // exports after it.
    batch::BatchState state;
    // Views into `text`, which stays alive until the run ends.
    const auto lines = text_lines(*text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t n = i + 1;
        const std::string_view line = lines[i];
        const batch::Words words = batch::split_words(line);
        // Lines without words do nothing but still count, so `n` matches the line an editor shows.
        if (words.empty()) continue;
        // `save` and `export` are taken here, before `batch::run`, which is not given the output
        // folder.
        if (words[0] == "save") {
            if (auto r = save_line(language, *font, folder, words, n); !r) return r;
            continue;
        }
        if (words[0] == "export") {
            if (auto r = export_line(language, *font, state, folder, words, n, line, font_path); !r) return r;
            continue;
        }
        const batch::Result result = batch::run(*font, state, line, language.lines);
        if (!result) return std::unexpected(line_error(i, result.error().message_in(language.lines)));
        if (!result->empty()) print_line(fmt::format("{:>3}  {}  →  {}", n, line, *result));
    }
    return {};
}

}  // namespace quillery::selftest
