// The batch command language: one line, one font operation by name, all or nothing.
//
// The command console, the `--batch` mode and the scripts' `batch` function hand one line at a
// time to `run`, which keeps a copy of the font and of the state while a command that may change
// the font runs, and puts the copy back when the command fails. `execute` finds the command by
// its word in the table of words (`words`) and finishes every success with the steps that keep
// derived data up to date.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/declarations.h"

namespace quillery::batch {

namespace detail {
struct Command;
}
// The layers a guarded line changed, kept to put them back when the line fails (internal.h).
struct Journal;

// What carries from one line to the next for as long as the caller holds it.
struct BatchState {
    // The glyphs chosen by `select`, in the order given, names that do not exist included.
    // Absent: no choice, every glyph. Present and empty: a choice that matched nothing, which
    // targets no glyph (a category with no glyph must not widen into the whole font).
    std::optional<std::vector<std::string>> targets;
    // The master chosen by `master`; absent (or removed since) means the font's first master.
    std::optional<std::string> master;
    // Whether the commands that move or reshape whole layers take each layer's backdrop
    // (placed image, scan transform) along: the caller's setting, which no line changes.
    bool backdrop_follows = true;

    friend bool operator==(const BatchState&, const BatchState&) = default;
};

// Why a line failed, kept as data: what went wrong, where (the command, the master, the
// glyphs, the argument) and the values its message quotes. It is worded where it is shown, in
// the language of that place (`text`, `message_in`); the words are in error.cpp.
struct Error {
    enum class Kind : std::uint8_t {
        not_a_number,         // the argument `label`: its word in `values`
        not_finite,           // the same, a word that reads as an infinite number or NaN
        out_of_range,         // the argument `label`: its value, the minimum and the maximum in `values`
        out_of_range_strict,  // the same, strictly between the two
        unknown_master,       // the master asked and the names of the font's masters, in `values`
        ambiguous_master,     // the name asked and the ids of the masters bearing it, in `values`
        unknown_language,     // the language asked, in `values`
        language_usage,       // "language list|add name"
        not_available,        // the command `word` has no operation in this build
        unknown_command,      // the command `word`
        non_finite_drawing,   // in `master`: the count in `values`, at most the first 8 of them in `glyphs`, before `word`
        command,              // a command's own refusal, worded in `detail` (English) and `detail_fr`
        internal,             // a fault of the program: an exception's text in `values`, none when it had none
        other,                // a text another module worded, in `detail`
    };
    Kind kind = Kind::other;
    std::string word;    // the command word of the line
    std::string master;  // the master id the command works in
    std::vector<std::string> glyphs;
    std::string label;   // the argument at fault, as its message names it
    std::vector<std::string> values;
    std::string detail;
    std::string detail_fr;

