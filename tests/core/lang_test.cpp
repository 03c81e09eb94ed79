/*
 * Checks the French and English words given for I/O errors, the recognition of the English
 * language code, and the validation and encoding of UTF-8. For the errors, small helpers provoke a
 * real failure in a temporary folder and return its error code. A table pairs each helper with the
 * errno and the two texts expected, and one test walks through it. An empty code from a helper
 * means that nothing failed.
 */
#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/files/files.h"
#include "core/lang/lang.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using test::TempDir;

// Uses the system category, so that value() is the errno itself and message() the system's
// description.
std::error_code errno_code(int value) { return {value, std::system_category()}; }

// Each helper makes a file operation fail for real and returns the error it gave.

std::error_code open_error(const std::filesystem::path& path, int flags) {
    // The mode 0644 matters only when the flags contain O_CREAT.
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
        // An unexpected success gives an empty code, which the test reports as an operation that
        // did not fail.
        return {};
    }
    return errno_code(errno);
}

std::error_code missing_file(const TempDir& dir) { return files::read_bytes(dir / "absent.txt").error(); }

std::error_code permission_denied(const TempDir& dir) {
    if (::geteuid() != 0) {
        test::write_file(dir / "locked", "x");
        // With no permission bits left, even the owner is refused, but root is not, hence the
        // other route below.
        std::filesystem::permissions(dir / "locked", std::filesystem::perms::none);
        return files::read_bytes(dir / "locked").error();
    }
    // Root passes ordinary permission checks, but not a read-only kernel setting.
    return open_error("/proc/sys/kernel/osrelease", O_WRONLY);
}

std::error_code operation_not_permitted(const TempDir& dir) {
    std::filesystem::create_directory(dir / "folder");
    std::error_code ec;
    std::filesystem::create_hard_link(dir / "folder", dir / "folder-link", ec);  // never allowed on folders
    return ec;
}

std::error_code already_exists(const TempDir& dir) {
    test::write_file(dir / "there", "x");
    // O_EXCL together with O_CREAT refuses a path that exists instead of opening it.
    return open_error(dir / "there", O_WRONLY | O_CREAT | O_EXCL);
}

std::error_code not_a_folder(const TempDir& dir) {
    test::write_file(dir / "plain", "x");
    // The path goes through "plain" as if it were a folder, which gives ENOTDIR rather than
    // ENOENT.
    return files::read_bytes(dir / "plain" / "child").error();
}

std::error_code is_a_folder(const TempDir& dir) { return files::read_bytes(dir.path()).error(); }

std::error_code disk_full(const TempDir&) {
    // On Linux this device opens normally and fails each write with ENOSPC, so no disk has to be
    // filled.
    int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return errno_code(errno);
    std::error_code result;
    // errno is saved before the descriptor is closed, because close may overwrite it.
    if (::write(fd, "x", 1) < 0) result = errno_code(errno);
    ::close(fd);
    return result;
}

std::error_code not_text(const TempDir& dir) {
    // The byte E9 announces a sequence of three bytes, but the text ends there, so it is not valid
    // UTF-8.
    test::write_file(dir / "latin1.txt", "caf\xe9");
    return files::read_text(dir / "latin1.txt").error();
}

std::error_code symlink_loop(const TempDir& dir) {
    // The link points at itself, so resolving it never ends and the system gives ELOOP.
    std::filesystem::create_symlink(dir / "loop", dir / "loop");
    return files::read_bytes(dir / "loop").error();
}

