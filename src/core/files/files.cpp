#include "core/files/files.h"

#include <atomic>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/lang/lang.h"

namespace quillery::files {

namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

// Without O_NONBLOCK a FIFO put in a file's place holds open() until a writer comes, for ever.
constexpr int read_flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// The whole of a file just opened (`fd` < 0: the open failed, errno says why), refused
// unread past `at_most` bytes (its size then in `*size_seen` when given); closes it.
constexpr std::uint64_t unbounded = UINT64_MAX;
std::expected<std::string, std::error_code> read_opened(int fd, std::uint64_t at_most = unbounded,
                                                        std::uint64_t* size_seen = nullptr);

}  // namespace

std::expected<std::string, std::error_code> read_bytes(const std::filesystem::path& path) {
    return read_opened(::open(path.c_str(), read_flags));
}

std::expected<std::string, std::error_code> read_bytes(const std::filesystem::path& path, std::uint64_t at_most,
                                                       std::uint64_t* size) {
    return read_opened(::open(path.c_str(), read_flags), at_most, size);
}

Folder::Folder(const std::filesystem::path& path) {
    // O_PATH: opening the files by name needs the same search right on the folder as opening
    // them by their whole path, and no right to list it.
    fd_ = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) open_error_ = errno;
}

Folder::~Folder() {
    if (fd_ >= 0) ::close(fd_);
}

std::expected<std::string, std::error_code> Folder::read_bytes(const std::string& name) const {
    if (fd_ < 0) return std::unexpected(std::error_code(open_error_, std::system_category()));
    return read_opened(::openat(fd_, name.c_str(), read_flags));
}

namespace {

std::expected<std::string, std::error_code> read_opened(int fd, std::uint64_t at_most, std::uint64_t* size_seen) {
    if (fd < 0) return std::unexpected(last_error());
    auto fail = [fd](std::error_code error) -> std::expected<std::string, std::error_code> {
        ::close(fd);
        return std::unexpected(error);
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(last_error());
    // A device (a link to /dev/zero, /dev/urandom) would be read without end.
    if (!S_ISREG(st.st_mode)) {
        return fail(S_ISDIR(st.st_mode) ? std::make_error_code(std::errc::is_a_directory)
                                        : make_error_code(lang::IoError::not_regular));
    }
    // The size seen now bounds the read: a file that grows meanwhile is cut where it stood.
    if (static_cast<std::uint64_t>(st.st_size) > at_most) {
        if (size_seen) *size_seen = static_cast<std::uint64_t>(st.st_size);
        return fail(make_error_code(lang::IoError::too_large));
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    std::string data(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data.data() + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(last_error());
        }
        if (n == 0) break;  // shrank meanwhile
        done += static_cast<std::size_t>(n);
    }
    data.resize(done);
    ::close(fd);
    return data;
}

}  // namespace

std::expected<std::string, std::error_code> read_text(const std::filesystem::path& path) {
    return read_text(path, unbounded);
}

std::expected<std::string, std::error_code> read_text(const std::filesystem::path& path, std::uint64_t at_most,
                                                      std::uint64_t* size) {
    auto bytes = read_bytes(path, at_most, size);
    if (!bytes) return bytes;
    if (is_utf16(*bytes)) return std::unexpected(make_error_code(lang::IoError::utf16));
    if (!is_valid_utf8(*bytes)) return std::unexpected(make_error_code(lang::IoError::invalid_data));
    strip_bom(*bytes);
    return bytes;
}

std::string_view without_bom(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return text;
}

void strip_bom(std::string& text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
}

bool starts_with_date_time(std::string_view s, char date_separator) {
    if (s.size() < 19) return false;
    for (std::size_t i = 0; i < 19; ++i) {
        const char want = i == 4 || i == 7 ? date_separator : i == 10 ? ' ' : i == 13 || i == 16 ? ':' : '0';
        if (want == '0' ? !(s[i] >= '0' && s[i] <= '9') : s[i] != want) return false;
    }
    auto field = [&](std::size_t at, std::size_t n) {
        int v = 0;
        for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
        return v;
    };
    const int year = field(0, 4), month = field(5, 2), day = field(8, 2);
    static constexpr int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1904 || month < 1 || month > 12 || day < 1 || day > days[month - 1]) return false;
    if (month == 2 && day == 29 && !(year % 4 == 0 && (year % 100 != 0 || year % 400 == 0))) return false;
    return field(11, 2) <= 23 && field(14, 2) <= 59 && field(17, 2) <= 59;
}

