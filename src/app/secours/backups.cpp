// The backup folder: copies of modified documents with their meta records, the crash
// markers of processes, the writer thread and the start-up scan.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <fmt/format.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "app/lang/lang.h"
#include "app/secours/secours.h"
#include "app/settings/settings.h"
#include "core/files/files.h"
#include "core/lang/lang.h"
#include "core/model/font.h"
#include "core/project/project.h"

namespace quillery::secours {

namespace fs = std::filesystem;

namespace {

// Age in seconds below which scan_recoverable takes a meta file for freshly written and asks
// run_ended about its process.
constexpr std::uint64_t recent_secs = 180;

std::uint32_t own_pid() { return static_cast<std::uint32_t>(::getpid()); }

// "+" then digits only, no overflow.
std::optional<std::uint64_t> parse_u64(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // The test comes before the multiplication because unsigned overflow wraps silently. With
        // 1844674407370955161 read so far, a next digit 5 passes and gives UINT64_MAX; a 6 lowers
        // the bound to 1844674407370955160 and is refused.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::expected<void, std::string> write_whole(bool english, const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return std::unexpected(lang::io_reason({errno, std::generic_category()}, english));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk may show only now; the stream is therefore tested
    // again after this.
    out.close();
    // EIO stands in when errno is zero, so that the reason never reads as a success.
    if (!out) return std::unexpected(lang::io_reason({errno ? errno : EIO, std::generic_category()}, english));
    return {};
}

bool has_json_extension(const fs::path& name) {
    const std::string text = name.filename().string();
    // The length test demands a stem: a file named just ".json" is refused.
    return text.size() > 5 && text.ends_with(".json");
}

// The first and last k characters around "…", k = (limit − 1) / 2.
std::string truncate_chars(const std::string& text, std::size_t limit) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    // Counts code points, not bytes or UTF-16 units, so the cuts below never split a surrogate
    // pair.
    const std::int32_t count = u.countChar32();
    if (limit == 0) limit = 1;
    if (static_cast<std::size_t>(count) <= limit) return text;
    // Room is kept for the ellipsis, then halved rounding down: a limit of 44 gives k = 21 and 43
    // characters in all, a limit of 45 gives k = 22 and exactly 45.
    const std::int32_t k = static_cast<std::int32_t>((limit - 1) / 2);
    const std::int32_t head_end = u.moveIndex32(0, k);
    const std::int32_t tail_start = u.moveIndex32(u.length(), -k);
    std::string head, tail;
    u.tempSubString(0, head_end).toUTF8String(head);
    u.tempSubString(tail_start).toUTF8String(tail);
    return head + "\u2026" + tail;
}

std::string to_nfc(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    // When ICU fails, the text goes back as it came; the caller only displays it.
    if (U_FAILURE(status)) return text;
    icu::UnicodeString out = nfc->normalize(icu::UnicodeString::fromUTF8(text), status);
    if (U_FAILURE(status)) return text;
    std::string result;
    out.toUTF8String(result);
    return result;
}

}  // namespace

std::uint64_t unix_now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    return secs < 0 ? 0 : static_cast<std::uint64_t>(secs);
}

fs::path backup_dir() {
    if (const char* dir = std::getenv("QUILLERY_SECOURS_DIR")) return fs::path(dir);
    return settings::app_support_dir() / "secours";
}

fs::path reports_dir() {
    const fs::path dir = backup_dir();
    const fs::path parent = dir.parent_path();
    // "/x/secours" gives "/x/plantages". A bare relative "secours" has an empty parent and the
    // root has no relative part, so both take the last line.
    if (dir.has_relative_path() && !parent.empty() && parent != dir) return parent / "plantages";
    return dir / "plantages";
}

std::string id_text(std::uint64_t id) { return fmt::format("{:016x}", id); }
fs::path copy_path(std::uint64_t id) { return backup_dir() / (id_text(id) + ".quillery"); }
fs::path meta_path(std::uint64_t id) { return backup_dir() / (id_text(id) + ".json"); }
fs::path marker_path(std::uint32_t pid) { return backup_dir() / fmt::format("plantage-{}", pid); }

