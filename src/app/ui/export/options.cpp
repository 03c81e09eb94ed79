// The export window's options and what follows from them: the defaults of an opening, the
// folder it settles on, the files a run will write and the count its progress shows.
#include <fmt/format.h>

#include <system_error>

#include "app/lang/lang.h"
#include "app/ui/export/export.h"
#include "core/compile/compile.h"
#include "core/files/files.h"
#include "core/model/glyph.h"

namespace quillery::ui::export_ {

namespace fs = std::filesystem;

namespace {

std::vector<std::string_view> extensions(std::uint8_t outlines) {
    if (outlines == 1) return {"otf"};
    if (outlines == 2) return {"ttf", "otf"};
    return {"ttf"};
}

bool is_folder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// The characters of a UTF-8 text, each as its bytes.
std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t n = 1;
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace

bool interpolates(const model::Font& font) { return !font.axes.empty() && font.masters.size() >= 2; }

void apply_opening_defaults(ExportOptions& options, const model::Font& font) {
    const bool interp = interpolates(font);
    options.variable = interp;
    options.static_instances = interp && !font.instances.empty();
    options.static_masters = !interp;
    options.sources = false;
}

std::optional<fs::path> opening_folder(const std::optional<fs::path>& current, std::string_view export_dir,
                                       const std::optional<std::string>& document_path,
                                       const std::optional<fs::path>& home) {
    if (current && is_folder(*current)) return current;
    std::vector<fs::path> candidates;
    if (!export_dir.empty()) candidates.emplace_back(export_dir);
    if (document_path) {
        const fs::path parent = fs::path(*document_path).parent_path();
        if (!parent.empty()) candidates.push_back(parent);
    }
    if (home) candidates.push_back(files::canonicalize(*home / "Downloads"));
    for (const fs::path& candidate : candidates)
        if (is_folder(candidate) && files::can_write_dir(candidate)) return candidate;
    return home;
}

std::string short_folder(const fs::path& folder, const std::optional<fs::path>& home) {
    std::string text = folder.string();
    if (home && !home->empty()) {
        std::string h = home->string();
        while (h.size() > 1 && h.ends_with('/')) h.pop_back();
        if (text == h) {
            text = "~";
        } else if (text.starts_with(h + "/")) {
            text = "~/" + text.substr(h.size() + 1);
        }
    }
    const auto chars = characters(text);
    if (chars.size() < 57) return text;
    std::string out;
    for (std::size_t i = 0; i < 24; ++i) out += chars[i];
    out += "…";
    for (std::size_t i = chars.size() - 30; i < chars.size(); ++i) out += chars[i];
    return out;
}

Effective effective_switches(const model::Font& font, const ExportOptions& options, bool hinter_found) {
    const bool interp = interpolates(font);
    Effective e;
    e.variable = options.variable && interp;
    e.static_instances = options.static_instances && interp && !font.instances.empty();
    e.static_masters = options.static_masters;
    e.sources = options.sources;
    e.hinting = options.hint && hinter_found;
    return e;
}

std::vector<std::string> produced_files(const model::Font& font, const ExportOptions& options) {
    const std::string stem = file_stem(font.info.family);
    const Effective e = effective_switches(font, options, false);
    std::set<std::string> taken;
    std::vector<std::string> fonts, woffs, woff2s;
    // The names are settled in the order the run writes them (each font, then its
    // packages), so a name that folds like an earlier one gets the same "-2" as in the run.
    auto add = [&](const std::string& wanted) {
        const std::string name = unique_name(taken, wanted);
        fonts.push_back(name);
        if (options.outlines == 2 && !name.ends_with(".ttf")) return;
        const std::string base = name.substr(0, name.rfind('.'));
        if (options.woff) woffs.push_back(unique_name(taken, base + ".woff"));
        if (options.woff2) woff2s.push_back(unique_name(taken, base + ".woff2"));
    };
    if (e.variable) add(fmt::format("{}-Variable.ttf", stem));
    if (e.static_instances)
        for (const model::Instance& instance : font.instances)
            for (std::string_view ext : extensions(options.outlines))
                add(fmt::format("{}-{}.{}", stem, file_stem(instance.name), ext));
    if (options.static_masters)
        for (const model::Master& master : font.masters)
            for (std::string_view ext : extensions(options.outlines))
                add(fmt::format("{}-{}.{}", stem, master_file_style(font, master, e.static_instances), ext));
    std::vector<std::string> out = std::move(fonts);
    out.insert(out.end(), woffs.begin(), woffs.end());
    out.insert(out.end(), woff2s.begin(), woff2s.end());
    if (options.sources) out.push_back(fmt::format("{}-sources/", stem));
    return out;
}

std::string produced_files_line(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size() && i < 8; ++i) {
        if (i > 0) out += "  ";
        out += names[i];
    }
    if (names.size() > 8) out += fmt::format(" … +{}", names.size() - 8);
    return out;
}

std::vector<std::string> same_name_masters(const model::Font& font, const ExportOptions& options) {
    std::vector<std::string> out;
    if (!options.static_masters || !options.static_instances || !interpolates(font) || font.instances.empty()) return out;
    for (const model::Master& master : font.masters) {
        const std::string style = file_stem(master.name);
        for (const model::Instance& instance : font.instances) {
            if (file_stem(instance.name) == style) {
                out.push_back(master.name);
                break;
            }
        }
    }
    return out;
}

std::uint64_t progress_total(const model::Font& font, const ExportOptions& options, const Effective& effective) {
    const std::uint64_t kinds = options.outlines == 2 ? 2 : 1;
    std::uint64_t total = 0;
    if (effective.static_instances) total += font.instances.size() * kinds;
    if (effective.static_masters) total += font.masters.size() * kinds;
    if (effective.sources) total += 1;
    if (effective.variable) total += 1;
    return total == 0 ? 1 : total;
}

ExportRequest scenario_request(const std::vector<std::string>& words) {
    ExportRequest request;
    request.hint = !words.empty() && words.back() == "hint";
    std::string folder;
    for (const std::string& word : words) {
        if (word == "hint") continue;
        if (!folder.empty()) folder += ' ';
        folder += word;
    }
    if (!folder.empty()) request.folder = std::move(folder);
    return request;
}

}  // namespace quillery::ui::export_