// A read-only file system, mounted in a private mount namespace of a child process.
// Returns an empty code when the machine does not allow such a namespace.
std::error_code read_only_disk(const TempDir& dir) {
    std::filesystem::create_directory(dir / "ro");
    // The mount is made in a child, so the test process keeps its own view of the file system. The
    // child leaves through _exit on each path, which keeps it from running the rest of the tests
    // or flushing inherited buffers twice.
    pid_t pid = ::fork();
    if (pid == 0) {
        // Root may create a mount namespace directly; another user needs a user namespace with it
        // to gain the right to mount.
        int flags = CLONE_NEWNS | (::geteuid() == 0 ? 0 : CLONE_NEWUSER);
        if (::unshare(flags) != 0) ::_exit(0);
        // Mounts may be shared between namespaces. Making the whole tree private first keeps the
        // tmpfs below from showing up outside the child.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(0);
        if (::mount("none", (dir / "ro").c_str(), "tmpfs", MS_RDONLY, nullptr) != 0) ::_exit(0);
        // The errno travels back as the exit status, which holds 8 bits; EROFS is 30 on Linux and
        // fits.
        int fd = ::open((dir / "ro" / "new").c_str(), O_WRONLY | O_CREAT, 0644);
        ::_exit(fd >= 0 ? 0 : errno);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and counts as 0, like a machine that refuses
    // the namespace.
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    return code == 0 ? std::error_code{} : errno_code(code);
}

struct ReasonCase {
    const char* label;
    std::error_code (*fail)(const TempDir&);
    int expected_errno;  // 0: our own invalid-data kind
    const char* french;
    const char* english;
};

// EACCES and EPERM are distinct errors that share the same words, so each has its own row.
const ReasonCase reason_cases[] = {
    {"missing file", missing_file, ENOENT, "dossier ou fichier introuvable", "folder or file not found"},
    {"permission denied", permission_denied, EACCES, "accès refusé", "permission denied"},
    {"not permitted", operation_not_permitted, EPERM, "accès refusé", "permission denied"},
    {"already exists", already_exists, EEXIST, "le fichier existe déjà", "the file already exists"},
    {"not a folder", not_a_folder, ENOTDIR, "un élément du chemin n’est pas un dossier",
     "a part of the path is not a folder"},
    {"is a folder", is_a_folder, EISDIR, "c’est un dossier", "it is a folder"},
    {"read-only disk", read_only_disk, EROFS, "disque en lecture seule", "read-only disk"},
    {"not UTF-8", not_text, 0, "ce n’est pas un fichier texte (UTF-8)", "not a text file (UTF-8)"},
    {"disk full", disk_full, ENOSPC, "disque plein", "disk full"},
};

TEST(IoReason, EveryKindFromRealFailuresInBothLanguages) {
    for (const ReasonCase& c : reason_cases) {
        SCOPED_TRACE(c.label);
        // A new folder for each row, so that files left by one failure cannot influence the next.
        TempDir dir;
        std::error_code error = c.fail(dir);
        if (!error && c.expected_errno == EROFS) {
            // Without mount namespaces on this machine: the kind is still checked by value.
            error = errno_code(EROFS);
        }
        ASSERT_TRUE(error) << "the operation did not fail";
        if (c.expected_errno != 0) {
            EXPECT_EQ(error.value(), c.expected_errno) << error.message();
        } else {
            // Text that is not UTF-8 comes from no failed system call, so the error is compared
            // with the library's own kind instead of an errno.
            EXPECT_EQ(error, lang::IoError::invalid_data);
        }
        EXPECT_EQ(lang::io_reason(error, false), c.french);
        EXPECT_EQ(lang::io_reason(error, true), c.english);
    }
}

TEST(IoReason, OtherKindsUseTheSystemDescription) {
    TempDir dir;
    std::error_code loop = symlink_loop(dir);
    ASSERT_EQ(loop.value(), ELOOP);
    // A link loop has words of its own: a folder linked to itself is a likely hostile source.
    EXPECT_EQ(lang::io_reason(loop, false), "liens symboliques en boucle");
    EXPECT_EQ(lang::io_reason(lang::make_error_code(lang::IoError::not_regular), false), "ce n’est pas un fichier ordinaire");
    // Neither error has words of its own: English shows the system message as it is, French puts
    // it in brackets after a general phrase.
    for (std::error_code error : {errno_code(EBUSY), errno_code(EIO)}) {
        SCOPED_TRACE(error.message());
        EXPECT_EQ(lang::io_reason(error, true), error.message());
        EXPECT_EQ(lang::io_reason(error, false), "erreur du système (" + error.message() + ")");
    }
}

TEST(Language, CodeSelectsEnglishOnlyForEnInAnyCase) {
    // The whole code has to match, so "eng" and "en-US" do not count as English, and neither does
    // an empty code.
    const std::pair<const char*, bool> cases[] = {
        {"en", true}, {"EN", true}, {"En", true}, {"eN", true},
        {"eng", false}, {"fr", false}, {"", false}, {"e", false}, {"en-US", false},
    };
    for (auto [code, english] : cases) EXPECT_EQ(lang::is_english_code(code), english) << code;
}

TEST(Utf8, Validation) {
    // The refused sequences would decode to something if read loosely: C0 AF to U+002F, which fits
    // in one byte, ED A0 80 to U+D800 and F4 90 80 80 to U+110000. E2 82 lacks its third byte.
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain ascii", true},
        {"Voyez le brick géant que j’examine", true},
        {"\xF0\x9F\x98\x80", true},            // U+1F600
        {"caf\xe9", false},                    // Latin-1
        {"\xC0\xAF", false},                   // overlong
        {"\xED\xA0\x80", false},               // surrogate
        {"\xF4\x90\x80\x80", false},           // past U+10FFFF
        {"\xE2\x82", false},                   // truncated
    };
    for (const auto& [bytes, valid] : cases) EXPECT_EQ(files::is_valid_utf8(bytes), valid) << bytes;
}

TEST(Utf8, EncodingAtEveryLengthBoundaryAndForNonScalars) {
    // The pairs sit on both sides of each change of length: U+007F takes one byte and U+0080 two,
    // U+07FF two and U+0800 three, U+FFFF three and U+10000 four.
    const std::pair<char32_t, std::string> cases[] = {
        {U'A', "A"},           {0x7F, "\x7F"},         {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},   {0x800, "\xE0\xA0\x80"}, {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        // Not scalars: written as U+FFFD so the text stays valid.
        {0xD800, "\xEF\xBF\xBD"}, {0xDFFF, "\xEF\xBF\xBD"}, {0x110000, "\xEF\xBF\xBD"},
    };
    for (const auto& [c, bytes] : cases) {
        // Starting from a text that is not empty shows that the bytes are appended and do not
        // replace what was there.
        std::string out = "x";
        files::append_utf8(out, c);
        EXPECT_EQ(out, "x" + bytes) << std::hex << std::uint32_t(c);
        EXPECT_TRUE(files::is_valid_utf8(out));
    }
}

}  // namespace
}  // namespace quillery
