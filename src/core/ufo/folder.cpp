// A UFO folder: reading and writing every file of it.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <span>

#include <fmt/format.h>

#include "core/fea/fea.h"
#include "core/files/files.h"
#include "core/lang/lang.h"
#include "core/model/glyph.h"
#include "core/threads/threads.h"
#include "core/ufo/detail.h"

namespace fs = std::filesystem;

namespace quillery::ufo {

const UfoGlyph* UfoLayer::find(std::string_view glyph_name) const {
    auto it = std::lower_bound(glyphs.begin(), glyphs.end(), glyph_name,
                               [](const UfoGlyph& g, std::string_view n) { return g.name < n; });
    if (it != glyphs.end() && it->name == glyph_name) return &*it;
    return nullptr;
}

const UfoLayer* UfoFont::layer(std::string_view name) const {
    for (const auto& l : layers)
        if (l.name == name) return &l;
    return nullptr;
}

namespace {

using detail::Fault;

// The fault placed in its file.
files::ReadError error_in(const std::string& file, files::ReadError fault) {
    fault.file = file;
    return fault;
}
files::ReadError error_in(const std::string& file, Fault kind) { return error_in(file, detail::refused(kind)); }
files::ReadError io_error_in(const std::string& file, std::error_code io) {
    files::ReadError e;
    e.io = io;
    e.file = file;
    return e;
}
files::ReadError duplicate_glyph(const std::string& file, const std::string& glyph) {
    files::ReadError e = error_in(file, Fault::duplicate_glyph);
    e.name = glyph;
    return e;
}

// The UFOs being read at this moment: those read side by side share the processors (more
// threads than processors only wait on each other, and on the system's locks of open files).
std::atomic<unsigned> ufos_being_read{0};

struct ReadingUfo {
    ReadingUfo() { ++ufos_being_read; }
    ~ReadingUfo() { --ufos_being_read; }
    ReadingUfo(const ReadingUfo&) = delete;
    ReadingUfo& operator=(const ReadingUfo&) = delete;
};

// The threads that read the glyph files of one UFO.
unsigned glyph_file_workers() {
    const unsigned all = threads::worker_count(0);
    const unsigned sharing = std::max(1u, ufos_being_read.load());
    return std::max(1u, all / sharing);
}

// A plist file that may be missing (nullopt); an unreadable or broken one is an error.
std::expected<std::optional<Plist>, files::ReadError> optional_plist(const fs::path& p) {
    // Only a file that is not there is missing: a link loop or an unreadable folder is an error.
    auto text = files::read_bytes(p);
    if (!text && text.error() == std::errc::no_such_file_or_directory) return std::optional<Plist>{};
    if (!text) return std::unexpected(io_error_in(p.string(), text.error()));
    auto v = parse_plist(*text);
    if (!v) return std::unexpected(error_in(p.string(), std::move(v.error())));
    return std::optional<Plist>(std::move(*v));
}

// The fault of one entry of a layer's contents list, glyph name to file name: a file that is
// not a plain name in the folder, a glyph name the project refuses, or a glyph or a file that
// an earlier entry already names.
std::optional<files::ReadError> contents_entry_fault(const std::string& glyph, const Plist& file,
                                                     std::set<std::string_view>& glyphs_listed,
                                                     std::set<std::string_view>& files_listed) {
    if (!file.is_string()) return detail::refused(Fault::invalid_file_name);
    if (const auto fault = listed_file_fault(file.text)) {
        files::ReadError e = detail::refused(*fault);
        if (*fault == Fault::file_outside_folder) e.name = file.text;
        return e;
    }
    if (!model::valid_glyph_name(glyph)) {
        files::ReadError e = detail::refused(Fault::invalid_glyph_name);
        e.glyph = glyph;
        return e;
    }
    if (!glyphs_listed.insert(glyph).second) {
        files::ReadError e = detail::refused(Fault::duplicate_glyph);
        e.name = glyph;
        return e;
    }
    if (!files_listed.insert(file.text).second) {
        files::ReadError e = detail::refused(Fault::file_listed_twice);
        e.name = file.text;
        return e;
    }
    return std::nullopt;
}

// Whether a glyph file is a link that leads out of the UFO (`inside`, its canonical path): read,
// it would bring in a file the font does not hold, as a contents entry naming "../" would.
bool links_outside(const fs::path& file, const fs::path& inside) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(file, ec)) || ec) return false;
    const fs::path target = fs::weakly_canonical(file, ec);
    if (ec) return false;  // a broken link fails as the read says
    const fs::path relative = target.lexically_relative(inside);
    return relative.empty() || *relative.begin() == "..";
}

