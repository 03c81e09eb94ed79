/*
 * Keeps the last user action and the last internal error in memory, and turns them into text
 * reports on disk that can be listed, labelled and mailed. Errors come in through the panic hook
 * or a catch block and wait in one slot until write_report or take_caught empties it. Fatal
 * signals take a separate path: the handler writes its own shorter report from paths that
 * install_hook prepared. Both paths name files by the same UTC stamp, so sorting the names puts
 * the days and seconds in order, and the listing and the pruning rely on that.
 */
#include "app/plantage/plantage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <cstring>
#include <exception>
#include <fstream>
#include <mutex>

#include <fmt/format.h>

#include "app/secours/secours.h"
#include "app/platform/platform.h"
#include "core/edit/edit.h"
#include "core/files/files.h"
#include "core/panic/panic.h"

namespace quillery::plantage {

namespace fs = std::filesystem;

namespace {

// Each mutex guards the value declared right after it. No function here holds two of them at once,
// so there is no lock order to respect; keep it so when adding code.
std::mutex action_mutex;
std::string last_action;
std::mutex action_at_mutex;
std::optional<std::chrono::steady_clock::time_point> last_action_at;
std::mutex caught_mutex;
// One slot, not a queue: a later error replaces one that no report has taken yet.
std::optional<std::string> caught;
std::mutex report_mutex;
std::optional<fs::path> last_report;

// Number of .txt files write_report leaves in the folder when its deletions succeed, the new
// report included.
constexpr std::size_t max_reports = 20;
// Stands in the report's error line when write_report runs with nothing recorded.
constexpr const char* no_message = "erreur interne (message non relevé)";

// The cast to unsigned char matters: the texts are UTF-8, and std::isspace is undefined for a
// negative char. The result is a view into the argument and lives no longer than it.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Days since 1970 to a civil date (proleptic Gregorian); arithmetic only, so the signal
// handler may use it.
void civil(std::int64_t days, std::int64_t& y, unsigned& m, unsigned& d) {
    // Moves day 0 to 0000-03-01, so that the leap day falls at the end of a counted year. Day 0 of
    // Unix time becomes 719468, which gives era 4 and day 135080 of that 400-year era.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    // Takes the leap days out before dividing by 365. For 135080: 135080 - 92 + 3 - 0 = 134991,
    // hence year 369 of the era, and y = 369 + 1600 = 1969.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March (0) to February (11); 153 is the number of days in five months from
    // March. Day 306 of the year gives mp = 10, then d = 1 and m = 1.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the next civil year, since the counted year starts in March:
    // the example ends on 1970-01-01.
    if (m <= 2) ++y;
}

// --- fatal signals: everything prepared ahead, only system calls in the handler ---
char signal_reports_dir[4096];
// Filled by install_hook before the handlers are set, because building a path allocates memory and
// the handler must not.
char signal_marker_path[4096];

// Copies without the final zero and moves `out` past the text, so calls can be chained. The caller
// provides the room and ends the string itself where one is needed.
void put(char*& out, const char* text) {
    while (*text) *out++ = *text++;
}
// Digits are produced lowest first and then copied out in reverse. `width` is a minimum, filled
// with leading zeros: 7 with width 2 gives "07", 123 with width 2 stays "123". The do-while makes
// 0 give one digit, and 24 places hold the 20 digits of the largest 64-bit value.
void put_num(char*& out, std::uint64_t v, int width) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    while (n < width) digits[n++] = '0';
    while (n) *out++ = digits[--n];
}

// Allocates nothing, takes no lock and uses no formatted output: the interrupted thread may hold
// the heap's lock or one of the mutexes above, and waiting for it would hang the process. That is
// why the action, the font and the copies are reported as not recorded. At the end the default
// action is restored and the signal raised again, so the process still ends by that signal.
void on_fatal_signal(int sig) {
    const std::uint64_t now = static_cast<std::uint64_t>(::time(nullptr));
    std::int64_t y;
    unsigned m, d;
    civil(static_cast<std::int64_t>(now / 86400), y, m, d);
    const std::uint64_t s = now % 86400;
    char stamp_text[32];
    char* p = stamp_text;
    put_num(p, static_cast<std::uint64_t>(y), 4), *p++ = '-', put_num(p, m, 2), *p++ = '-', put_num(p, d, 2);
    *p++ = '_', put_num(p, s / 3600, 2), put_num(p, s / 60 % 60, 2), put_num(p, s % 60, 2), *p = 0;
    ::mkdir(signal_reports_dir, 0777);
    // Room for the longest case: 4095 bytes of folder, a slash, 17 of stamp, 4 of ".txt" and the
    // final zero.
    char file[4200];
    p = file;
    put(p, signal_reports_dir), put(p, "/"), put(p, stamp_text), put(p, ".txt"), *p = 0;
    // O_NOFOLLOW makes the open fail when the name is already a symbolic link. A failure here only
    // skips the report; the marker below is still tried.
    int fd = ::open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) {
        char body[512];
        p = body;
        // Same seven lines in the same order as write_report, so report_entry finds the "Erreur :
        // " line in either kind of report.
        put(p, "Quillery 1.3.0 (site)\nSystème : linux x86_64\nDate : "), put(p, stamp_text);
        put(p, " UTC\nErreur : signal "), put_num(p, static_cast<std::uint64_t>(sig), 1);
        put(p, " (");
        put(p, sig == SIGSEGV ? "SIGSEGV" : sig == SIGBUS ? "SIGBUS" : sig == SIGFPE ? "SIGFPE" : sig == SIGILL ? "SIGILL" : "SIGABRT");
        put(p, ")\nDernière action : (non relevée)\nFonte : (non relevée)\nCopies de secours : (non relevées)\n");
        ssize_t ignored = ::write(fd, body, static_cast<std::size_t>(p - body));
        (void)ignored;
        ::close(fd);
    }
    // The marker holds the Unix time in decimal, with no line end.
    int mfd = ::open(signal_marker_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (mfd >= 0) {
        char num[24];
        p = num;
        put_num(p, now, 1);
        ssize_t ignored = ::write(mfd, num, static_cast<std::size_t>(p - num));
        (void)ignored;
        ::close(mfd);
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// Cuts the text to size - 1 bytes and always ends it with a zero; `size` must be at least 1, or
// the subtraction wraps around.
void copy_into(char* dst, std::size_t size, const std::string& text) {
    const std::size_t n = std::min(size - 1, text.size());
    std::memcpy(dst, text.data(), n);
    dst[n] = 0;
}

}  // namespace

// The text is stored before its time, and last_action_since reads them in the opposite order. A
// reader that sees the new time therefore gets this text or a later one, never the one before.
void set_last_action(std::string_view text) {
    {
        std::lock_guard lock(action_mutex);
        last_action.assign(text);
    }
    std::lock_guard lock(action_at_mutex);
    last_action_at = std::chrono::steady_clock::now();
}

// Reduces a menu path to its last piece: "Fichier › Exporter…" gives "Exporter", and "Scripts ›
// Lisser" gives "Script : Lisser" with a no-break space. Texts starting with "outil " give no
// label, and "scénario : " is cut off its text. An action recorded exactly at `since` still
// counts.
std::optional<std::string> last_action_since(std::chrono::steady_clock::time_point since) {
    {
        std::lock_guard lock(action_at_mutex);
        if (!last_action_at || *last_action_at < since) return std::nullopt;
    }
    std::string text;
    {
        std::lock_guard lock(action_mutex);
        text = last_action;
    }
    if (text.empty() || text.starts_with("outil ")) return std::nullopt;
    if (text.starts_with("scénario : ")) return std::string(trim(std::string_view(text).substr(std::strlen("scénario : "))));
    // The pieces are views into `text`, which must stay alive and unchanged until the label is
    // copied out.
    std::vector<std::string_view> pieces;
    std::string_view rest = text;
    const std::string_view sep = " › ";
    for (std::size_t at; (at = rest.find(sep)) != std::string_view::npos;) {
        pieces.push_back(rest.substr(0, at));
        rest.remove_prefix(at + sep.size());
    }
    pieces.push_back(rest);
    std::string_view last = trim(pieces.back());
    while (last.ends_with("…")) last.remove_suffix(std::strlen("…"));
    if (last.empty()) return std::nullopt;
    if (pieces.size() >= 2 && pieces.front() == "Scripts") return fmt::format("Script\u00a0: {}", last);
    return std::string(last);
}

// A relative path only gets forward slashes. An absolute one is cut to the folder before its last
// "src": "/home/u/quillery/src/app/a.cpp" gives "quillery/src/app/a.cpp". Without "src" the last
// two pieces remain, so "/usr/include/x.h" gives "include/x.h".
std::string location_text(std::string_view file) {
    std::string path(file);
    std::replace(path.begin(), path.end(), '\\', '/');
    const bool absolute = path.starts_with('/') || (path.size() > 1 && path[1] == ':');
    if (!absolute) return path;
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t at; (at = path.find('/', start)) != std::string::npos; start = at + 1)
        pieces.push_back(path.substr(start, at - start));
    pieces.push_back(path.substr(start));
    // Runs from the last piece down to index 1 and stops there, so pieces[i - 1] exists whenever
    // "src" is found.
    for (std::size_t i = pieces.size(); i-- > 1;) {
        if (pieces[i] == "src") {
            std::string out = pieces[i - 1];
            for (std::size_t j = i; j < pieces.size(); ++j) out += "/" + pieces[j];
            return out;
        }
    }
    const std::size_t n = pieces.size();
    return n >= 2 ? pieces[n - 2] + "/" + pieces[n - 1] : pieces.back();
}

// The text is built before the lock is taken, which keeps formatting and allocation out of the
// locked part.
void on_panic(std::string_view message, std::string_view file, std::uint32_t line) {
    std::string text = fmt::format("{} ({}:{})", message, location_text(file), line);
    std::lock_guard lock(caught_mutex);
    caught = std::move(text);
}

void capture_current_exception() {
    std::string message = "panique sans message";
    try {
        // Rethrows the exception being handled to learn its type. With none in flight, a bare
        // throw ends the process through std::terminate. An exception not derived from
        // std::exception keeps the default message.
        throw;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
    }
    std::lock_guard lock(caught_mutex);
    caught = std::move(message);
}

void install_hook() {
    static std::once_flag once;
    std::call_once(once, [] {
        // On top of the hook in place (the one that keeps guarded boolean attempts quiet),
        // which still prints every other panic after it is recorded.
        panic::set_hook([previous = panic::take_hook()](const panic::Info& info) {
            // Returning here skips both the record and the previous hook, so an expected failure
            // inside a guarded attempt leaves no error behind for the next report.
            if (edit::SWEEP_GUARD) return;
            on_panic(info.message, info.file, info.line);
            previous(info);
        });
        // Both paths are copied before the first sigaction call, so a signal caught by the handler
        // finds them complete.
        copy_into(signal_reports_dir, sizeof signal_reports_dir, reports_dir().string());
        copy_into(signal_marker_path, sizeof signal_marker_path,
                  secours::marker_path(static_cast<std::uint32_t>(::getpid())).string());
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
            struct sigaction action {};
            action.sa_handler = on_fatal_signal;
            sigemptyset(&action.sa_mask);
            // The default action returns as soon as the handler starts, so the same signal cannot
            // enter it a second time.
            action.sa_flags = SA_RESETHAND;
            sigaction(sig, &action, nullptr);
        }
    });
}

