// Ghosts of empty glyphs: the reference font they may come from (a file, the built-in
// Inter, a family of the free collection), their cache, and their adoption as drawings.
#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "app/session/session.h"
#include "app/session/font_edit.h"
#include "app/ghosts/ghosts.h"
#include "app/automation/automation.h"
#include "app/lang/lang.h"
#include "core/assets/assets.h"
#include "core/files/files.h"
#include "core/propose/propose.h"
#include "core/woff/woff.h"

namespace quillery::app {

const std::array<references::CollectionEntry, 14> FREE_COLLECTION = {{
    {"Pinyon Script", "pinyonscript", "PinyonScript-Regular.ttf", "anglaise calligraphiée, liaisons fines",
     "Nicole Fally", "https://fonts.google.com/specimen/Pinyon+Script", 58},
    {"Dancing Script", "dancingscript", "DancingScript[wght].ttf", "cursive vive et liée, quatre graisses",
     "Pablo Impallari, Igino Marini", "https://fonts.google.com/specimen/Dancing+Script", 129},
    {"Caveat", "caveat", "Caveat[wght].ttf", "écriture courante au feutre, lettres détachées",
     "Impallari Type", "https://fonts.google.com/specimen/Caveat", 395},
    {"Kalam", "kalam", "Kalam-Regular.ttf", "écriture à la main ronde et posée",
     "Indian Type Foundry", "https://fonts.google.com/specimen/Kalam", 352},
    {"Great Vibes", "greatvibes", "GreatVibes-Regular.ttf", "script élégant aux capitales ornées",
     "Robert Leuschke", "https://fonts.google.com/specimen/Great+Vibes", 170},
    {"Sacramento", "sacramento", "Sacramento-Regular.ttf", "monoligne liée, trait fin régulier",
     "Astigmatic", "https://fonts.google.com/specimen/Sacramento", 63},
    {"Allura", "allura", "Allura-Regular.ttf", "cursive légère pour les titres",
     "Robert Leuschke", "https://fonts.google.com/specimen/Allura", 104},
    {"Parisienne", "parisienne", "Parisienne-Regular.ttf", "script à l’ancienne, boucles généreuses",
     "Astigmatic", "https://fonts.google.com/specimen/Parisienne", 62},
    {"Cookie", "cookie", "Cookie-Regular.ttf", "script rétro au pinceau, épais",
     "Ania Kruk", "https://fonts.google.com/specimen/Cookie", 40},
    {"Alex Brush", "alexbrush", "AlexBrush-Regular.ttf", "pinceau calligraphique contrasté",
     "Robert Leuschke", "https://fonts.google.com/specimen/Alex+Brush", 118},
    {"Playball", "playball", "Playball-Regular.ttf", "script sportif rond et lié",
     "TypeSETit", "https://fonts.google.com/specimen/Playball", 92},
    {"Source Serif 4", "sourceserif4", "SourceSerif4[opsz,wght].ttf", "romain de texte, pour les capitales et chiffres",
     "Frank Grießhammer", "https://fonts.google.com/specimen/Source+Serif+4", 1290},
    {"Literata", "literata", "Literata[opsz,wght].ttf", "romain de lecture aux formes calligraphiques",
     "TypeTogether", "https://fonts.google.com/specimen/Literata", 1600},
    {"Recursive", "recursive", "Recursive[CASL,CRSV,MONO,slnt,wght].ttf", "cinq axes, dont un cursif décontracté",
     "Arrow Type", "https://fonts.google.com/specimen/Recursive", 1900},
}};

namespace {

constexpr std::string_view builtin_reference_file = "Inter-roman.var.ttf";

// The first `n` characters of a UTF-8 text (never cutting one in two).
std::string first_chars(std::string_view text, std::size_t n) {
    std::size_t i = 0, count = 0;
    while (i < text.size() && count < n) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
        ++count;
    }
    return std::string(text.substr(0, i));
}

std::size_t char_count(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(),
                                                  [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The extension after the last ".", lower case; none for a name without one or starting with it.
std::string extension_of(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return {};
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// The bytes of the reference file, unpacked by its extension; none when they cannot be had.
std::optional<std::string> reference_bytes(const std::optional<std::string>& path) {
    if (!path) {
        const assets::Bytes b = assets::find(builtin_reference_file);
        if (b.empty()) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(b.data()), b.size());
    }
    auto bytes = files::read_bytes(*path);
    if (!bytes) return std::nullopt;
    const std::string ext = extension_of(*path);
    const auto span = std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    if (ext == "woff2" || ext == "woff") {
        auto unpacked = ext == "woff2" ? woff::unwoff2(span) : woff::unwoff1(span);
        if (!unpacked) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(unpacked->data()), unpacked->size());
    }
    return std::move(*bytes);
}

std::optional<propose::Reference> reference_from(const std::optional<std::string>& path) {
    const std::optional<std::string> bytes = reference_bytes(path);
    if (!bytes) return std::nullopt;
    // The reader checks every offset against the data: a damaged download is refused.
    std::optional<propose::Reference> made;
    try {
        made = propose::Reference::create(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    } catch (...) {
        return std::nullopt;
    }
    // A font with neither an H nor an x has nothing to fit the font's heights to.
    if (made && !made->glyph(U'H', 400.f) && !made->glyph(U'x', 400.f)) return std::nullopt;
    return made;
}

}  // namespace

std::string reference_licence_caption(std::string_view licence) {
    std::string lower(licence);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("open font license") != std::string::npos) return "OFL";
    if (char_count(licence) > 60) return first_chars(licence, 59) + "\u2026";
    return std::string(licence);
}

const propose::Reference* ghost_reference(Session& session) {
    if (!session.reference && !session.reference_restored) {
        session.reference_restored = true;
        std::optional<std::string> path;
        if (!session.settings.ghost_font.empty()) path = session.settings.ghost_font;
        std::optional<propose::Reference> made = reference_from(path);
        if (!made && path) made = reference_from(std::nullopt);
        if (made) session.reference = std::make_shared<const propose::Reference>(std::move(*made));
    }
    return session.reference.get();
}

ui::draw::SharedGhost ghost_of(Session& session, std::size_t glyph_index, bool drawn) {
    const propose::Reference* ref = app::ghost_reference(session);
    return ui::side::ghost_mesh(session.ghost_cache, session.doc().font, session.revision, session.doc().master_id, glyph_index, ref, drawn);
}

std::optional<ui::draw::SharedGhost> ghost_within(Session& session, std::size_t glyph_index, ui::draw::GlyphMeshCache& meshes,
                                                       ui::draw::GlyphMeshCache::Clock::time_point now) {
    const propose::Reference* ref = app::ghost_reference(session);
    return ui::side::ghost_mesh_within(session.ghost_cache, meshes, now, session.doc().font, session.revision, session.doc().master_id, glyph_index, ref);
}

std::string reference_name(const Session& session) { return session.reference ? session.reference->family : std::string(); }

std::string reference_licence_short(const Session& session) {
    return session.reference ? session.reference->licence_short(!session.english) : std::string();
}

bool set_reference_font(Session& session, const std::optional<std::string>& path) {
    std::optional<propose::Reference> made = reference_from(path);
    if (!made) {
        session.status = lang::tr(session.english, "Cette fonte ne peut pas servir de référence (illisible, ou sans H ni x).",
                                  "This font cannot serve as a reference (unreadable, or without H and x).");
        return false;
    }
    const std::string licence = made->licence.empty() ? std::string() : fmt::format(" ({})", reference_licence_caption(made->licence));
    session.status = fmt::format("{}{} {}{}", lang::tr(session.english, "Fantômes d’après", "Ghosts after"), lang::colon(session.english), made->family,
                         licence);
    session.reference = std::make_shared<const propose::Reference>(std::move(*made));
    session.reference_restored = true;
    if (path) {
        session.settings.remember_access(*path);
        session.settings.ghost_font = settings::path_text(*path);
    } else {
        session.settings.ghost_font.clear();
    }
    if (!session.automated() && !automation::automation_mode.load()) {
        if (auto saved = session.settings.save(); !saved) std::fprintf(stderr, "%s\n", saved.error().c_str());
    }
    session.ghost_cache.clear();
    ++session.revision;
    return true;
}

void choose_reference_font(Session& session) {
    auto chosen = session.services.dialogs->open_file({FileFilter{"TrueType / OpenType / WOFF", {"ttf", "otf", "woff", "woff2"}}});
    if (!chosen) {
        session.report_error(chosen.error());
        return;
    }
    if (*chosen) app::set_reference_font(session, **chosen);
}

void set_collection_reference(Session& session, std::size_t index) {
    if (index >= FREE_COLLECTION.size()) return;
    const references::CollectionEntry& entry = FREE_COLLECTION[index];
    auto file = references::download_family(entry, settings::app_support_dir() / "references");
    if (!file) {
        session.report_error(file.error());
        return;
    }
    // A refused file keeps its refusal on the status line, whatever reference stays in place.
    if (!app::set_reference_font(session, settings::path_text(*file))) return;
    session.status = fmt::format("{}{} {} \u00b7 {} \u00b7 {}", lang::tr(session.english, "Référence", "Reference"), lang::colon(session.english),
                         session.reference->family, session.reference->licence_short(!session.english), entry.page);
}

void adopt_ghosts(Session& session) {
    const std::vector<std::size_t> chosen = session.targets();
    if (chosen.empty()) return;
    // Proposals come from the font as it was, so glyphs adopted first do not feed later ones.
    const model::Font snapshot = session.doc().font;
    const propose::Reference* ref = app::ghost_reference(session);
    std::vector<std::pair<std::string, propose::MasterStem>> masters;
    for (const model::Master& m : snapshot.masters) {
        const std::optional<double> stem = propose::stem_width(snapshot, m.id);
        masters.emplace_back(m.id, stem ? propose::MasterStem::known(*stem) : propose::MasterStem::absent());
    }
    std::size_t count = 0;
    session.run_font_command([&](FontEdit& edit) -> std::expected<std::string, std::string> {
        for (std::size_t g : chosen) {
            if (g >= snapshot.glyphs.size()) continue;
            for (const auto& [id, stem] : masters) {
                auto proposal = propose::propose_glyph(snapshot, id, snapshot.glyphs[g].name, stem, ref, false);
                if (!proposal) continue;
                model::Glyph* glyph = edit.glyph(g);
                if (!glyph) continue;
                if (proposal->source.kind == propose::ProposalSource::FromReference) {
                    const std::string font_name = ref ? ref->family : std::string("Inter");
                    if (glyph->note.find(font_name) == std::string::npos) {
                        std::string licence = ref ? first_chars(ref->licence, 60) : std::string();
                        if (licence.empty())
                            licence = font_name == "Inter" ? std::string("OFL")
                                                           : std::string(lang::tr(session.english, "licence non déclarée", "licence not declared"));
                        const std::string line = fmt::format("{} {} ({}), {}", lang::tr(session.english, "D’après", "After"), font_name,
                                                             licence, lang::tr(session.english, "à redessiner", "to be redrawn"));
                        glyph->note = glyph->note.empty() ? line : glyph->note + " \u00b7 " + line;
                    }
                }
                glyph->layers.insert_or_assign(id, std::move(proposal->layer));
                ++count;
            }
        }
        return std::string();
    });
    if (count > 0) session.doc().edit_view.clear_selection();
    // French uses the singular below two, English for one alone.
    session.status = fmt::format("{}\u00a0{}", count,
                         lang::tr(session.english, count < 2 ? "fantôme adopté" : "fantômes adoptés",
                                  count == 1 ? "ghost adopted" : "ghosts adopted"));
}

}  // namespace quillery::app