files::ReadError not_list(const fs::path& p, Fault kind) { return error_in(p.string(), kind); }

// The groups of groups.plist, when there is one.
std::expected<void, files::ReadError> read_groups(const fs::path& root, UfoFont& ufo) {
    auto groups = optional_plist(root / "groups.plist");
    if (!groups) return std::unexpected(groups.error());
    if (*groups) {
        if (!(*groups)->is_dict()) return std::unexpected(not_list(root / "groups.plist", Fault::not_dictionary));
        for (auto& [name, members] : (*groups)->dict) {
            if (!members.is_array()) return std::unexpected(not_list(root / "groups.plist", Fault::group_not_list));
            std::vector<std::string> list;
            for (auto& m : members.items) {
                if (!m.is_string()) return std::unexpected(not_list(root / "groups.plist", Fault::member_not_string));
                list.push_back(std::move(m.text));
            }
            ufo.groups.emplace(name, std::move(list));
        }
    }
    return {};
}

// The kerning of kerning.plist, when there is one.
std::expected<void, files::ReadError> read_kerning(const fs::path& root, UfoFont& ufo) {
    auto kerning = optional_plist(root / "kerning.plist");
    if (!kerning) return std::unexpected(kerning.error());
    if (*kerning) {
        if (!(*kerning)->is_dict()) return std::unexpected(not_list(root / "kerning.plist", Fault::not_dictionary));
        for (const auto& [first, seconds] : (*kerning)->dict) {
            if (!seconds.is_dict()) return std::unexpected(not_list(root / "kerning.plist", Fault::entry_not_dictionary));
            auto& row = ufo.kerning[first];
            for (const auto& [second, value] : seconds.dict) {
                if (!value.is_number()) return std::unexpected(not_list(root / "kerning.plist", Fault::value_not_number));
                row[second] = value.number;
            }
        }
    }
    return {};
}

// The layers' names and folders, the default layer (folder "glyphs") first.
std::expected<std::vector<std::pair<std::string, std::string>>, files::ReadError> layer_folders(const fs::path& root,
                                                                                           const std::string& path) {
    std::vector<std::pair<std::string, std::string>> layer_dirs;
    auto layercontents = optional_plist(root / "layercontents.plist");
    if (!layercontents) return std::unexpected(layercontents.error());
    if (*layercontents) {
        if (!(*layercontents)->is_array()) return std::unexpected(not_list(root / "layercontents.plist", Fault::not_array));
        for (const auto& entry : (*layercontents)->items) {
            if (!entry.is_array() || entry.items.size() != 2 || !entry.items[0].is_string() || !entry.items[1].is_string() ||
                listed_file_fault(entry.items[1].text))
                return std::unexpected(not_list(root / "layercontents.plist", Fault::invalid_entry));
            layer_dirs.emplace_back(entry.items[0].text, entry.items[1].text);
        }
    } else {
        layer_dirs.emplace_back("public.default", "glyphs");
    }
    auto def = std::find_if(layer_dirs.begin(), layer_dirs.end(), [](const auto& l) { return l.second == "glyphs"; });
    if (def == layer_dirs.end()) return std::unexpected(error_in(path, Fault::no_default_layer));
    std::rotate(layer_dirs.begin(), def, def + 1);
    return layer_dirs;
}


