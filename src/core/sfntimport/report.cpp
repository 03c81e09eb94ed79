// The import report's texts and the localisation of the import comment lines.
#include <fmt/format.h>

#include "core/model/font.h"
#include "core/sfntimport/sfntimport.h"

namespace quillery::sfntimport {

namespace {

std::string join(const std::vector<std::string>& list, std::string_view separator) {
    std::string out;
    for (const auto& s : list) {
        if (!out.empty()) out += separator;
        out += s;
    }
    return out;
}

}  // namespace

void ImportReport::push_note(std::string french, std::string english) {
    lost.emplace_back(std::move(french), std::move(english));
}

std::string ImportReport::lost_text(bool french) const {
    std::vector<std::string> notes;
    notes.reserve(lost.size());
    for (const auto& [fr, en] : lost) notes.push_back(french ? fr : en);
    return join(notes, french ? " ; " : "; ");
}

std::string ImportReport::read_text(bool french) const {
    std::vector<std::string> parts;
    parts.push_back(fmt::format("{} {}", glyphs, french ? "glyphes" : "glyphs"));
    if (masters >= 2) parts.push_back(fmt::format("{} masters ({})", masters, join(axes, ", ")));
    if (instances != 0) parts.push_back(fmt::format("{} instances", instances));
    if (kern_pairs != 0)
        parts.push_back(fmt::format(fmt::runtime(french ? "crénage {} paires, {} groupes" : "kerning {} pairs, {} groups"), kern_pairs,
                                    kern_groups));
    if (anchors != 0) parts.push_back(fmt::format("{} {}", anchors, french ? "ancres" : "anchors"));
    if (gsub_lookups != 0)
        parts.push_back(fmt::format("GSUB {} lookups ({}{})", gsub_lookups, join(first_strings(feature_tags, 6), ", "),
                                    feature_tags.size() > 6 ? "…" : ""));
    return join(parts, ", ");
}

std::string ImportReport::licence_text(bool french) const {
    const auto kind = licence ? licence->kind : propose::LicenceKind::Unstated;
    switch (kind) {
    case propose::LicenceKind::Free:
        return french ? "licence libre : modifications permises dans ses conditions"
                      : "free licence: changes allowed under its terms";
    case propose::LicenceKind::Commercial:
        return french ? "licence commerciale ou propriétaire : importer cette fonte n’en donne pas le droit de "
                        "modification"
                      : "commercial or proprietary licence: importing this font does not give you the right to modify it";
    case propose::LicenceKind::Unrecognised:
        return french ? "licence non reconnue (texte présent dans la table name, à lire) : importer cette fonte n’en "
                        "donne pas le droit de modification"
                      : "licence not recognised (text present in the name table, read it): importing this font does "
                        "not give you the right to modify it";
    case propose::LicenceKind::Unstated: break;
    }
    return french ? "licence non renseignée : importer une fonte n’en donne pas le droit de modification"
                  : "licence not stated: importing a font does not give you the right to modify it";
}

std::string ImportReport::summary(bool french) const {
    const char* k = french ? "\u00a0:" : ":";
    const std::string read = fmt::format("{}{} {}", french ? "relu" : "read", k, read_text(french));
    if (lost.empty()) return fmt::format("{} — {}", read, licence_text(french));
    return fmt::format("{} — {}{} {} — {}", read, french ? "non relu" : "not read", k, lost_text(french),
                       licence_text(french));
}

std::vector<std::string> first_strings(const std::vector<std::string>& list, std::size_t n) {
    return {list.begin(), list.begin() + static_cast<std::ptrdiff_t>(std::min(n, list.size()))};
}

void localize_import_notes(model::Font& font, bool french) {
    if (!font.import_report) return;
    const ImportReport& report = *font.import_report;
    const std::pair<std::string, std::string> pairs[] = {
        {"# Import : non relu — " + report.lost_text(true), "# Import: not read — " + report.lost_text(false)},
        {"# Substitutions reprises de la fonte importée (simples, multiples, alternatives et ligatures ; les règles "
         "contextuelles ne sont pas reprises)",
         "# Substitutions taken from the imported font (single, multiple, alternate and ligature; contextual rules "
         "are not taken)"},
        {"# Systèmes d’écriture de la fonte importée : le crénage et les ancres jouent pour chacun",
         "# Writing systems of the imported font: kerning and anchors apply to each of them"},
    };
    std::string out;
    std::string_view text = font.features;
    bool first = true;
    while (true) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        std::string_view replaced = line;
        for (const auto& [fr, en] : pairs) {
            if (french && line == en) replaced = fr;
            if (!french && line == fr) replaced = en;
        }
        if (!first) out += '\n';
        out += replaced;
        first = false;
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    // Trailing line feeds are not a difference: an untouched text keeps them as they are.
    auto trim = [](std::string_view s) {
        while (s.ends_with('\n')) s.remove_suffix(1);
        return s;
    };
    if (trim(out) != trim(font.features)) font.features = std::move(out);
}

}  // namespace quillery::sfntimport
