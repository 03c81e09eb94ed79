// The two interface languages and the reasons of failed file operations.
//
// Every text is worded in the language its caller gives (`tr(english, …)`,
// `io_reason(…, english)`), or in both (`Text`) for the place that shows it to choose. No
// thread or global holds a language: a function that words a text is given it.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <system_error>

namespace quillery::lang {

// "en" in any letter case selects English; every other code ("eng", "fr", "") French.
bool is_english_code(std::string_view code);

// Chooses between the French and the English form of a text.
inline const char* tr(bool english, const char* fr, const char* en) { return english ? en : fr; }

// A text worded in both languages where it was made (a refusal, a warning), chosen where it is
// shown: English in `detail`, French in `detail_fr`.
struct Text {
    std::string detail;
    std::string detail_fr;

    // A text that has no English form: the same words in both languages.
    static Text as_written(std::string text) { return {text, text}; }

    const std::string& text(bool english) const { return english ? detail : detail_fr; }
    bool operator==(const Text&) const = default;
    // The English text, for logs and test failures.
    friend std::ostream& operator<<(std::ostream& out, const Text& text);
};

// The colon after a label, set apart by a no-break space in French ("Nom\u00a0:", "Name:").
inline const char* colon(bool english) { return english ? ":" : "\u00a0:"; }

// A name quoted in a message: « name » in French, “name” in English.
std::string in_quotes(bool english, std::string_view name);

// Input quoted in a message: at most `max_chars` characters (code points), cut with "…"
// past that, so that a name or token of a megabyte does not come back whole in an error.
inline constexpr std::size_t quote_limit = 80;
std::string quote(std::string_view input, std::size_t max_chars = quote_limit);

// Errors of our own file readers that the system has no number for.
enum class IoError {
    invalid_data = 1,  // a file read as text is not valid UTF-8
    not_regular = 2,   // a device, pipe, socket or folder where a file's bytes were expected
    utf16 = 3,         // a file read as text is UTF-16
    no_file_name = 4,  // a path to write that names no file ("", "folder/", "." or "..")
    too_large = 5,     // a file larger than what its reader takes
};
const std::error_category& io_category();
std::error_code make_error_code(IoError e);

// A short reason for a failed file operation, in the language asked.
// Never fails: unknown kinds give the system's own description.
std::string io_reason(const std::error_code& error, bool english);
// The same in both languages.
Text io_text(const std::error_code& error);
// The same after the file or folder it concerns: "path : reason".
Text io_text(const std::error_code& error, std::string_view where);

}  // namespace quillery::lang

template <>
struct std::is_error_code_enum<quillery::lang::IoError> : std::true_type {};
