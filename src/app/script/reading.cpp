// Reading an interface script: one command a line, its arguments, bilingual texts and
// quoted targets.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "app/script/script.h"
#include "app/script/internal.h"

namespace quillery::script {

namespace detail {

// Only these ASCII bytes count, whatever the locale. Bytes of multi-byte UTF-8 characters are
// never taken for space, so trimming and splitting cannot cut into one.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The result is a view into the same storage as the argument and must not outlive it; a text of
// nothing but space gives an empty view.
std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// The words are views into `text`, not copies. read_line depends on this to work out where the
// rest of a line begins.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_space(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !is_space(text[i])) ++i;
        // Trailing space leaves an empty run at the end, which is not a word; callers may
        // therefore read front() of any word.
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

std::vector<std::string_view> utf8_characters(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        // At least one byte is taken each time, so malformed text cannot stall the loop. Bytes of
        // the form 10xxxxxx then join the character: "é!" gives a piece of 2 bytes and one of 1.
        std::size_t n = 1;
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace detail

namespace {

using detail::trim;
using detail::words;

// A decimal number; a missing, unreadable or non-finite one counts as 0 (a coordinate at
// infinity would carry the pointer, and every glide after it, out of the window).
float number(std::string_view word) {
    float value = 0.f;
    // std::from_chars does not accept a leading plus sign.
    if (!word.empty() && word.front() == '+') word.remove_prefix(1);
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word has to be consumed, so "12px" counts as 0, not 12. The finiteness test is
    // needed because from_chars also reads "inf" and "nan".
    if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) return 0.f;
    return value;
}

// Lets commands leave out trailing arguments: "move 10" goes to (10, 0).
float number_at(const std::vector<std::string_view>& w, std::size_t i) { return i < w.size() ? number(w[i]) : 0.f; }

// A count read as a number: cut towards zero, negative is 0, too large saturates.
std::uint32_t count_of(float value) {
    // Written as a negated comparison so that NaN gives 0 too.
    if (!(value > 0.f)) return 0;
    // As a float the 32-bit maximum rounds up to 4294967296, so any value that passes this test
    // fits the cast below. Converting a float that is out of range is undefined behaviour.
    if (value >= static_cast<float>(std::numeric_limits<std::uint32_t>::max())) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(value);
}

// A whole unsigned decimal number that fits 32 bits, with an optional leading "+".
std::optional<std::uint32_t> unsigned_word(std::string_view word) {
    if (!word.empty() && word.front() == '+') word.remove_prefix(1);
    if (word.empty()) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

// Used to skip a wait whose argument is no number at all. It accepts "inf", which number then
// turns into 0.
bool is_number_text(std::string_view word) {
    float value = 0.f;
    if (!word.empty() && word.front() == '+') word.remove_prefix(1);
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    return ec == std::errc() && end == word.data() + word.size();
}

// The words after a pointer target: "@dx,dy" offsets and a frame count; the last wins.
step::Pointer pointer_step(Target target, std::string_view rest, std::uint32_t clicks, std::uint32_t default_frames) {
    step::Pointer p{std::move(target)};
    p.clicks = clicks;
    p.frames = default_frames;
    // Words that are neither an offset nor a whole number are ignored. An offset must hold no
    // space: "@12,-4" gives (12, -4), but "@12, 5" gives (12, 0) and a frame count of 5.
    for (std::string_view w : words(rest)) {
        if (w.front() == '@') {
            w.remove_prefix(1);
            const std::size_t comma = w.find(',');
            p.dx = number(w.substr(0, comma));
            p.dy = comma == std::string_view::npos ? 0.f : number(w.substr(comma + 1));
        } else if (auto n = unsigned_word(w)) {
            p.frames = *n;
        }
    }
    return p;
}

void push_clicks(std::deque<Step>& steps, std::uint32_t clicks) {
    for (std::uint32_t i = 0; i < clicks; ++i) {
        // Every press after the first is marked as a continuation, so two clicks give press,
        // release, marked press, release. Player::expand_front produces the same order for
        // targets.
        steps.push_back(step::Button{true, i > 0});
        steps.push_back(step::Button{false});
    }
}

Modifiers modifier_words(const std::vector<std::string_view>& w) {
    Modifiers m;
    // The list still holds the command and the key name; words that are no modifier are passed
    // over.
    for (std::string_view word : w) {
        if (word == "alt") m.alt = true;
        if (word == "shift") m.shift = true;
        // Sets two flags at once, since Modifiers keeps them apart.
        if (word == "cmd") m.mac_cmd = m.command = true;
    }
    return m;
}

// "glide", "click" or "dbl": on a target, or at a point (reached in a number of frames when
// one is given).
void read_click(std::string_view command, std::string_view rest, const std::vector<std::string_view>& w,
                std::deque<Step>& steps) {
    // The click count also tells the three commands apart further down: 0 stands for "glide".
    const std::uint32_t clicks = command == "glide" ? 0 : command == "click" ? 1 : 2;
    std::string_view after;
    if (auto target = parse_target(rest, &after)) {
        // The position is unknown until the target is seen on screen, so the search is left to the
        // player. Without a count a glide takes 20 frames and a click jumps straight to the
        // target.
        steps.push_back(pointer_step(std::move(*target), after, clicks, clicks == 0 ? 20 : 0));
        return;
    }
    const float x = number_at(w, 1), y = number_at(w, 2);
    const bool has_n = w.size() > 3;
    const std::uint32_t n = count_of(number_at(w, 3));
    if (clicks == 0) {
        // A glide needs at least one frame, so "glide 10 20" arrives in a single one.
        steps.push_back(step::Glide{x, y, std::max<std::uint32_t>(n, 1)});
        return;
    }
    // "click 100 200 15" becomes a glide of 15 frames, a wait of 4, a press and a release. Without
    // a count, or with 0, the pointer jumps and presses on the next frame.
    if (has_n && n >= 1) {
        steps.push_back(step::Glide{x, y, n});
        steps.push_back(step::Wait{4});
    } else {
        steps.push_back(step::Move{x, y});
    }
    push_clicks(steps, clicks);
}

// "key" (pressed and released, with its modifier words), "keydown" or "keyup".
void read_key(std::string_view command, const std::vector<std::string_view>& w, std::deque<Step>& steps) {
    if (w.size() < 2) return;
    const auto key = key_named(w[1]);
    // A key outside the table drops the whole line, so no half of a press and release pair is
    // queued.
    if (!key) return;
    if (command == "key") {
        const Modifiers m = modifier_words(w);
        steps.push_back(step::Key{*key, true, m});
        // The release repeats the modifiers, so the frame that plays it still shows them; the
        // player lets go of them afterwards.
        steps.push_back(step::Key{*key, false, m});
    } else {
        // These two commands read no modifier words, and what follows the key name is ignored.
        steps.push_back(step::Key{*key, command == "keydown", {}});
    }
}

// "waitfor" or "waitgone": a target, and the frames to wait at most.
void read_wait_for(std::string_view command, std::string_view rest, std::deque<Step>& steps) {
    std::string_view after;
    auto target = parse_target(rest, &after);
    if (!target) return;
    // Just the text is kept: an occurrence number after the target is parsed but has no effect on
    // the wait.
    step::WaitFor wait{std::move(target->text)};
    wait.gone = command == "waitgone";
    const auto after_words = words(after);
    if (!after_words.empty()) {
        // An unreadable limit leaves the default of 900 frames.
        if (auto limit = unsigned_word(after_words[0])) wait.limit = *limit;
    }
    steps.push_back(std::move(wait));
}

// Appends the steps of one line. A blank line or an unknown command adds nothing, so other text in
// a script is passed over silently.
void read_line(std::string_view line, bool french, std::deque<Step>& steps) {
    const std::vector<std::string_view> w = words(line);
    if (w.empty()) return;
    // The word is a view into `line`, which lets the remainder be found from its address. Quoted
    // texts and captions are read from that remainder because splitting into words would lose
    // their spacing.
    const std::string_view command = w[0];
    // The remainder: everything after the command word.
    const std::string_view rest = line.substr(static_cast<std::size_t>(command.data() + command.size() - line.data()));

    if (command == "move") {
        steps.push_back(step::Move{number_at(w, 1), number_at(w, 2)});
    } else if (command == "down" || command == "up") {
        steps.push_back(step::Button{command == "down"});
    } else if (command == "drag") {
        const float x1 = number_at(w, 1), y1 = number_at(w, 2), x2 = number_at(w, 3), y2 = number_at(w, 4);
        steps.push_back(step::Move{x1, y1});
        steps.push_back(step::Button{true});
        // Goes through the midpoint with the button held, so the motion spans two frames: "drag 0
        // 0 100 40" passes (50, 20) before it reaches (100, 40).
        steps.push_back(step::Move{(x1 + x2) / 2.f, (y1 + y2) / 2.f});
        steps.push_back(step::Move{x2, y2});
        steps.push_back(step::Button{false});
    } else if (command == "glide" || command == "click" || command == "dbl") {
        read_click(command, rest, w, steps);
    } else if (command == "rclick") {
        // A right click on a target (a row's context menu, say).
        std::string_view after;
        if (auto target = parse_target(rest, &after)) {
            // One click and no glide by default; a frame count after the target still replaces the
            // 0.
            step::Pointer p = pointer_step(std::move(*target), after, 1, 0);
            p.secondary = true;
            steps.push_back(std::move(p));
        }
    } else if (command == "gmove" || command == "gclick" || command == "gdbl") {
        // Coordinates stay in font units here, since the camera that maps them is known only while
        // the script plays.
        step::GlyphPointer g{number_at(w, 1), number_at(w, 2)};
        g.clicks = command == "gmove" ? 0 : command == "gclick" ? 1 : 2;
        steps.push_back(g);
    } else if (command == "gdrag") {
        step::GlyphPointer g{number_at(w, 1), number_at(w, 2)};
        // Setting the end point is what makes the player treat this as a drag.
        g.to = Point{number_at(w, 3), number_at(w, 4)};
        // The command is word 0, so more than 5 words means the count was given. It is raised to
        // at least 1, while a missing one keeps the default of 6.
        if (w.size() > 5) g.frames = std::max<std::uint32_t>(count_of(number_at(w, 5)), 1);
        steps.push_back(g);
    } else if (command == "nudge") {
        steps.push_back(step::Nudge{number_at(w, 1), number_at(w, 2), std::max<std::uint32_t>(count_of(number_at(w, 3)), 1)});
    } else if (command == "key" || command == "keydown" || command == "keyup") {
        read_key(command, w, steps);
    } else if (command == "type") {
        const std::string chosen = pick_language(rest, french);
        // Sends one character at a time with 2 frames of rest after it, as typing would: "été"
        // makes 3 text events over 9 frames.
        for (std::string_view c : detail::utf8_characters(chosen)) {
            steps.push_back(step::Text{std::string(c)});
            steps.push_back(step::Wait{2});
        }
    } else if (command == "text") {
        // The whole text goes in as a single event in one frame, without the choice of language
        // that "type" makes.
        steps.push_back(step::Text{std::string(trim(rest))});
    } else if (command == "action") {
        steps.push_back(step::Action{std::string(trim(rest))});
    } else if (command == "lab") {
        // Keeps the command word, so the receiver of the action sees the line from "lab" onwards,
        // while "action" drops its own word.
        steps.push_back(step::Action{std::string(trim(line))});
    } else if (command == "wait") {
        if (w.size() < 2 || !is_number_text(w[1])) return;
        const std::uint32_t n = count_of(number(w[1]));
        // A count of 0 adds no step, because a queued Wait uses up a frame even when its count is
        // 0.
        if (n > 0) steps.push_back(step::Wait{n});
    } else if (command == "waitfor" || command == "waitgone") {
        read_wait_for(command, rest, steps);
    } else if (command == "caption") {
        std::string_view text = trim(rest);
        std::string mark;
        // The mark is taken off before the language is chosen; otherwise it would belong to the
        // French half alone. In English "^Bonjour | Hello" gives "caption ^ Hello".
        if (text.starts_with('^')) {
            text.remove_prefix(1);
            mark = "^ ";
        }
        steps.push_back(step::Directive{"caption " + mark + pick_language(text, french)});
    } else if (command == "camera" || command == "speed") {
        // The line is passed on whole and trimmed; its arguments are not checked here.
        steps.push_back(step::Directive{std::string(trim(line))});
    } else if (command == "start") {
        steps.push_back(step::Directive{"start"});
    }
}

}  // namespace

std::string pick_language(std::string_view text, bool french) {
    // The separator includes its spaces, so a bar without them stays part of the text. Only the
    // first one splits: "a | b | c" gives "a" in French and "b | c" in English.
    const std::size_t bar = text.find(" | ");
    // A text without a separator serves both languages.
    if (bar == std::string_view::npos) return std::string(trim(text));
    return std::string(trim(french ? text.substr(0, bar) : text.substr(bar + 3)));
}

std::optional<Target> parse_target(std::string_view text, std::string_view* rest) {
    std::size_t i = 0;
    while (i < text.size() && detail::is_space(text[i])) ++i;
    if (i >= text.size() || text[i] != '"') return std::nullopt;
    // The next quote closes the target whatever stands before it, so a target cannot contain a
    // quote.
    const std::size_t close = text.find('"', i + 1);
    if (close == std::string_view::npos) return std::nullopt;
    Target target{std::string(text.substr(i + 1, close - i - 1))};
    std::size_t after = close + 1;
    // The number must follow the closing quote directly: "Open"#2 30 gives the text Open,
    // occurrence 2 and " 30" as the rest.
    if (after < text.size() && text[after] == '#') {
        std::size_t end = after + 1;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        // A "#" without digits is not an occurrence and stays in the rest.
        if (end > after + 1) {
            std::uint32_t index = 0;
            const auto [p, ec] = std::from_chars(text.data() + after + 1, text.data() + end, index);
            // With digits alone, overflow is the one way to fail. The maximum then stands in, an
            // occurrence no real list reaches, so the search fails instead of picking a wrong
            // match.
            target.index = ec == std::errc() ? index : std::numeric_limits<std::uint32_t>::max();
            (void)p;
            after = end;
        }
    }
    // Written on success alone; after a failed parse the caller's view is unchanged.
    if (rest != nullptr) *rest = text.substr(after);
    return target;
}

std::deque<Step> parse_script(std::string_view text, bool french) {
    // A deque, because the player takes steps from the front and pushes their expansions back
    // there.
    std::deque<Step> steps;
    std::size_t start = 0;
    // The inclusive bound lets a last line without a newline be read; after a final newline it
    // reads one empty line, which adds no step.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        read_line(line, french, steps);
        start = end + 1;
    }
    return steps;
}

}  // namespace quillery::script
