// The application-support folder and whole-file writing.
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <spdlog/spdlog.h>

#include "app/settings/settings.h"
#include "core/files/files.h"
#include "core/lang/lang.h"

namespace quillery::settings {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> home_folder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return fs::path(home);
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr && *pw->pw_dir != '\0')
        return fs::path(pw->pw_dir);
    return std::nullopt;
}

// The folder that holds the application folders: XDG's configuration home. A relative
// XDG_CONFIG_HOME is invalid by the XDG rules and ignored like an empty one.
fs::path base_folder() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') return fs::path(xdg);
    if (auto home = home_folder()) return *home / ".config";
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    return ec ? fs::path("/tmp") : tmp;
}

// Copies the earlier product's settings into place, whole or not at all: a copy cut
// short would otherwise be taken for a damaged file.
void copy_earlier_settings(const fs::path& earlier, const fs::path& target) {
    auto bytes = files::read_bytes(earlier);
    if (!bytes) {
        spdlog::info("earlier settings {} not copied: {}", earlier.string(), bytes.error().message());
        return;
    }
    if (auto written = files::write_atomic(target, *bytes, 0600); !written)
        spdlog::warn("earlier settings not copied to {}: {}", target.string(), written.error().message());
}

}  // namespace

// Linux has no app sandbox: no bookmark is ever made or resolved, and the stored list
// stays as the file gave it.
class LinuxAccess final : public Access {
public:
    bool sandboxed() const override { return false; }
    std::optional<fs::path> home() const override { return home_folder(); }
    std::optional<std::string> bookmark_data(const fs::path&) const override { return std::nullopt; }
    std::optional<Resolved> resolve(std::span<const std::uint8_t>) const override { return std::nullopt; }
};

const Access& platform_access() {
    static const LinuxAccess access;
    return access;
}

fs::path app_support_dir() {
    const fs::path base = base_folder();
    const fs::path folder = base / "quillery";
    std::error_code ec;
    fs::create_directories(folder, ec);  // a failure shows up later as a missing file
    const fs::path file = folder / "settings.json";
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) return folder;
    const fs::path earlier = base / "sorrelwyn" / "settings.json";
    if (::stat(earlier.c_str(), &st) == 0) copy_earlier_settings(earlier, file);
    return folder;
}

std::string lossy_utf8(std::string_view bytes) {
    if (files::is_valid_utf8(bytes)) return std::string(bytes);
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size() + 8);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // Length of the sequence and the allowed range of its second byte.
        std::size_t need = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) need = 1;
        else if (c == 0xE0) need = 2, lo = 0xA0;
        else if (c >= 0xE1 && c <= 0xEC) need = 2;
        else if (c == 0xED) need = 2, hi = 0x9F;
        else if (c >= 0xEE && c <= 0xEF) need = 2;
        else if (c == 0xF0) need = 3, lo = 0x90;
        else if (c >= 0xF1 && c <= 0xF3) need = 3;
        else if (c == 0xF4) need = 3, hi = 0x8F;
        if (need == 0) {
            out += replacement;
            ++i;
            continue;
        }
        // The longest valid prefix is replaced as one unit (the maximal subpart).
        std::size_t j = i + 1;
        bool ok = true;
        for (std::size_t k = 0; k < need; ++k, ++j) {
            unsigned char lower = k == 0 ? lo : 0x80, upper = k == 0 ? hi : 0xBF;
            if (j >= n || p[j] < lower || p[j] > upper) {
                ok = false;
                break;
            }
        }
        if (ok) out.append(bytes.substr(i, need + 1));
        else out += replacement;
        i = j;
    }
    return out;
}

std::string path_text(const fs::path& path) { return lossy_utf8(path.native()); }

}  // namespace quillery::settings
