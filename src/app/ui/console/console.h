// The command console: a window with the log of the batch lines run on the active font and
// the input that takes the next one. The window only hands the submitted line back; running
// it (one undo step when it changes the font) is the application's command.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/theme/theme.h"
#include "core/batch/batch.h"

namespace quillery::ui::console {

// One line of the log.
struct Line {
    bool error = false;
    std::string text;
    friend bool operator==(const Line&, const Line&) = default;
};

// The window, its input, its log and the batch selection the lines carry from one to the
// next. Lives as long as the application; nothing is saved.
struct State {
    bool open = false;
    std::string input;
    std::vector<Line> log;
    bool focus_input = false;
    batch::BatchState batch;
};

// What the console is handed for one frame.
struct Context {
    const theme::Palette* palette = nullptr;
    bool english = false;  // the interface language
};

// What the user asked of it in this frame.
struct Actions {
    std::optional<std::string> line;  // a submitted line ("?" for the help button)
};

// The window while `state.open` is set (its close button clears it).
Actions draw(const Context& context, State& state);

// Its content: the help line, the log and the input row. A submitted line goes to `pending`.
void content(bool english, const theme::Palette& p, State& state, std::optional<std::string>& pending);
void input_row(bool english, const theme::Palette& p, State& state, std::optional<std::string>& pending);
// Each log line in the monospace family: errors in `error`, echoes (">…") in `echo`.
void log_lines(const std::vector<Line>& log, theme::Rgba echo, theme::Rgba text, theme::Rgba error);

}  // namespace quillery::ui::console
