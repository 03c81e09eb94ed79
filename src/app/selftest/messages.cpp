// The small texts of the command-line modes: file-system errors and numbered lines.
#include <fmt/format.h>

#include "app/selftest/selftest.h"
#include "core/lang/lang.h"

namespace quillery::selftest {

// Only the words of the error, with no path: callers that want the file named use `file_error`.
std::string error_text(const std::error_code& error) { return error.message(); }

std::string file_error(bool english, const std::filesystem::path& path, const std::error_code& error) {
    return fmt::format("{} : {}", path.string(), lang::io_reason(error, english));
}

std::string open_error(bool english, const std::string& path, const files::ReadError& error) {
    const std::string message = error.message_in(english);
    // The path goes in front only when the error carries no file and its words do not already
    // contain the path, so a name is not printed twice.
    if (error.file || message.find(path) != std::string::npos) return message;
    return fmt::format("{} : {}", path, message);
}

std::string line_error(std::size_t index, std::string_view message) {
    // Index 0 reads "ligne 1"; callers holding a one-based number pass n - 1.
    return fmt::format("ligne {} : {}", index + 1, message);
}

}  // namespace quillery::selftest