bool is_utf16(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return true;
    // Without a mark: an ASCII character and a zero byte side by side, in either order.
    if (bytes.size() < 4) return false;
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const bool little = b(0) != 0 && b(0) < 0x80 && b(1) == 0 && b(2) != 0 && b(2) < 0x80 && b(3) == 0;
    const bool big = b(0) == 0 && b(1) != 0 && b(1) < 0x80 && b(2) == 0 && b(3) != 0 && b(3) < 0x80;
    return little || big;
}

TextPlace place_of(std::string_view text, std::size_t offset) {
    TextPlace place;
    const std::size_t end = std::min(offset, text.size());
    for (std::size_t i = 0; i < end; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++place.line;
            place.column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++place.column;
        }
    }
    return place;
}

namespace {

// The number `text` ends with, taken off it; none (and `text` unchanged) when it ends in no
// digit, in more digits than a process id or serial has, or in a zero followed by digits.
std::optional<long> take_trailing_number(std::string_view& text) {
    std::size_t at = text.size();
    while (at > 0 && text[at - 1] >= '0' && text[at - 1] <= '9') --at;
    const std::string_view digits = text.substr(at);
    if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
    long value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    text.remove_suffix(digits.size());
    return value;
}

// Whether the process of that id has ended (a live one, or one we may not signal, is left be).
bool has_ended(long pid) {
    if (pid <= 0 || pid == ::getpid()) return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

constexpr std::size_t name_max = 255;
constexpr std::string_view temporary_marker = ".quillery-";
constexpr std::string_view temporary_suffix = ".tmp";
constexpr std::string_view staged_marker_text = "Quillery: a folder staged whole, not yet in its place\n";

// Whether the folder holds the staged marker, a regular file of its own text (not a link).
bool holds_staged_marker(int folder_fd) {
    const int fd = ::openat(folder_fd, std::string(staged_marker_name).c_str(), read_flags | O_NOFOLLOW);
    auto bytes = read_opened(fd);
    return bytes && *bytes == staged_marker_text;
}

}  // namespace

std::string temporary_name(std::string_view file_name, long pid, unsigned serial) {
    const std::string tail =
        std::string(temporary_marker) + std::to_string(pid) + "-" + std::to_string(serial) + std::string(temporary_suffix);
    std::string_view kept = file_name;
    if (1 + kept.size() + tail.size() > name_max) {
        kept = kept.substr(0, name_max - 1 - tail.size());
        // Not inside a character: the folder listing of a file manager shows the name.
        while (!kept.empty() && (static_cast<unsigned char>(file_name[kept.size()]) & 0xC0) == 0x80) kept.remove_suffix(1);
    }
    return "." + std::string(kept) + tail;
}

std::filesystem::path fresh_temporary_path(const std::filesystem::path& target) {
    static std::atomic<unsigned> serial{0};
    const std::filesystem::path folder = target.parent_path();
    const std::string name = temporary_name(target.filename().native(), ::getpid(), serial.fetch_add(1));
    return folder.empty() ? std::filesystem::path(name) : folder / name;
}

std::optional<long> temporary_writer(std::string_view name, std::string_view file_name) {
    std::string_view rest = name;
    if (!rest.ends_with(temporary_suffix)) return std::nullopt;
    rest.remove_suffix(temporary_suffix.size());
    const auto serial = take_trailing_number(rest);
    if (!serial || *serial > 0xFFFFFFFFL || !rest.ends_with('-')) return std::nullopt;
    rest.remove_suffix(1);
    const auto pid = take_trailing_number(rest);
    if (!pid || *pid <= 0 || !rest.ends_with(temporary_marker)) return std::nullopt;
    // Exactly the name this program gives a temporary of that file, and no other.
    if (temporary_name(file_name, *pid, static_cast<unsigned>(*serial)) != name) return std::nullopt;
    return pid;
}

std::expected<void, std::error_code> mark_staged(const std::filesystem::path& folder) {
    const std::filesystem::path marker = folder / staged_marker_name;
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return std::unexpected(last_error());
    std::string_view left = staged_marker_text;
    while (!left.empty()) {
        const ssize_t n = ::write(fd, left.data(), left.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            const std::error_code error = last_error();
            ::close(fd);
            return std::unexpected(error);
        }
        left.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::close(fd) != 0) return std::unexpected(last_error());
    return {};
}

void unmark_staged(const std::filesystem::path& folder) { ::unlink((folder / staged_marker_name).c_str()); }

void remove_stale_temporaries(const std::filesystem::path& target) {
    const std::string file_name = target.filename().native();
    if (file_name.empty() || file_name == "." || file_name == "..") return;
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().native();
        const std::optional<long> pid = temporary_writer(name, file_name);
        if (!pid) continue;
        struct stat st {};
        // The entry itself, never what a link names; and only this user's.
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != ::geteuid()) continue;
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
        if (!has_ended(*pid)) continue;
        if (S_ISREG(st.st_mode)) {
            ::unlinkat(dir, name.c_str(), 0);
            continue;
        }
        // A folder only when it is a staged one of ours, marked inside.
        const int inside = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inside < 0) continue;
        const bool ours = holds_staged_marker(inside);
        ::close(inside);
        if (!ours) continue;
        std::error_code ignored;
        std::filesystem::remove_all(it->path(), ignored);
    }
    ::close(dir);
}