// The first value of the info that its OS/2, head, hhea, gasp, name or post field cannot hold.
// The table values (`model::TableValues`) are checked where they are read, each beside its
// key (`read_stated_values`): a bit list of numbers that are not whole, usage permissions that
// exclude each other, a PANOSE classification of fewer than ten digits, a number beyond its
// field, a record field beyond its table's, a value of another element than its key's. So are
// the master's line metrics (`read_stated_metrics`): one that is no finite number, or beyond
// the 16 bits of its field. Such a value is refused rather than written as another.
std::optional<files::ReadError> info_fault(const Plist& info) {
    if (auto fault = detail::stated_value_fault(info)) return fault;
    model::LineMetrics declared;
    return detail::read_stated_metrics(info, declared);
}

// The font's info and lib, each where the folder has it.
std::expected<void, files::ReadError> read_info(const fs::path& root, UfoFont& ufo) {
    auto info = optional_plist(root / "fontinfo.plist");
    if (!info) return std::unexpected(info.error());
    if (*info) {
        if (!(*info)->is_dict()) return std::unexpected(not_list(root / "fontinfo.plist", Fault::not_dictionary));
        if (auto fault = info_fault(**info)) return std::unexpected(error_in((root / "fontinfo.plist").string(), std::move(*fault)));
        ufo.info = std::move(**info);
    }
    return {};
}

std::expected<void, files::ReadError> read_lib(const fs::path& root, UfoFont& ufo) {
    auto lib = optional_plist(root / "lib.plist");
    if (!lib) return std::unexpected(lib.error());
    if (*lib) {
        if (!(*lib)->is_dict()) return std::unexpected(not_list(root / "lib.plist", Fault::not_dictionary));
        ufo.lib = std::move(**lib);
    }
    return {};
}

// The feature code, where the folder has it, its includes as written.
std::expected<void, files::ReadError> read_features(const fs::path& root, UfoFont& ufo) {
    if (auto text = files::read_bytes(root / "features.fea"); text) {
        // Text that is not UTF-8 is refused where it stands, as in the other files of the folder
        // (a comment's stray byte would otherwise reach the font and refuse its save).
        if (auto fault = detail::not_text(*text)) return std::unexpected(error_in((root / "features.fea").string(), std::move(*fault)));
        files::strip_bom(*text);
        // Included files stay included: the build reads them where the UFO's folder puts them.
        ufo.features = std::move(*text);
    } else if (text.error() != std::errc::no_such_file_or_directory) {
        return std::unexpected(io_error_in((root / "features.fea").string(), text.error()));
    }
    return {};
}

// The font's info, lib, groups, kerning and features, each where the folder has it: the info and
// lib (the lib is the largest file) beside the others, each into its own part of `ufo`. The
// fault reported is the first in that order, as when they were read one after the other.
std::expected<void, files::ReadError> read_font_files(const fs::path& root, UfoFont& ufo) {
    using Reader = std::expected<void, files::ReadError> (*)(const fs::path&, UfoFont&);
    static constexpr std::array<Reader, 2> first{read_info, read_lib};
    static constexpr std::array<Reader, 3> then{read_groups, read_kerning, read_features};
    std::expected<void, files::ReadError> read[2];
    threads::parallel_for(2, [&](std::size_t i) {
        for (Reader reader : i == 0 ? std::span<const Reader>(first) : std::span<const Reader>(then))
            if (read[i] = reader(root, ufo); !read[i]) return;
    }, {.workers = std::min(2u, threads::worker_count(0))});
    for (auto& r : read)
        if (!r) return r;
    return {};
}

