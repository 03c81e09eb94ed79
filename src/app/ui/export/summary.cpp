// The summary of a finished export run, read back from the lines its writer logged: a font
// that failed is logged "! {name} : {reason}", a written file "{name}  ({size} {unit})".
#include "app/ui/export/summary.h"

#include <algorithm>
#include <charconv>
#include <set>

#include <fmt/format.h>

#include "app/lang/lang.h"

namespace quillery::ui::export_ {

namespace {

// Turns the text log of an export run back into structured results: the feature-code faults with
// the fonts they stopped, and the planned files left once the failed ones are taken out. Both
// public queries split lines with failure() and gather the names that have a size line with
// written_files(), because a name in that set counts as written whatever else was logged about it.
// The parsing rests on the exact marks and spacing the writer prints, so a change of wording there
// must be made here too. Nothing is kept between calls.
constexpr std::string_view failure_mark = "! ";
constexpr std::string_view separator = " : ";
// The words of a fault of the font's code, as the log says them in French and in English.
struct FaultWords {
    // The separator carries the spaces of its language, " : " in French and ": " in English, and
    // is skipped by its length.
    std::string_view lead, line, column, separator;
};
constexpr FaultWords fault_words[] = {
    {"code de features", ", ligne ", ", colonne ", " : "},
    {"feature code", ", line ", ", column ", ": "},
};

// Reads the digits at `at` and moves `at` past them. With no digit there, or a number too large
// for size_t, it returns 0 and leaves `at` in place, so the caller goes on from the same
// character.
std::size_t number_at(std::string_view text, std::size_t& at) {
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (error != std::errc{}) return 0;
    at = static_cast<std::size_t>(end - text.data());
    return value;
}

// The font a failure line names, and its reason; none for another line.
bool failure(std::string_view line, std::string_view& name, std::string_view& reason) {
    if (!line.starts_with(failure_mark)) return false;
    line.remove_prefix(failure_mark.size());
    // The first separator ends the name, so the reason may contain " : " again.
    const auto cut = line.find(separator);
    if (cut == std::string_view::npos) return false;
    name = line.substr(0, cut);
    reason = line.substr(cut + separator.size());
    return true;
}

// "ligne 4, colonne 14 : message — « code »" or "features.fea:4:14: message" or
// "other.fea : message", in the words of `words`.
FeatureError read_feature_error(std::string_view reason, const FaultWords& words) {
    FeatureError e;
    e.file = "features.fea";
    if (reason.starts_with(words.line)) {
        std::size_t at = words.line.size();
        e.line = number_at(reason, at);
        if (reason.substr(at).starts_with(words.column)) {
            at += words.column.size();
            e.column = number_at(reason, at);
        }
        if (reason.substr(at).starts_with(words.separator)) at += words.separator.size();
        e.message = std::string(reason.substr(at));
        return e;
    }
    if (reason.starts_with(words.separator)) reason.remove_prefix(words.separator.size());
    // file:line:column: message
    const auto colon = reason.find(':');
    // A space before the colon means prose or the French "other.fea : message", not the
    // file:line:column form.
    if (colon != std::string_view::npos && colon > 0 && reason.substr(0, colon).find(' ') == std::string_view::npos) {
        std::size_t at = colon + 1;
        const std::size_t line = number_at(reason, at);
        if (line > 0 && at < reason.size() && reason[at] == ':') {
            ++at;
            const std::size_t column = number_at(reason, at);
            if (at < reason.size() && reason[at] == ':') {
                e.file = std::string(reason.substr(0, colon));
                e.line = line;
                e.column = column;
                ++at;
                while (at < reason.size() && reason[at] == ' ') ++at;
                e.message = std::string(reason.substr(at));
                return e;
            }
        }
    }
    const auto named = reason.find(words.separator);
    if (named != std::string_view::npos) {
        e.file = std::string(reason.substr(0, named));
        e.message = std::string(reason.substr(named + words.separator.size()));
    } else {
        // With no file named, the whole text is the message and the file stays "features.fea".
        e.message = std::string(reason);
    }
    return e;
}

// The files the run wrote ("{name}  ({size} {unit})").
std::set<std::string, std::less<>> written_files(std::span<const std::string> log) {
    std::set<std::string, std::less<>> written;
    for (const std::string& line : log) {
        std::string_view name, reason;
        if (failure(line, name, reason)) continue;
        // "Font-Bold.otf  (42 KB)" gives "Font-Bold.otf"; a line without the two spaces and the
        // bracket, such as a progress message, adds nothing.
        if (const auto gap = line.find("  ("); gap != std::string::npos) written.emplace(line.substr(0, gap));
    }
    return written;
}

}  // namespace

std::vector<FeatureError> feature_errors(std::span<const std::string> log) {
    std::vector<FeatureError> out;
    // A font written after its line was warned about its code, not stopped by it.
    const std::set<std::string, std::less<>> written = written_files(log);
    for (const std::string& line : log) {
        std::string_view name, reason;
        if (!failure(line, name, reason) || written.contains(name)) continue;
        // The words are chosen by how the reason begins, not by the window's language, so a log
        // written in the other language is still read. A failure for another reason, such as a
        // disk error, is skipped.
        const auto words = std::find_if(std::begin(fault_words), std::end(fault_words),
                                        [&](const FaultWords& w) { return reason.starts_with(w.lead); });
        if (words == std::end(fault_words)) continue;
        FeatureError e = read_feature_error(reason.substr(words->lead.size()), *words);
        // Two fonts stopped by the same fault share one entry: the first creates it, the second
        // only adds its name to the fonts.
        auto same = std::find_if(out.begin(), out.end(), [&](const FeatureError& o) {
            return o.file == e.file && o.line == e.line && o.column == e.column && o.message == e.message;
        });
        if (same == out.end()) {
            e.fonts.emplace_back(name);
            out.push_back(std::move(e));
        } else {
            same->fonts.emplace_back(name);
        }
    }
    return out;
}

std::string feature_error_text(bool english, const FeatureError& e) {
    std::string where = e.file;
    // 0 means not given, so that part is left out. fmt::runtime is needed because the pattern is
    // picked at run time and cannot be checked by the compiler.
    if (e.line > 0) where += fmt::format(fmt::runtime(lang::tr(english, ", ligne {}", ", line {}")), e.line);
    if (e.column > 0) where += fmt::format(fmt::runtime(lang::tr(english, ", colonne {}", ", column {}")), e.column);
    std::string fonts;
    for (const std::string& font : e.fonts) fonts += (fonts.empty() ? "" : ", ") + font;
    return fmt::format("{}{} {} ({})", where, lang::colon(english), e.message, fonts);
}

std::vector<std::string> without_failed(const std::vector<std::string>& produced, std::span<const std::string> log) {
    const std::set<std::string, std::less<>> written = written_files(log);
    std::set<std::string, std::less<>> failed;
    for (const std::string& line : log) {
        std::string_view name, reason;
        if (failure(line, name, reason)) failed.emplace(name);
    }
    // A font that failed takes its packages with it: they are made from its bytes.
    std::set<std::string, std::less<>> failed_stems;
    for (const std::string& name : failed) {
        if (written.contains(name)) continue;
        // Both extensions are four characters long, so "Font-Bold.ttf" leaves the stem
        // "Font-Bold".
        if (name.ends_with(".ttf") || name.ends_with(".otf")) failed_stems.insert(name.substr(0, name.size() - 4));
    }
    auto package_of_failed = [&](const std::string& name) {
        const auto dot = name.rfind('.');
        if (dot == std::string::npos) return false;
        const std::string_view ext = std::string_view(name).substr(dot);
        return (ext == ".woff" || ext == ".woff2") && failed_stems.contains(name.substr(0, dot));
    };
    std::vector<std::string> out;
    for (const std::string& name : produced) {
        // A written name stays even if a failure was logged for it, and a planned file the log
        // never mentions stays too. If "Font-Bold.ttf" failed, "Font-Bold.woff2" goes with it
        // unless it has a size line of its own. The order of `produced` is kept.
        if (written.contains(name) || (!failed.contains(name) && !package_of_failed(name))) out.push_back(name);
    }
    return out;
}

}  // namespace quillery::ui::export_