std::uint64_t tick_secs() {
    const char* raw = std::getenv("QUILLERY_SECOURS_TICK");
    if (!raw || !files::is_valid_utf8(raw)) return 60;
    auto value = parse_u64(raw);
    if (!value) return 60;
    // "0" becomes 1 here, whereas "90s" fails to parse and has already given 60.
    return std::max<std::uint64_t>(*value, 1);
}

std::uint64_t new_document_id() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    const std::uint64_t clock = nanos < 0 ? 0 : static_cast<std::uint64_t>(nanos);
    // The shift puts the process id above the clock's low 40 bits, so two processes that read the
    // same nanosecond still get different ids when the low 24 bits of their process ids differ.
    return clock ^ (static_cast<std::uint64_t>(own_pid()) << 40);
}

std::expected<void, std::string> write_copy(bool english, std::uint64_t id, const model::Font& font,
                                            const std::optional<std::string>& path) {
    std::error_code ec;
    fs::create_directories(backup_dir(), ec);
    if (ec) return std::unexpected(lang::io_reason(ec, english));
    // The copy is written before its meta because the scan finds backups by their ".json" file and
    // deletes a meta that has no copy. If this save fails, no meta is written.
    if (auto saved = project::save(font, copy_path(id)); !saved) return std::unexpected(saved.error().text(english));
    return write_meta(english, id, font.info.family, path);
}

std::expected<void, std::string> write_meta(bool english, std::uint64_t id, std::string_view family,
                                            const std::optional<std::string>& path) {
    Meta meta;
    meta.id = id;
    // Invalid bytes in the family name are replaced rather than refused, so that an odd name does
    // not cost the user the backup.
    meta.family = files::is_valid_utf8(family) ? std::string(family) : settings::lossy_utf8(family);
    if (path && files::is_valid_utf8(*path)) meta.path = *path;
    meta.saved = unix_now();
    meta.pid = own_pid();
    // Rewriting the file also renews its modification time, which scan_recoverable compares with
    // recent_secs.
    return write_whole(english, meta_path(id), meta_text(meta));
}

bool has_copy(std::uint64_t id) {
    std::error_code ec;
    return fs::exists(copy_path(id), ec);
}

void remove_copy(std::uint64_t id) {
    std::error_code ec;
    // The copy goes first: if the second removal does not happen, the meta left behind is an
    // orphan that the scan can clear. A copy left without its meta would be listed nowhere.
    fs::remove(copy_path(id), ec);
    fs::remove(meta_path(id), ec);
}

namespace {

// Joins on destruction, since destroying a joinable std::thread ends the program. Dropping the
// last BackupWriter that holds it therefore blocks until the copy is written.
struct WriterThread {
    std::thread thread;
    ~WriterThread() {
        if (thread.joinable()) thread.join();
    }
};

}  // namespace

std::expected<BackupWriter, std::string> spawn_writer(bool english, std::uint64_t id, std::uint64_t revision, model::Font font,
                                                      std::optional<std::string> path) {
    BackupWriter writer;
    writer.id = id;
    writer.revision = revision;
    writer.shared = std::make_shared<BackupWriter::Shared>();
    auto holder = std::make_shared<WriterThread>();
    try {
        // The thread owns its font and path and shares only the result block, so the caller may go
        // on editing its own document while the copy is written.
        holder->thread = std::thread([shared = writer.shared, id, font = std::move(font), path = std::move(path)] {
            pthread_setname_np(pthread_self(), "secours");
            // An exception leaving a thread function would terminate the process, so each one
            // becomes an error result.
            try {
                // The writer's failure is worded in French, like the log line that shows it.
                shared->result = write_copy(false, id, font, path);
            } catch (...) {
                shared->result = std::unexpected(std::string("erreur interne pendant la copie"));
            }
            // This must come after the result is set: the release pairs with the acquire in
            // finished(), so whoever reads true also sees the complete result.
            shared->finished.store(true, std::memory_order_release);
        });
    } catch (const std::system_error& e) {
        return std::unexpected(lang::io_reason(e.code(), english));
    }
    // The holder is stored as shared_ptr<void>, which still runs the WriterThread destructor and
    // keeps that type out of the header.
    writer.thread = std::move(holder);
    return writer;
}

