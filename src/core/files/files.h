// Reading whole files, with errors that `lang::io_reason` can explain.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>
#include <string_view>
#include <system_error>

namespace quillery::files {

// The whole file as bytes. Only a regular file is read (after a link, the file it names): a
// pipe, device or socket fails with `lang::IoError::not_regular` without waiting for a writer,
// a folder with `is_a_directory`, and no more is read than the size the file had when opened.
std::expected<std::string, std::error_code> read_bytes(const std::filesystem::path& path);
// The same for a file that may hold at most `at_most` bytes: a larger one fails with
// `lang::IoError::too_large` before a byte is read, its size then in `*size` when given.
std::expected<std::string, std::error_code> read_bytes(const std::filesystem::path& path, std::uint64_t at_most,
                                                       std::uint64_t* size = nullptr);

// A folder held open, so that each of many files in it is opened by its name alone, without
// walking the whole path again (reading the thousands of glyph files of a font).
class Folder {
public:
    // Not open when the folder cannot be opened (read_bytes then fails with that reason).
    explicit Folder(const std::filesystem::path& path);
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();
    bool is_open() const { return fd_ >= 0; }
    // As the free read_bytes of the folder's path / `name`, for a plain file name (no '/').
    std::expected<std::string, std::error_code> read_bytes(const std::string& name) const;

private:
    int fd_ = -1;
    int open_error_ = 0;
};

// The whole file as UTF-8 text, without the byte order mark an editor may have put first;
// a UTF-16 text fails with `lang::IoError::utf16`, other content that is not valid UTF-8
// with `lang::IoError::invalid_data`.
std::expected<std::string, std::error_code> read_text(const std::filesystem::path& path);
// The same bounded as the bounded read_bytes is.
std::expected<std::string, std::error_code> read_text(const std::filesystem::path& path, std::uint64_t at_most,
                                                      std::uint64_t* size = nullptr);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);
// The offset of the first byte that starts no well-formed UTF-8 sequence; none when all are.
std::optional<std::size_t> invalid_utf8_at(std::string_view bytes);

// The text without a leading UTF-8 byte order mark (which many editors write).
std::string_view without_bom(std::string_view text);
void strip_bom(std::string& text);
// Whether the bytes are a UTF-16 text: they begin with its byte order mark (either order), or
// with two ASCII characters each beside a zero byte.
bool is_utf16(std::string_view bytes);

// Whether the text begins with a date and time, "YYYY?MM?DD HH:MM:SS" with `date_separator` for
// each ?, every field in its range (a real day of a year from 1904, as a font's dates count).
bool starts_with_date_time(std::string_view text, char date_separator);

// Where a byte offset of a text falls, as a text editor counts: lines from 1, columns in
// characters (code points) from 1.
struct TextPlace {
    std::size_t line = 1;
    std::size_t column = 1;
};
TextPlace place_of(std::string_view text, std::size_t offset);

// The bytes as UTF-8 text, each byte that starts no well-formed sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// Appends the UTF-8 form of a code point; a value that is no Unicode scalar (a surrogate, or
// past U+10FFFF) is written as U+FFFD so the text stays well-formed.
void append_utf8(std::string& out, char32_t c);

// Writes a file whole through a temporary sibling renamed over the target, so a reader sees the
// old file or the new one, never a part. The temporary is created exclusively (a planted link is
// never followed); a file being replaced keeps its permissions, a new one gets `new_mode` less
// the umask. On failure the old file is untouched and the temporary removed. A target that is
// not a regular file is refused as `check_replaceable` says, and the stale temporaries of the
// target are removed first (`remove_stale_temporaries`). A file of a name made afresh for
// each write (a copy kept under a new name every time) names by `temporary_of` the file
// whose temporaries its own is counted among, in its folder: the temporary is one of
// `temporary_of`, and theirs are swept, so that a write killed part-way leaves nothing the
// next write of that kind does not remove.
std::expected<void, std::error_code> write_atomic(const std::filesystem::path& file, std::string_view bytes,
                                                  unsigned new_mode = 0666, const std::filesystem::path& temporary_of = {});

// Whether a whole-file write may replace what stands at the path: nothing, or a regular file
// (after a link). A folder fails with `is_a_directory`, a device, pipe or socket with
// `lang::IoError::not_regular` (renaming over them would put a plain file in their place), a
// path that names no file ("", "folder/", "." or "..") with `lang::IoError::no_file_name`, and
// a last component longer than the system allows with `filename_too_long`.
std::expected<void, std::error_code> check_replaceable(const std::filesystem::path& file);

// The one name every writer of this program gives the temporary of a file (or of a folder
// staged whole, as a UFO export is): "." + the file's name + ".quillery-" + the writer's
// process id + "-" + a serial number + ".tmp" (".Font.quillery.quillery-4021-3.tmp"), the
// file's name cut short when the whole would be longer than the system allows.
std::string temporary_name(std::string_view file_name, long pid, unsigned serial);
// A name of that form for `target` that this process has not handed out before (the
// caller still creates it exclusively: a stray file may hold it).
std::filesystem::path fresh_temporary_path(const std::filesystem::path& target);
// The process that wrote `name` when it is exactly a temporary of `file_name`; none otherwise.
std::optional<long> temporary_writer(std::string_view name, std::string_view file_name);

// A folder staged whole holds this file from its creation until it is in its place: only a
// folder with it inside is ever removed as a stale temporary.
inline constexpr std::string_view staged_marker_name = ".quillery-staged";
// Creates the marker inside a folder just made for staging.
std::expected<void, std::error_code> mark_staged(const std::filesystem::path& folder);
// Removes the marker (from a staged folder once it stands in its place).
void unmark_staged(const std::filesystem::path& folder);

// Removes what writers of `target` left beside it when their process died before finishing:
// the entries of its folder named `temporary_name(target's name, pid, serial)` whose process
// has ended (a live writer's temporary is never touched) and that belong to this user, when
// they are a regular file (never a link), or a folder holding the staged marker (removed
// whole, links inside never followed). Nothing else is looked at: another file's temporary,
// any other name or kind of entry stays. Errors are ignored: a stale temporary is only clutter.
void remove_stale_temporaries(const std::filesystem::path& target);

// The absolute path with links, "." and ".." resolved; the path unchanged when it cannot
// be resolved.
std::filesystem::path canonicalize(std::filesystem::path path);

// Shows the item in the desktop's file manager (xdg-open on its folder, run by argv and
// not waited for). Does nothing for a path that is not valid UTF-8.
void reveal_in_finder(const std::filesystem::path& path);

// What a program run by `run_capturing` wrote to its standard output, and how it ended.
struct Captured {
    std::string output;
    bool exited_cleanly = false;  // ended by itself with status 0
};

// Runs `argv` (argv[0] looked up on PATH, no shell), standard input and error on the null
// device, and collects its standard output up to `keep` bytes (the rest is read and dropped).
// Fails with the spawn's errno when the program cannot be started.
std::expected<Captured, int> run_capturing(const std::vector<std::string>& argv, std::size_t keep);

// Folder-access bookmarks are a macOS sandbox matter: on Linux the bookmark of a valid
// path is the empty text (stored and ignored); none for a path that is not UTF-8.
std::optional<std::string> bookmark_data(const std::filesystem::path& path);

// Creates and removes an empty temporary of ".quillery-essai-ecriture" in the folder (a name
// of its own, made exclusively); true when the creation succeeded.
bool can_write_dir(const std::filesystem::path& folder);

}  // namespace quillery::files
