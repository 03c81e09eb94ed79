// Project text in and out, and the atomic save.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/board/board.h"
#include "core/files/files.h"
#include "core/lang/lang.h"
#include "core/loaded/loaded.h"
#include "core/project/board_items.h"
#include "core/project/project.h"
#include "core/project/records.h"

namespace quillery::project {

namespace {

bool has_mounted_board(const model::Font& font) {
    for (const auto& g : font.glyphs)
        if (board::mounted_index(g.name)) return true;
    return false;
}

// Unicode white space, as the emptiness test of a file counts it.
bool only_white_space(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
            ++i;
            continue;
        }
        auto rest = text.substr(i);
        auto starts = [&](std::string_view p) { return rest.substr(0, p.size()) == p; };
        if (starts("\xC2\x85") || starts("\xC2\xA0")) {
            i += 2;
            continue;
        }
        if (starts("\xE1\x9A\x80") || starts("\xE2\x80\xA8") || starts("\xE2\x80\xA9") ||
            starts("\xE2\x80\xAF") || starts("\xE2\x81\x9F") || starts("\xE3\x80\x80") ||
            (rest.size() >= 3 && c == 0xE2 && static_cast<unsigned char>(rest[1]) == 0x80 &&
             static_cast<unsigned char>(rest[2]) >= 0x80 && static_cast<unsigned char>(rest[2]) <= 0x8A)) {
            i += 3;
            continue;
        }
        return false;
    }
    return true;
}

// Room for the whole text at once, so that the buffer is not copied while it grows:
// about 40 bytes per node, a few hundred per layer and glyph.
std::size_t estimated_size(const model::Font& font) {
    std::size_t bytes = 1 << 16;
    for (const auto& g : font.glyphs) {
        bytes += 200;
        for (const auto& [key, layer] : g.layers) {
            bytes += 160 + 60 * (layer.components.size() + layer.anchors.size());
            for (const auto& c : layer.contours) bytes += 40 + 42 * c.nodes.size();
        }
    }
    return bytes;
}