// The layers and their glyphs: each layer's contents listed, its glyph files read side by
// side, then each layer's glyphs in name order, a name twice refused.
std::expected<void, files::ReadError> read_layers(const fs::path& root, const std::string& path,
                                             const std::vector<std::pair<std::string, std::string>>& layer_dirs,
                                             UfoFont& ufo) {
    std::error_code ec;
    struct Job {
        std::size_t layer;
        std::string name;   // the file's name in its layer folder
        std::string glyph;  // the glyph's name its contents list gives
    };
    std::vector<Job> jobs;
    // Each layer folder is opened once; its files are then opened by name.
    std::vector<fs::path> dirs;
    std::vector<std::unique_ptr<files::Folder>> opened;
    for (std::size_t li = 0; li < layer_dirs.size(); ++li) {
        UfoLayer layer;
        layer.name = layer_dirs[li].first;
        ufo.layers.push_back(std::move(layer));
        fs::path dir = root / layer_dirs[li].second;
        dirs.push_back(dir);
        opened.push_back(nullptr);
        // A layer folder must be one we can list: a link to itself would otherwise read as
        // a font without glyphs.
        const fs::file_status status = fs::status(dir, ec);
        if (li == 0 && status.type() == fs::file_type::not_found) continue;  // a font without glyphs
        if (ec && status.type() != fs::file_type::not_found) return std::unexpected(io_error_in(dir.string(), ec));
        if (status.type() == fs::file_type::directory) {
            fs::directory_iterator listing(dir, ec);
            if (ec) return std::unexpected(io_error_in(dir.string(), ec));
        }
        auto contents = optional_plist(dir / "contents.plist");
        if (!contents) return std::unexpected(contents.error());
        if (!*contents)
            return std::unexpected(error_in((dir / "contents.plist").string(), Fault::missing_file));
        if (!(*contents)->is_dict()) return std::unexpected(not_list(dir / "contents.plist", Fault::not_dictionary));
        std::set<std::string_view> glyphs_listed, files_listed;
        for (const auto& [name, file] : (*contents)->dict) {
            if (auto fault = contents_entry_fault(name, file, glyphs_listed, files_listed))
                return std::unexpected(error_in((dir / "contents.plist").string(), std::move(*fault)));
            jobs.push_back({li, file.text, name});
        }
        opened.back() = std::make_unique<files::Folder>(dir);
    }
    std::vector<std::expected<UfoGlyph, files::ReadError>> results(jobs.size(), std::unexpected(files::ReadError{}));
    const fs::path inside = fs::weakly_canonical(root, ec);
    threads::parallel_for(jobs.size(), [&](std::size_t i) {
        const Job& job = jobs[i];
        if (links_outside(dirs[job.layer] / job.name, inside)) {
            files::ReadError e = detail::refused(Fault::file_outside_folder);
            e.name = job.name;
            results[i] = std::unexpected(error_in((dirs[job.layer] / job.name).string(), std::move(e)));
            return;
        }
        const files::Folder& folder = *opened[job.layer];
        auto text = folder.is_open() ? folder.read_bytes(job.name) : files::read_bytes(dirs[job.layer] / job.name);
        if (!text) {
            // The error as read_file gives it, the file named by its whole path.
            results[i] = std::unexpected(io_error_in((dirs[job.layer] / job.name).string(), text.error()));
            return;
        }
        auto g = parse_glif(*text);
        if (!g) {
            // The glyph is named unless the fault's own words already name it.
            if (g.error().name.empty()) g.error().glyph = job.glyph;
            results[i] = std::unexpected(error_in((dirs[job.layer] / job.name).string(), std::move(g.error())));
        }
        else results[i] = std::move(*g);
    }, {.workers = glyph_file_workers(), .per_thread = 64});
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (!results[i]) return std::unexpected(results[i].error());
        ufo.layers[jobs[i].layer].glyphs.push_back(std::move(*results[i]));
    }
    for (auto& layer : ufo.layers) {
        std::sort(layer.glyphs.begin(), layer.glyphs.end(), [](const UfoGlyph& a, const UfoGlyph& b) { return a.name < b.name; });
        auto dup = std::adjacent_find(layer.glyphs.begin(), layer.glyphs.end(),
                                      [](const UfoGlyph& a, const UfoGlyph& b) { return a.name == b.name; });
        if (dup != layer.glyphs.end())
            return std::unexpected(duplicate_glyph(path, dup->name));
    }
    return {};
}

}  // namespace