fs::path reports_dir() { return secours::reports_dir(); }

// Same format as the handler's stamp, in UTC: 90061 seconds is one day, one hour, one minute and
// one second, hence "1970-01-02_010101". The fixed widths make text order equal time order for
// four-digit years.
std::string stamp(std::uint64_t unix_seconds) {
    std::int64_t y;
    unsigned m, d;
    civil(static_cast<std::int64_t>(unix_seconds / 86400), y, m, d);
    const std::uint64_t s = unix_seconds % 86400;
    return fmt::format("{:04}-{:02}-{:02}_{:02}{:02}{:02}", y, m, d, s / 3600, s / 60 % 60, s % 60);
}

// Works on words split at single spaces and puts every space back, so the rest of the text keeps
// its spacing. "ouvrir /home/u/a.ttf" becomes "ouvrir a.ttf". A lone "/" or "~" is left as it is.
std::string clean_paths(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(' ', start);
        std::string_view word = text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        const bool looks_absolute = ((word.starts_with('/') || word.starts_with('~')) && word.size() > 1) ||
                                    (word.size() > 2 && word[1] == ':' && (word[2] == '/' || word[2] == '\\'));
        if (looks_absolute) {
            std::string_view last;
            std::size_t s = 0;
            for (std::size_t i = 0; i <= word.size(); ++i) {
                // The end of the word counts as a separator, so the last piece is seen too. Empty
                // pieces are passed over: "/home/u/" gives "u".
                if (i == word.size() || word[i] == '/' || word[i] == '\\') {
                    if (i > s) last = word.substr(s, i - s);
                    s = i + 1;
                }
            }
            out += last;
        } else {
            out += word;
        }
        if (at == std::string_view::npos) break;
        out += ' ';
        start = at + 1;
    }
    return out;
}