// A text of many megabytes is a fresh block of the system each time: asking for large pages
// spares most of the page faults that filling it would cost. Only advice; nothing changes
// when it is refused.
void advise_large_pages(std::string& out) {
    constexpr std::uintptr_t large = std::uintptr_t{2} << 20;
    if (out.capacity() < 4 * large) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(out.data());
    const std::uintptr_t from = (begin + large - 1) & ~(large - 1);
    const std::uintptr_t to = (begin + out.capacity()) & ~(large - 1);
    if (to > from) (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// The system's reason, worded as every save words it, in both languages.
lang::Text system_text(int error) { return lang::io_text(std::error_code(error, std::generic_category())); }

// The failure of a rewrite in place after the previous version was kept.
lang::Text kept_text(int error, const std::filesystem::path& kept) {
    const lang::Text reason = system_text(error);
    return {fmt::format("{} (previous version kept in {})", reason.detail, kept.string()),
            fmt::format("{} (version précédente gardée dans {})", reason.detail_fr, kept.string())};
}

bool write_all_at(int fd, std::string_view bytes, off_t offset, int& error) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Where the previous version of a file rewritten in place is kept: a name of its own in the
// keep folder, so that neither another save nor a backup copy ever replaces it.
std::filesystem::path previous_copy_path(const std::filesystem::path& keep_folder, const std::filesystem::path& target) {
    static std::atomic<unsigned> serial{0};
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
    return keep_folder / fmt::format("{}.precedente-{}-{}-{}.quillery", target.stem().string(), secs, ::getpid(),
                                     serial.fetch_add(1));
}

// The in-place road, for a folder that refuses new files: the target is rewritten over
// its old bytes. A kill during that write would leave a mix of new and old bytes, so the
// previous version is first copied whole into the keep folder, and the rewrite refused when
// there is none or that copy cannot be made; `before_rewrite` is told where the copy is
// before the first byte is written. A write that fails part-way puts the old bytes back.
std::expected<void, lang::Text> write_in_place(const std::filesystem::path& path, std::string_view text,
                                                bool existed, int first_error,
                                                const std::filesystem::path& keep_folder,
                                                const std::function<void(const std::filesystem::path&)>& before_rewrite) {
    std::string old;
    std::filesystem::path kept;
    if (existed) {
        // Never rewritten in place without a whole copy of what stands there.
        if (keep_folder.empty()) {
            const lang::Text reason = system_text(first_error);
            return std::unexpected(lang::Text{
                reason.detail + ": the folder takes no new file and no folder can keep the previous version during a "
                                "rewrite in place; nothing was written",
                reason.detail_fr + " : le dossier n’accepte pas de nouveau fichier et aucun dossier ne peut garder la "
                                   "version précédente pendant une réécriture sur place ; rien n’a été écrit"});
        }
        auto bytes = files::read_bytes(path);
        // Without the old bytes a failed write could not be undone: refuse instead.
        if (!bytes) return std::unexpected(system_text(first_error));
        old = std::move(*bytes);
        std::error_code ec;
        std::filesystem::create_directories(keep_folder, ec);
        kept = previous_copy_path(keep_folder, path);
        if (!ec) {
            // Its temporary is one of the target's, in the keep folder: a kill during the copy
            // leaves one the next copy sweeps, as a save sweeps the target's own.
            if (auto copied = files::write_atomic(kept, old, 0600, path); !copied) ec = copied.error();
        }
        if (ec) {
            const lang::Text reason = system_text(first_error), copy = lang::io_text(ec);
            return std::unexpected(lang::Text{
                fmt::format("{} (the previous version could not be copied into {}: {}; nothing was written)", reason.detail,
                            keep_folder.string(), copy.detail),
                fmt::format("{} (la version précédente n’a pas pu être copiée dans {} : {} ; rien n’a été écrit)",
                            reason.detail_fr, keep_folder.string(), copy.detail_fr)});
        }
        if (before_rewrite) before_rewrite(kept);
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        if (!kept.empty()) ::unlink(kept.c_str());  // nothing was touched
        return std::unexpected(system_text(error));
    }
    int error = 0;
    bool ok = write_all_at(fd, text, 0, error);
    if (ok && ::ftruncate(fd, static_cast<off_t>(text.size())) != 0) {
        error = errno;
        ok = false;
    }
    if (ok && ::fsync(fd) != 0 && errno != EINVAL) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        int ignored = 0;
        if (existed) {
            write_all_at(fd, old, 0, ignored);
            (void)::ftruncate(fd, static_cast<off_t>(old.size()));
            (void)::fsync(fd);
        }
        ::close(fd);
        if (!existed) ::unlink(path.c_str());  // ours: nothing stood there before
        if (!kept.empty()) return std::unexpected(kept_text(error, kept));
        return std::unexpected(system_text(error));
    }
    if (::close(fd) != 0) {
        const int closed = errno;
        if (!kept.empty()) return std::unexpected(kept_text(closed, kept));
        return std::unexpected(system_text(closed));
    }
    // The new version is whole on disk: the copy of the old one has served.
    if (!kept.empty()) ::unlink(kept.c_str());
    return {};
}

void sync_folder(const std::filesystem::path& path) {
    auto folder = path.parent_path();
    if (folder.empty()) folder = ".";
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

std::filesystem::path temp_path(const std::filesystem::path& target) {
    auto tmp = target;
    tmp.replace_extension("quillery.tmp");
    return tmp;
}

std::expected<void, files::ReadError> check_reopens(std::string_view text) {
    using Kind = files::ReadError::Kind;
    if (auto at = files::invalid_utf8_at(text)) {
        files::ReadError e;
        e.kind = Kind::would_not_reopen_utf8;
        e.offset = *at;
        return std::unexpected(std::move(e));
    }
    if (auto read = json::read_document<model::Font>(text, rec::read_font); !read) {
        read.error().kind = Kind::would_not_reopen;
        return std::unexpected(std::move(read.error()));
    }
    return {};
}

std::optional<std::uint32_t> format_version(std::string_view tag) {
    constexpr std::string_view prefix = "quillery/";
    if (tag.size() < prefix.size() || tag.substr(0, prefix.size()) != prefix) return std::nullopt;
    auto rest = tag.substr(prefix.size());
    rest = rest.substr(0, rest.find('.'));
    if (!rest.empty() && rest[0] == '+') rest.remove_prefix(1);
    if (rest.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : rest) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::expected<std::string, std::string> to_json(const model::Font& font) {
    if (has_mounted_board(font)) {
        model::Font copy = font;
        board::unmount_all(copy);
        return to_json(copy);
    }
    std::string out;
    out.reserve(estimated_size(font));
    advise_large_pages(out);
    if (!font.is_finite()) {
        model::Font copy = font;
        copy.sanitize();
        rec::write_font(out, copy);
    } else {
        rec::write_font(out, font);
    }
    return out;
}

std::expected<model::Font, files::ReadError> from_json(std::string_view text) {
    if (only_white_space(text)) {
        files::ReadError e;
        e.kind = files::ReadError::Kind::empty_project;
        return std::unexpected(std::move(e));
    }
    auto font = json::read_document<model::Font>(text, rec::read_font);
    if (!font) {
        font.error().kind = files::ReadError::Kind::invalid_project;
        return font;
    }
    loaded::finish(*font);
    return font;
}

std::optional<std::string> stored_format(std::string_view text) {
    json::Reader r(text);
    bool is_array = false;
    if (!r.enter_record("struct Font", is_array)) return std::nullopt;
    std::string tag;
    bool first = true, more = false;
    if (is_array) {
        // The array form holds the keys' values in table order: the tag comes first.
        if (!r.next_element(first, more) || !more || r.peek() != '"' || !r.read_string(tag)) return std::nullopt;
        return tag;
    }
    std::string_view key;
    while (r.next_key(first, key, more) && more) {
        if (key == "format") {
            if (r.peek() != '"' || !r.read_string(tag)) return std::nullopt;
            return tag;
        }
        if (!r.skip_value()) return std::nullopt;
    }
    return std::nullopt;
}

bool is_project_tag(std::string_view tag) { return tag.starts_with("quillery/") || tag.starts_with("sorrelwyn/"); }

std::expected<model::Font, files::ReadError> load(const std::filesystem::path& path) {
    using Kind = files::ReadError::Kind;
    files::ReadError e;
    auto text = files::read_bytes(path);
    if (!text) {
        e.io = text.error();
        return std::unexpected(std::move(e));
    }
    if (files::is_utf16(*text)) {
        e.kind = Kind::utf16;
        return std::unexpected(std::move(e));
    }
    // A byte order mark an editor put first is no part of the project text.
    files::strip_bom(*text);
    if (auto at = files::invalid_utf8_at(*text)) {
        e.kind = Kind::not_utf8;
        files::place_at(e, *text, *at);
        return std::unexpected(std::move(e));
    }
    auto font = from_json(*text);
    if (!font) return font;
    // Every project text the writer makes starts with its tag. Without one (any other JSON
    // object or array would read as an empty font) the file is not ours: say so rather than
    // open an empty font.
    const auto tag = stored_format(*text);
    if (!tag || !is_project_tag(*tag)) {
        e.kind = Kind::not_project;
        return std::unexpected(std::move(e));
    }
    return font;
}

std::expected<void, lang::Text> save(const model::Font& font, const std::filesystem::path& path,
                                     const std::filesystem::path& keep_folder,
                                     const std::function<void(const std::filesystem::path&)>& before_rewrite) {
    auto text = to_json(font);
    if (!text) return std::unexpected(lang::Text::as_written(text.error()));

    if (auto reopens = check_reopens(*text); !reopens) return std::unexpected(reopens.error().texts());
    if (auto fit = files::check_replaceable(path); !fit) return std::unexpected(lang::io_text(fit.error()));

    struct stat st {};
    const bool existed = ::stat(path.c_str(), &st) == 0;
    if (existed && (st.st_mode & 0222) == 0) return std::unexpected(lang::Text{"read-only file", "fichier en lecture seule"});

    files::remove_stale_temporaries(path);

    // A temporary of a name no other writer uses, made afresh (a link or stray file in the
    // way is never written through): two processes or threads saving the same target never
    // touch each other's temporary, and only our own is ever removed.
    std::filesystem::path tmp;
    int fd = -1;
    int error = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp = files::fresh_temporary_path(path);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        error = fd < 0 ? errno : 0;
        if (error != EEXIST) break;
    }
    if (fd >= 0) {
        bool ok = write_all_at(fd, *text, 0, error);
        if (ok && ::fsync(fd) != 0 && errno != EINVAL) {
            error = errno;
            ok = false;
        }
        if (ok && existed) {
            while (::fchmod(fd, st.st_mode & 07777) != 0 && errno == EINTR) {
            }
        }
        if (::close(fd) != 0 && ok) {
            error = errno;
            ok = false;
        }
        if (!ok) ::unlink(tmp.c_str());
        else error = 0;
    }
    if (error == EACCES || error == EPERM) return write_in_place(path, *text, existed, error, keep_folder, before_rewrite);
    if (error != 0) return std::unexpected(system_text(error));
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int failed = errno;
        ::unlink(tmp.c_str());  // ours, and of no use now
        return std::unexpected(system_text(failed));
    }
    sync_folder(path);
    return {};
}

// ---- Shared record forms

void write_font(std::string& out, const model::Font& font) { rec::write_font(out, font); }
bool read_font(json::Reader& r, model::Font& font) { return rec::read_font(r, font); }
void write_layer(std::string& out, const model::Layer& layer) { rec::write_layer(out, layer); }
bool read_layer(json::Reader& r, model::Layer& layer) { return rec::read_layer(r, layer); }
void write_contours(std::string& out, const std::vector<model::Contour>& contours) {
    json::List<rec::ContourC>::write(out, contours);
}
bool read_contours(json::Reader& r, std::vector<model::Contour>& contours) {
    return json::List<rec::ContourC>::read(r, contours);
}
void write_components(std::string& out, const std::vector<model::Component>& components) {
    json::List<rec::ComponentC>::write(out, components);
}
bool read_components(json::Reader& r, std::vector<model::Component>& components) {
    return json::List<rec::ComponentC>::read(r, components);
}
void write_board_items(std::string& out, const std::vector<board::BoardItem>& items) {
    json::List<rec::BoardItemC>::write(out, items);
}
bool read_board_items(json::Reader& r, std::vector<board::BoardItem>& items) {
    return json::List<rec::BoardItemC>::read(r, items);
}

}  // namespace quillery::project