std::expected<UfoFont, files::ReadError> read_ufo(const std::string& path, const ReadOptions& options) {
    const ReadingUfo reading;
    fs::path root(path);
    std::error_code ec;
    if (!fs::is_directory(root, ec))
        return std::unexpected(error_in(path, Fault::not_ufo));
    auto meta = optional_plist(root / "metainfo.plist");
    if (!meta) return std::unexpected(meta.error());
    if (!*meta) return std::unexpected(error_in(path, Fault::missing_metainfo));
    const Plist* version = (*meta)->find("formatVersion");
    if (!version || !version->is_number() || version->number < 2 || version->number > 3)
        return std::unexpected(error_in(path, Fault::unsupported_ufo_version));

    // The font's own files are read on a thread of their own while the layers are read here;
    // their faults come first, as when they were read first.
    UfoFont ufo;
    std::expected<void, files::ReadError> font_files, layers;
    std::exception_ptr font_files_fault, layers_fault;
    threads::beside(
        [&] {
            try {
                font_files = read_font_files(root, ufo);
            } catch (...) {
                font_files_fault = std::current_exception();
            }
        },
        [&] {
            try {
                auto folders = layer_folders(root, path);
                if (!folders) {
                    layers = std::unexpected(folders.error());
                } else {
                    if (options.layers)
                        // The default layer stays first.
                        std::erase_if(*folders, [&](const auto& layer) {
                            return layer.second != "glyphs" && !options.layers->contains(layer.first);
                        });
                    layers = read_layers(root, path, *folders, ufo);
                }
            } catch (...) {
                layers_fault = std::current_exception();
            }
        });
    if (font_files_fault) std::rethrow_exception(font_files_fault);
    if (!font_files) return std::unexpected(font_files.error());
    if (layers_fault) std::rethrow_exception(layers_fault);
    if (!layers) return std::unexpected(layers.error());
    return ufo;
}

namespace detail {

std::expected<void, files::ReadError> read_back(UfoFont& ufo, std::string_view file) {
    ufo.info = ufo.info.dict.empty() ? Plist{} : read_back(ufo.info);
    ufo.lib = ufo.lib.dict.empty() ? Plist{} : read_back(ufo.lib);
    decltype(ufo.groups) groups;
    for (auto& [name, members] : ufo.groups) {
        std::vector<std::string> list;
        list.reserve(members.size());
        for (const auto& m : members) list.push_back(read_back_text(m));
        groups.emplace(read_back_text(name), std::move(list));
    }
    ufo.groups = std::move(groups);
    model::KerningMap kerning;
    for (const auto& [first, row] : ufo.kerning) {
        if (row.empty()) continue;
        auto& kept = kerning[read_back_text(first)];
        for (const auto& [second, value] : row) kept[read_back_text(second)] = read_back_number(value);
    }
    ufo.kerning = std::move(kerning);
    for (auto& layer : ufo.layers) {
        layer.name = read_back_text(layer.name);
        threads::parallel_for(layer.glyphs.size(), [&](std::size_t k) { read_back(layer.glyphs[k]); }, {.per_thread = 64, .chunk = 16});
        std::sort(layer.glyphs.begin(), layer.glyphs.end(), [](const UfoGlyph& a, const UfoGlyph& b) { return a.name < b.name; });
        auto dup = std::adjacent_find(layer.glyphs.begin(), layer.glyphs.end(),
                                      [](const UfoGlyph& a, const UfoGlyph& b) { return a.name == b.name; });
        if (dup != layer.glyphs.end())
            return std::unexpected(duplicate_glyph(std::string(file), dup->name));
    }
    return {};
}

}  // namespace detail