std::optional<std::string> take_caught() {
    std::lock_guard lock(caught_mutex);
    std::optional<std::string> taken;
    // Reading and clearing happen under one lock, so two callers cannot both receive the same
    // error.
    taken.swap(caught);
    return taken;
}

// Takes the recorded error out of its slot at the start, so a following call does not report it
// again. Each lock is released before any file work.
std::optional<fs::path> write_report(const ReportContext& context) {
    secours::write_marker();
    std::string error;
    {
        std::lock_guard lock(caught_mutex);
        error = caught.value_or(no_message);
        caught.reset();
    }
    std::string action;
    {
        std::lock_guard lock(action_mutex);
        action = last_action;
    }
    const std::string when = stamp(secours::unix_now());
    const fs::path dir = reports_dir();
    std::error_code ec;
    // A folder that already exists is not an error here; `ec` is set only when the folder cannot
    // be had.
    fs::create_directories(dir, ec);
    if (ec) return std::nullopt;
    std::string body;
    body += "Quillery 1.3.0 (site)\n";
    body += "Système : linux x86_64\n";
    body += fmt::format("Date : {} UTC\n", when);
    body += fmt::format("Erreur : {}\n", error);
    // The action may name a file the user opened, so its absolute paths are shortened before they
    // reach a text meant to be mailed.
    body += fmt::format("Dernière action : {}\n", action.empty() ? std::string("(aucune)") : clean_paths(action));
    body += fmt::format("Fonte : {} · {} glyphes · {}\n", context.family, context.glyph_count,
                        context.file_name.value_or("jamais enregistrée"));
    std::string copies;
    for (const auto& c : context.backup_copies) copies += (copies.empty() ? "" : ", ") + c;
    body += fmt::format("Copies de secours : {}\n", copies.empty() ? std::string("aucune") : copies);
    // Two reports of one second each keep their own file.
    fs::path file = dir / (when + ".txt");
    for (int n = 2; fs::exists(file, ec) && n < 1000; ++n) file = dir / fmt::format("{}-{}.txt", when, n);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << body;
    out.close();
    // Tested after close, because buffered text may reach the disk only then and a full disk would
    // show up no earlier.
    if (!out) return std::nullopt;
    // One pass, oldest first: an entry that cannot be deleted cannot hold the loop.
    auto names = report_names(dir);
    // Written as an addition because names.size() - max_reports would wrap around with fewer than
    // 20 names. With 23 names, indexes 0, 1 and 2 go and 20 files stay.
    for (std::size_t i = 0; i + max_reports < names.size(); ++i) fs::remove(dir / names[i], ec);
    std::lock_guard lock(report_mutex);
    last_report = file;
    return file;
}

