// Loading and saving settings.json.
#include <cerrno>
#include <sys/stat.h>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "app/automation/automation.h"
#include "app/settings/settings.h"
#include "core/files/files.h"
#include "core/lang/lang.h"

namespace quillery::settings {

namespace fs = std::filesystem;

namespace {

// Moves an unusable settings file out of the way under a name no other file has, so the
// next save cannot destroy what may be the user's only copy of hand-made preferences.
std::optional<fs::path> keep_damaged(const fs::path& file) {
    // For settings.json the names tried are settings.json.damaged, then settings.json.damaged-2
    // and so on up to -1000. When all are taken, the file stays where it is.
    for (int n = 1; n <= 1000; ++n) {
        fs::path aside = file;
        aside += n == 1 ? std::string(".damaged") : fmt::format(".damaged-{}", n);
        struct stat st {};
        // lstat does not follow links, so a dangling symbolic link counts as a taken name too. The
        // test is needed because a rename on Linux silently replaces an existing file.
        if (::lstat(aside.c_str(), &st) == 0) continue;
        std::error_code ec;
        fs::rename(file, aside, ec);
        if (ec) return std::nullopt;
        return aside;
    }
    return std::nullopt;
}

}  // namespace

Settings Settings::load() { return load_file(app_support_dir() / "settings.json"); }

Settings Settings::load_file(const fs::path& file) {
    auto bytes = files::read_bytes(file);
    if (!bytes) {
        // A missing file gives the defaults without a log line. After any other read error the
        // file is not moved aside, since its content was never examined.
        if (bytes.error() != std::errc::no_such_file_or_directory)
            spdlog::warn("settings {} not read ({}); defaults used", file.string(), bytes.error().message());
        return make_default();
    }
    std::string reason;
    if (!files::is_valid_utf8(*bytes)) {
        reason = "not UTF-8 text";
    } else if (auto parsed = from_json(false, *bytes)) {  // the reader's French words in the log
        return std::move(*parsed);
    } else {
        reason = parsed.error();
    }
    // Reached only when the bytes were read but are not UTF-8 or do not parse; reason holds which.
    if (auto aside = keep_damaged(file))
        spdlog::warn("settings {} unusable ({}); kept as {}, defaults used", file.string(), reason, aside->string());
    else
        spdlog::warn("settings {} unusable ({}); defaults used", file.string(), reason);
    return make_default();
}

std::expected<void, std::string> Settings::save() const {
    // The caller sees success although nothing is written.
    if (automation::automation_mode) return {};
    return save_file(app_support_dir() / "settings.json");
}

std::expected<void, std::string> Settings::save_file(const fs::path& file) const {
    // Mode 0600 lets only the owner read and write the file. A failure is worded in this record's
    // own language, then both logged and returned.
    auto written = files::write_atomic(file, to_json(), 0600);
    if (written) return {};
    std::string reason = lang::io_reason(written.error(), lang == Lang::En);
    std::string message = lang == Lang::En
                              ? fmt::format("Could not save the settings to {}: {}", file.string(), reason)
                              : fmt::format("Impossible d’enregistrer les réglages dans {}\u00a0: {}", file.string(), reason);
    spdlog::error("{}", message);
    return std::unexpected(message);
}

}  // namespace quillery::settings
