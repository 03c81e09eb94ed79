// `--inspect`: a report on a font file, and its compilation on request.
#include <chrono>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "app/selftest/selftest.h"
#include "core/compile/compile.h"
#include "core/files/files.h"
#include "core/fontchecks/fontchecks.h"
#include "core/lang/lang.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/open/open.h"
#include "core/sfnt/sfnt.h"
#include "core/sfntimport/sfntimport.h"
#include "core/threads/threads.h"
#include "core/vmetrics/vmetrics.h"

namespace quillery::selftest {

namespace {

void print(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::string number(double value) { return vmetrics::number_text(value); }

bool holds_drawing(const model::Layer& layer) { return !layer.contours.empty() || !layer.components.empty(); }

std::size_t feature_lines(std::string_view text) {
    if (text.empty()) return 0;
    std::size_t lines = 1;
    for (char c : text) lines += c == '\n' ? 1 : 0;
    if (text.ends_with('\n')) --lines;
    return lines;
}

}  // namespace

std::string list_form(std::span<const std::string> items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ", ";
        out += '"';
        for (char c : items[i]) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "]";
}

std::string map_form(const model::Location& location) {
    std::string out = "{";
    bool first = true;
    for (const auto& [tag, value] : location) {
        if (!first) out += ", ";
        first = false;
        std::string text = number(value);
        // Whole values keep a decimal point, as the location's own notation writes them.
        if (std::isfinite(value) && text.find_first_of(".eE") == std::string::npos) text += ".0";
        out += fmt::format("\"{}\": {}", tag, text);
    }
    return out + "}";
}

std::string inspect_report(const model::Font& font) {
    std::string out;
    auto line = [&](const std::string& text) { out += text + "\n"; };

    // The repair names what it repaired: the glyph and master, or the record, and which values.
    if (font.load_notes.repaired != 0) {
        const std::string where = open::repairs_text(font.load_notes, false);
        line(fmt::format("  {} valeur(s) non finie(s) réparée(s) à la lecture{} : réenregistrer pour fixer le fichier",
                         font.load_notes.repaired, where.empty() ? "" : " (" + where + ")"));
    }
    if (font.import_report) line(fmt::format("  import : {}", font.import_report->summary(true)));
    if (std::string notes = open::notes_summary(font.load_notes, false); !notes.empty()) line("  " + notes);
    for (const std::string& cycle : font.load_notes.broken_cycles)
        line(fmt::format("  composants en cycle rompus à la lecture : {} (le dernier composant de la boucle est "
                         "retiré ; réenregistrer pour fixer le fichier)",
                         cycle));

    std::size_t empty = 0;
    std::size_t with_components = 0;
    for (const model::Glyph& glyph : font.glyphs) {
        bool drawn = false;
        bool composed = false;
        for (const auto& [id, layer] : glyph.layers) {
            drawn = drawn || holds_drawing(layer);
            composed = composed || !layer.components.empty();
        }
        empty += drawn ? 0 : 1;
        with_components += composed ? 1 : 0;
    }
    line(fmt::format("{} — {} glyphes ({} vides, {} avec composants), UPM {}", font.info.family, font.glyphs.size(),
                     empty, with_components, font.info.upm));

    for (const model::Master& master : font.masters) {
        std::size_t pairs = 0;
        for (const auto& [first, seconds] : master.kerning) pairs += seconds.size();
        line(fmt::format("  master {} {} : asc {} cap {} x {} desc {}, {} paires de crénage", master.name,
                         map_form(master.location), number(master.ascender), number(master.cap_height),
                         number(master.x_height), number(master.descender), pairs));
    }

    std::vector<std::string> axes;
    for (const model::Axis& axis : font.axes)
        axes.push_back(fmt::format("{} {}..{}..{}", axis.tag, number(axis.min), number(axis.default_), number(axis.max)));
    line(fmt::format("  axes {}", list_form(axes)));
    std::vector<std::string> instances;
    for (const model::Instance& instance : font.instances) instances.push_back(instance.name);
    line(fmt::format("  instances {}", list_form(instances)));
    line(fmt::format("  groupes {} · features {} lignes", font.groups.size(), feature_lines(font.features)));

    const vmetrics::Report report = vmetrics::measure_family(font, {}, 1.25);
    line(fmt::format("  métriques verticales{} :", report.warns() ? " — à corriger" : ""));
    out += vmetrics::describe(report);

    // The report is in French, as every line above.
    for (const fontchecks::Finding& finding : fontchecks::run(font, fontchecks::INSPECT))
        line(fmt::format("  {}", fontchecks::words(finding, fontchecks::INSPECT, false)));
    return out;
}

std::expected<void, std::string> run_inspect(bool english, const std::string& path, const std::optional<std::string>& output) {
    // The same reader as the window's: every supported kind, chosen by extension. Neither the
    // report nor the build reads the background layers: with an output, they are not read.
    auto font = open::open_font(path, {.backgrounds = !output});
    if (!font) return std::unexpected(open_error(english, path, font.error()));
    if (!output) {
        print(inspect_report(*font));
        return {};
    }

    // The report is written while the font builds; both only read it.
    const auto start = std::chrono::steady_clock::now();
    std::string report;
    compile::Result bytes;
    std::vector<compile::NameChange> renamed;
    std::vector<compile::Error> warnings;
    threads::beside([&] { report = inspect_report(*font); },
                    [&] { bytes = compile::compile(*font, {.renamed = &renamed, .warnings = &warnings}); });
    print(report);
    if (!bytes) {
        // The record at fault is in the file the font was opened from.
        if (bytes.error().file.empty()) bytes.error().file = path;
        return std::unexpected(bytes.error().message_in(english));
    }
    // Glyphs the binary names otherwise than their production names say, in the report's language.
    if (std::string note = compile::name_changes_note(false, renamed); !note.empty()) print_line("  " + note);
    // What the feature compiler passed over, in the language of its errors.
    for (const compile::Error& warning : warnings) print_line("  " + warning.message_in(english));
    const std::size_t size = bytes->size();
    const std::string_view data(reinterpret_cast<const char*>(bytes->data()), size);
    // The font, no longer needed, is let go while the file is written and synchronised to disk.
    std::expected<void, std::error_code> written;
    threads::beside([&] { *font = model::Font{}; }, [&] { written = files::write_atomic(*output, data); });
    if (!written) return std::unexpected(file_error(lang::is_english_code(language_code()), *output, written.error()));
    auto compiled = sfnt::Compiled::create(std::move(*bytes));
    if (!compiled) return std::unexpected(compiled.error().text(english));
    const long long ms = elapsed_ms(start);
    print_line(fmt::format("  compilé : {} ({} octets, {} glyphes, {} ms) ; features {}", *output, size,
                           compiled->reader().glyph_count(), ms, list_form(compiled->features())));
    return {};
}

}  // namespace quillery::selftest