std::expected<void, std::error_code> check_replaceable(const std::filesystem::path& file) {
    // Nothing could be put in place under such a path: refused before a temporary is made.
    if (const auto name = file.filename(); name.empty() || name == "." || name == "..")
        return std::unexpected(make_error_code(lang::IoError::no_file_name));
    if (file.filename().native().size() > name_max) return std::unexpected(std::make_error_code(std::errc::filename_too_long));
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return {};
    // A device, pipe or socket would be replaced by a plain file; a folder by nothing at all.
    if (S_ISDIR(status.st_mode)) return std::unexpected(std::make_error_code(std::errc::is_a_directory));
    return std::unexpected(make_error_code(lang::IoError::not_regular));
}

std::expected<void, std::error_code> write_atomic(const std::filesystem::path& file, std::string_view bytes,
                                                  unsigned new_mode, const std::filesystem::path& temporary_of) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    if (auto fit = check_replaceable(file); !fit) return fit;
    // The temporaries are those of `temporary_of`, beside the file.
    const std::filesystem::path named = temporary_of.empty() ? file : folder / temporary_of.filename();
    remove_stale_temporaries(named);
    struct stat old_status {};
    const bool replacing = ::stat(file.c_str(), &old_status) == 0 && S_ISREG(old_status.st_mode);
    const unsigned mode = replacing ? (old_status.st_mode & 07777) : (new_mode & 07777);

    std::filesystem::path temp;
    int fd = -1;
    // Another writer (or a stray file) may hold a name: take the next one rather than share it.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = fresh_temporary_path(named);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) return std::unexpected(last_error());
    }
    if (fd < 0) return std::unexpected(last_error());
    auto fail = [&](std::error_code error) -> std::expected<void, std::error_code> {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        return std::unexpected(error);
    };
    // The umask narrowed the mode at creation; a replaced file's own permissions are put back whole.
    if (replacing && ::fchmod(fd, mode) != 0) return fail(last_error());
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(last_error());
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 && errno != EINVAL) return fail(last_error());
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail(last_error());
    if (::rename(temp.c_str(), file.c_str()) != 0) return fail(last_error());
    // The rename itself must reach the disk for the new file to survive a power cut.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

void append_utf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool is_valid_utf8(std::string_view bytes) { return !invalid_utf8_at(bytes); }

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    while (auto at = invalid_utf8_at(bytes)) {
        out.append(bytes.substr(0, *at));
        out += "\xEF\xBF\xBD";
        bytes.remove_prefix(*at + 1);
    }
    out.append(bytes);
    return out;
}

std::optional<std::size_t> invalid_utf8_at(std::string_view bytes) {
    const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* p = begin;
    const auto bad = [&] { return std::optional<std::size_t>(static_cast<std::size_t>(p - begin)); };
    const auto* end = p + bytes.size();
    while (p < end) {
        // Eight ASCII bytes at a time.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ULL) != 0) break;
            p += 8;
        }
        if (p == end) break;
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0) lo = 0xA0;       // overlong
            if (c == 0xED) hi = 0x9F;       // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0) lo = 0x90;       // overlong
            if (c == 0xF4) hi = 0x8F;       // past U+10FFFF
        } else {
            return bad();
        }
        if (end - p <= extra) return bad();
        if (p[1] < lo || p[1] > hi) return bad();
        for (int i = 2; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) return bad();
        }
        p += extra + 1;
    }
    return std::nullopt;
}

}  // namespace quillery::files