// The label comes from the file name and the summary from the text. "2024-05-06_142233.txt" gives
// "2024-05-06 14:22"; a name without "_" and four more characters is shown whole, without its
// ending.
ReportEntry report_entry(const fs::path& folder, std::string name) {
    ReportEntry entry;
    entry.path = folder / name;
    std::string_view stem = name;
    while (stem.ends_with(".txt")) stem.remove_suffix(4);
    const std::size_t us = stem.find('_');
    if (us != std::string_view::npos && stem.size() - us - 1 >= 4)
        entry.label = fmt::format("{} {}:{}", stem.substr(0, us), stem.substr(us + 1, 2), stem.substr(us + 3, 2));
    else
        entry.label = std::string(stem);
    // An unreadable file counts as empty: the entry is still listed, with an empty summary.
    auto text = files::read_text(entry.path);
    const std::string body = text ? *text : std::string();
    std::optional<std::string> first;
    std::size_t start = 0;
    while (start <= body.size()) {
        std::size_t end = body.find('\n', start);
        if (end == std::string::npos) end = body.size();
        std::string_view line(body.data() + start, end - start);
        if (line.ends_with('\r') && end < body.size()) line.remove_suffix(1);
        if (!first) first = std::string(line);
        if (line.starts_with("Erreur : ")) {
            // 9 is the byte length of "Erreur : "; change it together with the prefix, here and
            // where the reports are written.
            entry.summary = std::string(line.substr(9));
            return entry;
        }
        if (end == body.size()) break;
        start = end + 1;
    }
    // A file without an error line is summed up by its first line.
    entry.summary = first.value_or("");
    return entry;
}

