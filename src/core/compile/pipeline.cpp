// The compile entry points: from the font model to a binary or one line of text, through UFO
// sources written into a private folder of the system's temporary folder.
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "core/align/align.h"
#include "core/color/color.h"
#include "core/compile/compile.h"
#include "core/features/features.h"
#include "core/interp/interp.h"
#include "core/lang/lang.h"
#include "core/ufo/ufo.h"

namespace quillery::compile {

namespace fs = std::filesystem;

namespace {

std::atomic<std::uint64_t> build_counter{0};

std::string join(const std::vector<std::string>& names, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) out += (i ? std::string(sep) : "") + names[i];
    return out;
}

std::optional<std::string> cycle_message(const model::Font& font) {
    auto cycle = font.component_cycle();
    if (!cycle) return std::nullopt;
    return fmt::format(fmt::runtime(lang::tr("composants en cycle : {} (un glyphe ne peut pas se contenir, même de proche en proche)",
                                             "component cycle: {} (a glyph cannot contain itself, even indirectly)")),
                       join(*cycle, " → "));
}

std::string no_master_message() {
    return lang::tr("la fonte n’a aucun master à compiler", "the font has no master to compile");
}

// A private folder named after the build (process and build number) with a random tail, made
// with owner-only access so that no other user can read or swap what the build writes.
std::expected<fs::path, std::string> make_build_folder() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) return std::unexpected(lang::io_reason(ec));
    std::uint64_t n = build_counter.fetch_add(1);
    std::string pattern = (base / fmt::format("quillery-build-{}-{}-XXXXXX", static_cast<long>(::getpid()), n)).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) return std::unexpected(lang::io_reason(std::error_code(errno, std::generic_category())));
    return fs::path(buffer.data());
}

// Sources written into the folder, then built; a refusal turned into its message.
Result build_in(const model::Font& font, const fs::path& folder) {
    auto sources = ufo::export_sources(font, folder.string(), true);
    if (!sources) return std::unexpected(sources.error());
    auto built = build_sources(*sources);
    if (built) return std::move(*built);
    switch (built.error().kind) {
    case ErrorKind::feature_code:
        if (auto line = features::syntax_error(font.features)) return std::unexpected("code de features, " + *line);
        return std::unexpected("code de features : " + built.error().text);
    case ErrorKind::internal: return std::unexpected(std::string("le compilateur s'est arrêté sur une erreur interne"));
    case ErrorKind::other: break;
    }
    return std::unexpected(built.error().text);
}

}  // namespace

Result compile(const model::Font& font) {
    if (auto m = cycle_message(font)) return std::unexpected(*m);
    if (font.masters.empty()) return std::unexpected(no_master_message());
    if (!font.axes.empty() && font.masters.size() >= 2) {
        auto issues = interp::glyph_issues(font);
        if (!issues.empty()) {
            std::vector<std::string> shown;
            for (std::size_t i = 0; i < issues.size() && i < 8; ++i) shown.push_back(fmt::format("{} ({})", issues[i].first, issues[i].second));
            return std::unexpected(fmt::format("{} glyphe(s) non interpolable(s) : {}{}", issues.size(), join(shown, ", "),
                                               issues.size() >= 9 ? "…" : ""));
        }
        // Without a master at the default every value there would be zero, and two masters at
        // one location leave no way to choose between them: both are refused, not guessed.
        if (!interp::has_default_master(font)) return std::unexpected(interp::no_default_master_message());
        if (auto same = interp::same_location_masters(font)) return std::unexpected(interp::same_location_message(*same));
        return build_ttf(font);
    }
    return build_ttf(single_master(font, font.masters.front().id));
}

Result build_ttf(const model::Font& font) {
    std::optional<model::Font> resolved = align::resolved(font);
    const model::Font& source = resolved ? *resolved : font;
    if (std::ranges::none_of(source.glyphs, [](const model::Glyph& g) { return !g.color_layers.empty(); }))
        return build_from_sources(source);
    // Glyphs used only as colour layers are compiled too, so that COLR can name them.
    model::Font copy = source;
    for (const auto& name : color::layer_glyphs(copy))
        if (model::Glyph* g = copy.glyph(name)) g->export_ = true;
    auto built = build_from_sources(copy);
    if (!built) return built;
    return color::add_tables(*built, copy);
}