    // A text worded by another module, in the language it was made in.
    static Error worded(std::string text);
    // The message in the language asked.
    std::string message_in(bool english) const;
    // Writes the English message, for logs and test failures.
    friend std::ostream& operator<<(std::ostream& out, const Error& error);
    // Equal when of one kind and read the same in both languages; an error equals a text when its
    // message in either language is that text.
    friend bool operator==(const Error& a, const Error& b);
    friend bool operator==(const Error& a, std::string_view text);
};

// A success carries the command's message (possibly empty), a failure its error.
using Result = std::expected<std::string, Error>;
using Words = std::vector<std::string>;

// ---- The line runner ----

// Runs one line on the font and the state, changed in place, its messages worded in English or
// French as asked. Comments and empty lines succeed with an empty message; `select`, `master`,
// `language` alone and `language list` run directly; every other line is guarded: when it
// fails, font and state are put back as they were.
Result run(model::Font& font, BatchState& state, std::string_view line, bool english);

// The executor `run` uses; `run_with` takes another one, so that a caller can run its own
// commands under the same guard. The words of the commands that change only their target
// layers in one master (`Word::layers_only`) are undone from a journal of the layers
// `for_each_target_layer` visited and of the components the finishing steps moved, instead of
// a copy of the whole font: the executor is handed that journal (null for any other line), and
// one that answers those words changes nothing else and visits its layers with it. The executor
// is also handed the language the line's messages are worded in.
using Executor = std::function<Result(model::Font&, BatchState&, const Words&, Journal*, bool english)>;
Result run_with(model::Font& font, BatchState& state, std::string_view line, const Executor& executor, bool english);

// The words of a line: maximal runs of characters that are not Unicode white space.
Words split_words(std::string_view line);
// Whether a line of these words runs without the guard's copy.
bool is_direct(const Words& words);

// ---- The executor ----

// One command (at least one word): the non-finite guard, the command, then on success the
// finishing steps (aligned components resolved, the name index rebuilt). With a journal, the
// layers the command changes and the components the finishing steps move are kept in it. Its
// messages are worded in English or French as asked.
Result execute(model::Font& font, BatchState& state, const Words& words, Journal* journal, bool english);

// ---- The table of words ----

// One word of the language: what the parser, the undo journal, the console's routing and its
// help read. `run` is null for a word of the language whose operation this build lacks.
struct Word {
    std::string_view word;
    std::string_view arguments_fr, arguments_en;  // as the help shows them ("" when none)
    std::string_view help_fr, help_en;            // one short sentence
    Result (*run)(detail::Command&) = nullptr;
    // Changes nothing but its target layers in one master: undone from a journal of the layers
    // `for_each_target_layer` visited instead of a copy of the whole font.
    bool layers_only = false;
    // Refused while a target layer holds a non-finite number.
    bool reads_drawing = true;
};

// Every word, in the order of the help.
std::span<const Word> words();
// The word's entry, or null when the language has no such word.
const Word* find_word(std::string_view word);
// The help of the console: one line per word, "word arguments: sentence", in English or French.
std::vector<std::string> help_lines(bool english);

// ---- Arguments, targets and the per-layer loop ----

// The number at word `index`: the default when the word is missing or is an option word (any
// letter case); otherwise a finite number within [min, max] (inclusive), or an error.
std::expected<double, Error> number_arg(const Words& words, std::size_t index, std::string_view label,
                                              double fallback, double min, double max);
// The same within the open interval (min, max); the default is tested too.
std::expected<double, Error> number_arg_strict(const Words& words, std::size_t index, std::string_view label,
                                                     double fallback, double min, double max);
// Whether any word of the line, the command word included, is exactly `word`.
bool has_switch(const Words& words, std::string_view word);
bool is_option_word(std::string_view word);

// The text of a number in messages: ∞, −∞, whole numbers as saturated 64-bit integers, the
// shortest decimal form otherwise ("0.25", "NaN").
std::string number_text(double x);
// "–" when absent.
std::string optional_number_text(std::optional<double> x);
// The shortest decimal form that reads back the same value, without exponent (150, 0.5).
std::string shortest_text(double x);

// The glyph indices the targets resolve to: every glyph when absent, otherwise the listed
// names that exist, in list order, duplicates kept.
std::vector<std::size_t> target_indices(const model::Font& font, const std::optional<std::vector<std::string>>& names);
// The master a command works in: the chosen one when it still exists, else the first.
std::string resolve_master(const model::Font& font, const BatchState& state);
// Names of the target glyphs whose layer in the master holds an infinite or NaN advance,
// node coordinate, component transform value or anchor coordinate.
std::vector<std::string> non_finite_glyphs(const model::Font& font, std::string_view master_id,
                                           const std::vector<std::size_t>& targets);
// Calls `op` on each target glyph's layer in the master (targets resolved first), each layer
// kept in the journal first when there is one; glyphs without such a layer are skipped.
// Returns the number of layers visited.
std::size_t for_each_target_layer(std::string_view master_id, model::Font& font,
                                  const std::optional<std::vector<std::string>>& names,
                                  const std::function<void(model::Layer&)>& op, Journal* journal);
// Names, in target order, of the target glyphs with a component in some layer.
std::vector<std::string> composite_target_names(const model::Font& font,
                                                const std::optional<std::vector<std::string>>& names);
// How many of the glyphs have a component in their layer of the master.
std::size_t count_composites(const model::Font& font, std::string_view master_id,
                             const std::vector<std::size_t>& indices);

// One line of `language list`: "{key}: complete" or what is missing and what is to draw, in
// English or French.
std::string language_status_line(std::string_view key, const std::vector<std::uint32_t>& missing,
                                  const std::vector<std::uint32_t>& to_draw, bool english);

}  // namespace quillery::batch