std::vector<std::string> report_names(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // A missing folder gives an empty list, which is the normal state before the first report.
    if (ec) return names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string name = it->path().filename().string();
        if (files::is_valid_utf8(name) && name.ends_with(".txt")) names.push_back(std::move(name));
    }
    // Directory order is unspecified; sorting puts the oldest stamps first, as the pruning in
    // write_report expects.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<ReportEntry> list_reports() {
    const fs::path dir = reports_dir();
    auto names = report_names(dir);
    std::vector<ReportEntry> out;
    // Walks the names backwards to list the latest stamps first; latest_report_path depends on it
    // when it takes the front entry.
    for (auto it = names.rbegin(); it != names.rend(); ++it) out.push_back(report_entry(dir, *it));
    return out;
}

std::atomic<bool> REPORTS_OPEN{false};

void clear_last_report() {
    std::lock_guard lock(report_mutex);
    last_report.reset();
}

// The report written in this run wins over the folder's contents. Its path is not checked against
// the disk, so clear_last_report has to follow a deletion.
std::optional<fs::path> latest_report_path() {
    {
        std::lock_guard lock(report_mutex);
        if (last_report) return last_report;
    }
    auto reports = list_reports();
    if (reports.empty()) return std::nullopt;
    return reports.front().path;
}

// Works byte by byte, so a UTF-8 letter becomes several escapes: "é" gives "%C3%A9", a space
// "%20", a line end "%0A". The test against 0x80 keeps a locale from passing accented bytes
// through as letters.
std::string percent_encode(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) && c < 0x80) out += static_cast<char>(c);
        else if (c == '-' || c == '.' || c == '_' || c == '~') out += static_cast<char>(c);
        else out += fmt::format("%{:02X}", c);
    }
    return out;
}

std::string mail_link_text(std::string_view report_text, bool french) {
    const std::string intro =
        french ? "Bonjour,\n\nQuillery a rattrapé une erreur interne. Ce que je faisais :\n\n(décrivez le geste ici)\n\n"
                 "— Rapport —\n"
               : "Hello,\n\nQuillery caught an internal error. What I was doing:\n\n(describe it here)\n\n— Report —\n";
    // Subject and body are encoded separately, so an "&", "?" or line end in the report cannot
    // break the link apart. The subject stays French in both languages.
    return fmt::format("mailto:{}?subject={}&body={}", support_address,
                       percent_encode("Quillery 1.3.0 : rapport de plantage"),
                       percent_encode(intro + std::string(report_text)));
}

void mail_link(const fs::path& report, bool french) {
    auto text = files::read_text(report);
    platform::open_link(mail_link_text(text ? *text : std::string(), french));
}

}  // namespace quillery::plantage