std::expected<void, std::string> wait_writer(BackupWriter writer) {
    // The cast is valid because spawn_writer stores a WriterThread here. The writer must come from
    // a successful spawn_writer, as its shared block is read without a null test.
    auto* holder = static_cast<WriterThread*>(writer.thread.get());
    // Copies of a BackupWriter share one thread, so a later wait finds it already joined and just
    // reads the same result.
    if (holder && holder->thread.joinable()) holder->thread.join();
    if (!writer.shared->finished.load(std::memory_order_acquire))
        return std::unexpected(std::string("erreur interne pendant la copie"));
    return writer.shared->result;
}

bool run_ended(std::uint32_t pid) {
    // Zero must not reach kill, where it would mean the caller's whole process group.
    if (pid == 0 || pid == own_pid()) return false;
    // A larger number would turn negative in pid_t and address a process group; no process can
    // bear it, so its run is over.
    if (pid > static_cast<std::uint32_t>(INT32_MAX)) return true;
    // The kill(2) liveness probe answers what the `kill -0` program would, without a
    // process spawn or a message in the user's locale to decode.
    if (::kill(static_cast<pid_t>(pid), 0) == 0) return false;
    if (errno == ESRCH) return true;
    std::error_code ec;
    // What is left is mostly EPERM: some process has that number but belongs to another user,
    // perhaps after the number was reused. The crash marker then decides.
    return fs::exists(marker_path(pid), ec);
}

bool is_live_instance(std::uint32_t pid) {
    if (pid == own_pid()) return true;
    if (pid == 0 || pid > static_cast<std::uint32_t>(INT32_MAX)) return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
    std::error_code ec1, ec2;
    // Comparing the executables tells a running instance from another program that has since
    // received the same process id. A link that cannot be read counts as not live.
    const fs::path theirs = fs::read_symlink(fmt::format("/proc/{}/exe", pid), ec1);
    const fs::path ours = fs::read_symlink("/proc/self/exe", ec2);
    return !ec1 && !ec2 && theirs == ours;
}

// Works in two passes: the first reads the metas and gathers the entries and the process ids they
// name, the second removes markers whose process id no readable meta names.
std::vector<RecoveryEntry> scan_recoverable() {
    std::vector<RecoveryEntry> entries;
    const fs::path dir = backup_dir();
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    // A folder that is missing or unreadable gives an empty list, not an error.
    if (ec) return entries;
    std::vector<std::uint32_t> seen;
    const auto now = fs::file_time_type::clock::now();
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::path file = it->path();
        if (!has_json_extension(file)) continue;
        auto text = files::read_text(file);
        if (!text) continue;
        auto meta = read_meta(false, *text);
        if (!meta) continue;
        // Recorded before any test can skip the meta, so that the marker run_ended may need for
        // this process survives the second pass.
        seen.push_back(meta->pid);
        std::error_code tec;
        const auto mtime = fs::last_write_time(file, tec);
        if (!tec) {
            const auto age = std::chrono::duration_cast<std::chrono::seconds>(now - mtime).count();
            // A meta written 100 seconds ago is passed over while its process runs, but offered at
            // once if the run has ended. At 200 seconds, or with a file time in the future, only
            // the next test can hold it back.
            if (age >= 0 && static_cast<std::uint64_t>(age) < recent_secs && !run_ended(meta->pid)) continue;
        }
        // An idle instance refreshes nothing, yet its documents are still open there.
        if (is_live_instance(meta->pid)) continue;
        std::error_code cec;
        const fs::path copy = copy_path(meta->id);
        // A meta without its copy has nothing to recover, so it is deleted during the scan.
        if (!fs::exists(copy, cec)) {
            fs::remove(file, cec);
            continue;
        }
        entries.push_back({std::move(*meta), copy});
    }
    fs::directory_iterator again(dir, ec);
    if (!ec) {
        for (; again != fs::directory_iterator(); again.increment(ec)) {
            if (ec) break;
            const std::string name = settings::lossy_utf8(again->path().filename().string());
            if (!name.starts_with("plantage-")) continue;
            // Nine is the length of "plantage-"; a name whose rest is not a plain number is left
            // alone.
            auto pid = parse_u64(std::string_view(name).substr(9));
            if (!pid || *pid > UINT32_MAX) continue;
            const auto p = static_cast<std::uint32_t>(*pid);
            // This process's own marker is kept too, so calling write_marker before the scan is
            // harmless.
            if (p == own_pid() || std::find(seen.begin(), seen.end(), p) != seen.end()) continue;
            std::error_code rec;
            fs::remove(again->path(), rec);
        }
    }
    // Newest first; equal times keep the order in which the folder listed them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const RecoveryEntry& a, const RecoveryEntry& b) { return a.meta.saved > b.meta.saved; });
    return entries;
}

