// Naming and writing the files of an export run.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cmath>

#include "app/ui/export/export.h"
#include "core/compile/compile.h"
#include "core/files/files.h"
#include "core/lang/lang.h"
#include "core/ufo/ufo.h"
#include "core/woff/woff.h"

namespace quillery::ui::export_ {

namespace {

void say(ExportWriter& w, std::string line) {
    if (w.send) w.send(std::move(line));
    if (w.repaint) w.repaint();
}

// Two styles whose names fold to the same form would otherwise overwrite each other.
std::string unique_name(ExportWriter& w, const std::string& name) { return export_::unique_name(w.written, name); }

std::string size_line(const ExportWriter& w, const std::string& name, std::size_t bytes) {
    auto kib = static_cast<long long>(std::round(static_cast<float>(bytes) / 1024.0f));
    return fmt::format("{}  ({}\u00A0{})", name, kib, w.unit_text);
}

bool write_file(ExportWriter& w, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    auto r = files::write_atomic(w.folder / name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!r) {
        say(w, fmt::format("! {} : {}", name, lang::io_reason(r.error(), w.english)));
        return false;
    }
    say(w, size_line(w, name, bytes.size()));
    return true;
}

}  // namespace

std::string unique_name(std::set<std::string>& taken, const std::string& name) {
    auto dot = name.rfind('.');
    std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    std::string candidate = name;
    for (int k = 2; taken.contains(candidate); ++k) candidate = stem + "-" + std::to_string(k) + ext;
    taken.insert(candidate);
    return candidate;
}

std::string file_stem(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        auto dash = text.find('-', start);
        out += ufo::ascii_fold(text.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start));
        if (dash == std::string_view::npos) break;
        out += '-';
        start = dash + 1;
    }
    return out;
}

std::string master_file_style(const model::Font& font, const model::Master& master, bool instances_exported) {
    std::string style = file_stem(master.name);
    if (instances_exported)
        for (const auto& inst : font.instances)
            if (file_stem(inst.name) == style) return style + "-Master";
    return style;
}

void say_unmerged(ExportWriter& w, std::string_view name, const std::vector<std::string>& unmerged) {
    if (!unmerged.empty()) say(w, fmt::format("! {} : {} {}", name, fmt::join(unmerged, " "), w.unmerged_text));
}

void write_font_files(ExportWriter& w, std::string file_name, std::expected<std::vector<std::uint8_t>, std::string> result,
                      const std::vector<compile::NameChange>& renamed, const std::vector<compile::Error>& warnings) {
    if (w.progress) w.progress->step();
    std::string name = unique_name(w, file_name);
    // The glyphs whose overlapping ink could not be merged, said together, as the build warned.
    std::vector<std::string> unmerged;
    for (const compile::Error& warning : warnings)
        if (warning.kind == compile::Error::Kind::overlaps_not_merged) unmerged.push_back(warning.glyph);
    say_unmerged(w, name, unmerged);
    // Glyphs the binary names otherwise than their production names say, noted as it was built.
    if (std::string note = compile::name_changes_note(w.english, renamed); !note.empty())
        say(w, fmt::format("! {} : {}", name, note));
    // What the build passed over and built on without (the feature code's warnings, colour
    // layers whose palette entry did not exist, compiled in the text colour), in the run's language.
    for (const compile::Error& warning : warnings)
        if (warning.kind != compile::Error::Kind::overlaps_not_merged) say(w, fmt::format("! {} : {}", name, warning.message_in(w.english)));
    if (!result) {
        say(w, fmt::format("! {} : {}", name, result.error()));
        return;
    }
    std::vector<std::uint8_t> bytes = std::move(*result);
    // A failed hinting is reported and the font goes on unhinted.
    if (w.hinting && name.ends_with(".ttf") && !name.ends_with("-Variable.ttf")) {
        auto hinted = hint::ttfautohint_with(bytes, w.hint_settings);
        if (hinted) bytes = std::move(*hinted);
        else say(w, fmt::format("! hinting {} : {}", name, hinted.error().text(w.english)));
    }
    write_file(w, name, bytes);
    if (w.outlines == 2 && !name.ends_with(".ttf")) return;
    auto dot = name.rfind('.');
    std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    for (bool two : {false, true}) {
        if (two ? !w.woff2 : !w.woff) continue;
        std::string package = unique_name(w, stem + (two ? ".woff2" : ".woff"));
        auto packed = two ? woff::woff2(bytes) : woff::woff1(bytes);
        if (!packed) {
            say(w, fmt::format("! {} : {}", package, woff::text(packed.error(), w.english)));
            continue;
        }
        write_file(w, package, *packed);
    }
}

}  // namespace quillery::ui::export_