model::Font single_master(const model::Font& font, std::string_view master_id) {
    model::Font copy = font;
    copy.cross.reset();
    const model::Master* wanted = font.master(master_id);
    if (wanted) copy.apply_rules(wanted->location);
    std::vector<model::Master> kept;
    for (const auto& m : copy.masters)
        if (m.id == master_id) kept.push_back(m);
    if (kept.empty() && !font.masters.empty()) kept.push_back(font.masters.front());
    copy.masters = std::move(kept);
    copy.axes.clear();
    copy.instances.clear();
    if (!copy.masters.empty()) {
        const std::string id = copy.masters.front().id;
        for (auto& g : copy.glyphs) std::erase_if(g.layers, [&](const auto& entry) { return entry.first != id; });
        copy.masters.front().location.clear();
    }
    copy.reindex();
    return copy;
}

Result compile_master(const model::Font& font, std::string_view master_id) {
    if (font.masters.empty()) return std::unexpected(no_master_message());
    return build_ttf(single_master(font, master_id));
}

Result compile_instance(const model::Font& font, const model::Location& location, std::string_view name) {
    if (font.masters.empty()) return std::unexpected(no_master_message());
    auto made = interp::checked_instance(font, location, name);
    if (!made) return std::unexpected(made.error());
    return build_ttf(*made);
}

std::vector<OpenContours> open_contour_glyphs(const std::vector<model::Glyph>& glyphs) {
    std::vector<OpenContours> out;
    for (const auto& g : glyphs) {
        if (!g.export_) continue;
        std::size_t count = 0;
        for (const auto& [key, layer] : g.layers) {
            if (layer.ink) continue;
            for (const auto& c : layer.contours) {
                if (c.closed || c.ink) continue;
                auto on = std::count_if(c.nodes.begin(), c.nodes.end(), [](const model::Node& n) { return model::is_on_curve(n.kind); });
                if (on >= 2) ++count;
            }
        }
        if (count > 0) out.push_back({g.name, count});
    }
    return out;
}

std::optional<std::string> open_contours_notice(const model::Font& font) {
    auto report = open_contour_glyphs(font.glyphs);
    if (report.empty()) return std::nullopt;
    std::size_t total = 0;
    std::vector<std::string> names;
    for (const auto& r : report) {
        total += r.count;
        if (names.size() < 8) names.push_back(r.glyph);
    }
    return fmt::format("{} contour(s) ouvert(s) non encré(s) dans {} glyphe(s) ({}{}) : ils ne seront pas remplis à l'export. "
                       "Fermer le contour (Édition › Fermer) ou encrer le calque.",
                       total, report.size(), join(names, " "), report.size() >= 9 ? " …" : "");
}

std::size_t cmap4_words(const model::Font& font) {
    std::vector<std::pair<std::uint32_t, std::size_t>> pairs;
    std::size_t index = 0;
    for (const auto& g : font.glyphs) {
        if (!g.export_ || g.name == ".notdef") continue;
        ++index;
        for (auto cp : g.unicodes)
            if (cp < 0x10000) pairs.emplace_back(cp, index);
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end(), [](auto& a, auto& b) { return a.first == b.first; }), pairs.end());
    std::size_t words = 0;
    for (std::size_t i = 0; i < pairs.size();) {
        std::size_t run = 1;
        while (i + run < pairs.size() && pairs[i + run].first == pairs[i + run - 1].first + 1 &&
               pairs[i + run].second == pairs[i + run - 1].second + 1)
            ++run;
        words += std::min<std::size_t>(run, 4);
        i += run;
    }
    return words;
}

Result build_from_sources(const model::Font& font) {
    if (auto m = cycle_message(font)) return std::unexpected(*m);
    if (font.masters.empty()) return std::unexpected(no_master_message());
    if (std::none_of(font.glyphs.begin(), font.glyphs.end(), [](const model::Glyph& g) { return g.export_; }))
        return std::unexpected(std::string("la fonte ne contient aucun glyphe à exporter"));
    if (cmap4_words(font) > 32000)
        return std::unexpected(std::string(
            "table cmap trop grande pour le format 4 : trop de caractères du plan de base pour trop peu de glyphes "
            "(fonte de repli comme LastResort) ; retirez des Unicode avant d'exporter"));

    auto folder = make_build_folder();
    if (!folder) return std::unexpected(folder.error());
    Result result = [&]() -> Result {
        try {
            return build_in(font, *folder);
        } catch (...) {
            return std::unexpected(std::string("le compilateur s'est arrêté sur une erreur interne"));
        }
    }();
    std::error_code ec;
    fs::remove_all(*folder, ec);
    return result;
}

}  // namespace quillery::compile