namespace {

std::expected<void, lang::Text> put(const fs::path& p, std::string_view bytes) { return detail::write_file(p.string(), bytes); }

}  // namespace

std::expected<void, lang::Text> write_ufo(const UfoFont& ufo, const std::string& path) {
    fs::path root(path);
    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec) return std::unexpected(lang::io_text(ec, path));

    Plist meta;
    meta.set("creator", Plist::string("com.marblecove.quillery"));
    meta.set("formatVersion", Plist::integer(3));
    if (auto r = put(root / "metainfo.plist", write_plist(meta)); !r) return r;
    if (!ufo.info.dict.empty())
        if (auto r = put(root / "fontinfo.plist", write_plist(ufo.info)); !r) return r;
    if (!ufo.lib.dict.empty())
        if (auto r = put(root / "lib.plist", write_plist(ufo.lib)); !r) return r;
    if (!ufo.groups.empty()) {
        Plist g;
        for (const auto& [name, members] : ufo.groups) {
            Plist list = Plist::array();
            for (const auto& m : members) list.items.push_back(Plist::string(m));
            g.dict.emplace_back(name, std::move(list));
        }
        if (auto r = put(root / "groups.plist", write_plist(g)); !r) return r;
    }
    if (!ufo.kerning.empty()) {
        Plist k;
        for (const auto& [first, row] : ufo.kerning) {
            if (row.empty()) continue;
            Plist d;
            for (const auto& [second, value] : row)
                d.dict.emplace_back(second, value == std::trunc(value) ? Plist::integer(value) : Plist::real(value));
            k.dict.emplace_back(first, std::move(d));
        }
        if (!k.dict.empty())
            if (auto r = put(root / "kerning.plist", write_plist(k)); !r) return r;
    }
    if (!ufo.features.empty())
        if (auto r = put(root / "features.fea", ufo.features); !r) return r;

    std::set<std::string> used_dirs{"glyphs"};
    Plist layercontents = Plist::array();
    struct Job {
        const UfoGlyph* glyph;
        fs::path file;
    };
    std::vector<Job> jobs;
    for (std::size_t li = 0; li < ufo.layers.size(); ++li) {
        const auto& layer = ufo.layers[li];
        std::string dir_name = li == 0 ? "glyphs" : user_name_to_file_name(layer.name, used_dirs, "glyphs.", "");
        if (li) {
            std::string low = dir_name;
            for (auto& ch : low)
                if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
            used_dirs.insert(low);
        }
        layercontents.items.push_back(Plist::array({Plist::string(layer.name), Plist::string(dir_name)}));
        fs::path dir = root / dir_name;
        fs::create_directories(dir, ec);
        if (ec) return std::unexpected(lang::io_text(ec, dir.string()));
        std::set<std::string> used_files;
        Plist contents;
        for (const auto& g : layer.glyphs) {
            std::string file = user_name_to_file_name(g.name, used_files, "", ".glif");
            std::string low = file;
            for (auto& ch : low)
                if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
            used_files.insert(low);
            contents.dict.emplace_back(g.name, Plist::string(file));
            jobs.push_back({&g, dir / file});
        }
        std::sort(contents.dict.begin(), contents.dict.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        if (auto r = put(dir / "contents.plist", write_plist(contents)); !r) return r;
    }
    if (auto r = put(root / "layercontents.plist", write_plist(layercontents)); !r) return r;

    std::vector<std::optional<lang::Text>> errors(jobs.size());
    threads::parallel_for(jobs.size(), [&](std::size_t i) {
        if (auto r = put(jobs[i].file, write_glif(*jobs[i].glyph)); !r) errors[i] = r.error();
    }, {.per_thread = 64});
    for (const auto& e : errors)
        if (e) return std::unexpected(*e);
    return {};
}

}  // namespace quillery::ufo
