// Recent files and sandbox bookmarks.
#include <algorithm>

#include "app/settings/settings.h"

namespace quillery::settings {

namespace fs = std::filesystem;

namespace {

// Whether `path` lies inside `folder`, comparing whole components from the start.
bool lies_inside(const fs::path& path, const fs::path& folder) {
    // Splits a path into components, leaving out "." and the empty component that a trailing slash
    // yields, so "/home/u/" and "/home/u" compare alike.
    auto components = [](const fs::path& p) {
        std::vector<fs::path> parts;
        for (const auto& part : p) {
            if (part.empty() || part == ".") continue;
            parts.push_back(part);
        }
        return parts;
    };
    auto inner = components(path);
    auto outer = components(folder);
    // std::equal reads as many components from `inner` as `outer` has, so a longer `outer` must be
    // turned away first. "/home/u2/a" is not inside "/home/u", since "u2" and "u" differ; a folder
    // does lie inside itself.
    if (outer.size() > inner.size()) return false;
    return std::equal(outer.begin(), outer.end(), inner.begin());
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Two characters at a time from the start; pairs that are not two hexadecimal digits,
// and a lone character at the end, give nothing.
std::vector<std::uint8_t> decode_hex_pairs(std::string_view hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 2 <= hex.size(); i += 2) {
        int high = hex_digit(hex[i]), low = hex_digit(hex[i + 1]);
        if (high < 0 || low < 0) continue;
        // The pair "a7" gives 10 * 16 + 7 = 167.
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

}  // namespace

void Settings::push_recent(const fs::path& path, const Access& access) {
    std::error_code ec;
    fs::path resolved = fs::canonical(path, ec);
    // canonical() fails, for instance, on a path that does not exist; the path is then recorded as
    // given.
    if (ec) resolved = path;
    std::string text = path_text(resolved);
    // Erasing before inserting moves a known path to the front instead of listing it twice.
    std::erase(recent, text);
    recent.insert(recent.begin(), std::move(text));
    if (recent.size() > max_recent) recent.resize(max_recent);
    remember_access(resolved, access);
}

void Settings::remember_access(const fs::path& path, const Access& access) {
    if (!access.sandboxed()) return;
    if (auto home = access.home(); home && lies_inside(path, *home)) return;
    auto hex = access.bookmark_data(path);
    // A refusal returns before the erase below, so an older bookmark for this path stays in the
    // list.
    if (!hex) return;
    std::string text = path_text(path);
    std::erase_if(bookmarks, [&](const auto& entry) { return entry.first == text; });
    bookmarks.insert(bookmarks.begin(), {std::move(text), std::move(*hex)});
    if (bookmarks.size() > max_bookmarks) bookmarks.resize(max_bookmarks);
}

void Settings::restore_access(const Access& access) {
    if (!access.sandboxed()) return;
    // The list is emptied here and rebuilt in the same order, so an entry skipped by `continue` is
    // dropped.
    auto entries = std::exchange(bookmarks, {});
    bool changed = false;
    for (auto& [path, hex] : entries) {
        auto bytes = decode_hex_pairs(hex);
        if (bytes.empty()) {
            changed = true;
            continue;
        }
        auto resolved = access.resolve(bytes);
        if (!resolved || !resolved->path) {
            changed = true;
            continue;
        }
        std::string data = std::move(hex);
        // A stale bookmark has still resolved, so its entry is kept: with a new bookmark where one
        // is granted, otherwise with the old data.
        if (resolved->stale) {
            if (auto fresh = access.bookmark_data(fs::path(*resolved->path))) data = std::move(*fresh);
            changed = true;
        } else if (*resolved->path != path) {
            changed = true;
        }
        bookmarks.emplace_back(std::move(*resolved->path), std::move(data));
    }
    if (changed) (void)save();
}

}  // namespace quillery::settings