void write_marker() {
    std::error_code ec;
    // run_ended looks at whether the marker exists, not at the time written in it.
    fs::create_directories(backup_dir(), ec);
    (void)write_whole(false, marker_path(own_pid()), std::to_string(unix_now()));
}

std::string age_text(bool english, std::uint64_t saved, std::uint64_t now) {
    // A save time ahead of the clock, as after the clock is set back, counts as age 0 instead of
    // wrapping to a huge number.
    const std::uint64_t a = now > saved ? now - saved : 0;
    if (a < 60) return lang::tr(english, "à l’instant", "just now");
    if (a < 3600) return lang::tr(english, fmt::format("il y a {}\u00a0min", a / 60), fmt::format("{} min ago", a / 60));
    // Hours run up to 47, so days start at 2 and the plural always fits: 172799 seconds gives 47
    // h, 172800 gives 2 days.
    if (a < 172800) return lang::tr(english, fmt::format("il y a {}\u00a0h", a / 3600), fmt::format("{} h ago", a / 3600));
    return lang::tr(english, fmt::format("il y a {}\u00a0jours", a / 86400), fmt::format("{} days ago", a / 86400));
}

std::string age_text(bool english, std::uint64_t saved) { return age_text(english, saved, unix_now()); }

std::string path_text(bool english, const Meta& meta) {
    if (!meta.path) return lang::tr(english, "jamais enregistrée", "never saved");
    std::string text = *meta.path;
    if (const char* home = std::getenv("HOME"); home && *home) {
        const fs::path h = fs::path(home).lexically_normal();
        const fs::path p = fs::path(*meta.path).lexically_normal();
        // Compares whole components, not characters, so a home of "/home/ann" does not match
        // "/home/anna/x".
        auto [hi, pi] = std::mismatch(h.begin(), h.end(), p.begin(), p.end());
        // A trailing empty component of the home path ("/home/a/") matches anything.
        if (hi != h.end() && hi->empty()) ++hi;
        if (hi == h.end()) {
            fs::path rest;
            for (; pi != p.end(); ++pi) rest /= *pi;
            text = "~/" + rest.string();
        }
    }
    // The order matters: the text is made valid UTF-8, then composed, then cut, so that an
    // accented letter stored as two code points counts as one where a composed form exists.
    return truncate_chars(to_nfc(settings::lossy_utf8(text)), 44);
}

std::vector<std::string> list_copies() {
    std::vector<std::string> labels;
    std::error_code ec;
    fs::directory_iterator it(backup_dir(), ec);
    if (ec) return labels;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (!has_json_extension(it->path())) continue;
        auto text = files::read_text(it->path());
        if (!text) continue;
        auto meta = read_meta(false, *text);
        if (!meta) continue;
        // The low 16 bits of the id tell apart documents of the same family: an id ending in 0a3f
        // shows "(0a3f)". Unlike the scan, this neither checks for the copy nor deletes anything.
        labels.push_back(fmt::format("{} ({:04x})", meta->family, meta->id & 0xFFFF));
    }
    std::sort(labels.begin(), labels.end());
    return labels;
}

}  // namespace quillery::secours
