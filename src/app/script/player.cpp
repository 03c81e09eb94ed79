// Playing an interface script frame by frame, and finding its targets among the texts
// of the last frame.
#include <cmath>
#include <cstdio>

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "app/script/internal.h"
#include "app/script/script.h"
#include "core/files/files.h"

namespace quillery::script {

namespace {

using detail::trim;

// Merges the lambdas given to std::visit into one visitor. Overload resolution prefers an exact
// non-template handler, so the generic handler in Player::step catches just the step kinds without
// one of their own.
template <class... F>
struct Overload : F... {
    using F::operator()...;
};

// Compares one alternative, already trimmed by find_target, with one screen text; the comparison
// is case-sensitive. "Open*" accepts "Open file", "*file" accepts it too, and "*en f*" finds the
// part in the middle.
bool matches(std::string_view alternative, std::string_view screen) {
    screen = trim(screen);
    const bool star_start = alternative.starts_with('*');
    const bool star_end = alternative.ends_with('*');
    // The size test sends a lone "*" on to the next line, where it becomes an empty prefix and so
    // matches any text.
    if (star_start && star_end && alternative.size() > 1) {
        return screen.find(alternative.substr(1, alternative.size() - 2)) != std::string_view::npos;
    }
    if (star_end) return screen.starts_with(alternative.substr(0, alternative.size() - 1));
    if (star_start) return screen.ends_with(alternative.substr(1));
    return screen == alternative;
}

Point centre(const ScreenText& t) { return {(t.min_x + t.max_x) / 2.f, (t.min_y + t.max_y) / 2.f}; }

// The first `n` characters of a text.
std::string first_characters(std::string_view text, std::size_t n) {
    std::string out;
    std::size_t count = 0;
    for (std::string_view c : detail::utf8_characters(text)) {
        // The test runs before the append, so n = 0 gives an empty text. Counting whole characters
        // instead of bytes keeps the cut from splitting a multi-byte one.
        if (count++ == n) break;
        out += c;
    }
    return out;
}

// Escapes quotes, backslashes and newlines so that a text holding line breaks still takes one line
// of a report.
std::string quote_text(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    out += '"';
    return out;
}

// Runs of letters and digits at least 5 bytes long.
std::vector<std::string> keywords(std::string_view text) {
    std::vector<std::string> out;
    std::string run;
    auto flush = [&] {
        // The length is in bytes, not characters: "été" has 5 bytes and is kept, while "menu" has
        // 4 and is dropped.
        if (run.size() >= 5) out.push_back(run);
        run.clear();
    };
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c = 0;
        // U8_NEXT moves i past the character and gives a negative c for ill-formed bytes, which
        // then end the run like punctuation does.
        U8_NEXT(bytes, i, length, c);
        if (c >= 0 && u_isalnum(c)) {
            run.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        } else {
            flush();
        }
    }
    // A run that reaches the end of the text has no separator after it and would be lost without
    // this call.
    flush();
    return out;
}

void emit(std::string* errors, const std::string& text) {
    if (errors != nullptr) {
        *errors += text;
    } else {
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
}

// Eases a glide: 0, 0.5 and 1 map to themselves, 0.25 maps to 0.15625, and the slope is zero at
// both ends, so the pointer starts and stops gently.
float smooth(float t) { return t * t * (3.f - 2.f * t); }

}  // namespace

// Tries the alternatives from left to right and takes the first that gives a result. Matches are
// not added up across alternatives: with index 2, an alternative found once is passed over for the
// next one.
std::optional<Point> find_target(std::span<const ScreenText> texts, std::string_view target,
                                 std::optional<std::uint32_t> index) {
    std::size_t start = 0;
    // The bound is inclusive so that an empty target still gives one, empty, alternative. For
    // "A|B" start goes 0, 2, 4, and 4 is past the size of 3.
    while (start <= target.size()) {
        std::size_t bar = target.find('|', start);
        if (bar == std::string_view::npos) bar = target.size();
        const std::string_view alternative = trim(target.substr(start, bar - start));
        start = bar + 1;
        std::vector<const ScreenText*> found;
        for (const ScreenText& t : texts) {
            if (matches(alternative, t.text)) found.push_back(&t);
        }
        if (found.empty()) continue;
        // Without an index the last match wins; with texts listed from the bottom layer up, that
        // is the topmost one.
        if (!index) return centre(*found.back());
        const std::size_t n = std::max<std::uint32_t>(*index, 1);
        if (found.size() >= n) return centre(*found[n - 1]);
    }
    return std::nullopt;
}

std::string wait_timeout_report(std::string_view expected, bool gone, std::span<const ScreenText> texts) {
    std::string out = gone ? fmt::format("texte toujours à l'écran : « {} »\n", expected)
                           : fmt::format("texte attendu introuvable : « {} »\n", expected);
    std::string listed;
    std::size_t shown = 0;
    // Walks backwards, so the report samples the last 12 texts of the list, each cut to 40
    // characters.
    for (auto it = texts.rbegin(); it != texts.rend() && shown < 12; ++it, ++shown) {
        if (shown > 0) listed += ", ";
        listed += quote_text(first_characters(it->text, 40));
    }
    out += fmt::format("  {} textes relevés, dont : [{}]\n", texts.size(), listed);
    // The second part of the report points at near misses: texts that share a long enough word
    // with the expected one, with their centres, which helps when a label was merely reworded.
    const std::vector<std::string> keys = keywords(expected);
    for (const ScreenText& t : texts) {
        for (const std::string& k : keys) {
            if (t.text.find(k) == std::string::npos) continue;
            const Point c = centre(t);
            out += fmt::format("  à l'écran : {} en {},{}\n", quote_text(first_characters(t.text, 120)), std::lround(c.x),
                               std::lround(c.y));
            // One shared word is enough; without the break a text holding several of them would be
            // listed several times.
            break;
        }
    }
    return out;
}

std::optional<Player> Player::load(const std::filesystem::path& path, bool french) {
    auto text = files::read_text(path);
    if (!text) return std::nullopt;
    return from_text(*text, french);
}

Player Player::from_text(std::string_view text, bool french) {
    Player player;
    player.steps = parse_script(text, french);
    return player;
}

std::vector<std::string> Player::take_actions() {
    std::vector<std::string> out;
    out.swap(actions);
    return out;
}

// Replaces the zero-time step at the front by what it stands for, or drops it.
Player::Front Player::expand_front(std::span<const ScreenText> texts, std::string& errors) {
    // Expanded means the queue changed and the caller must look at its front again, Held means
    // this frame ends without playing a step, Played means the front is a step that takes a frame.
    // The reference dies with pop_front, so what is needed later has to be copied or moved out
    // first.
    Step& front = steps.front();
    if (auto* d = std::get_if<step::Directive>(&front)) {
        directives.push_back(std::move(d->text));
        steps.pop_front();
        return Front::Expanded;
    }
    if (auto* n = std::get_if<step::Nudge>(&front)) {
        // The offset is applied to the pointer's position now, after the earlier steps have
        // played. The Glide is fully built before the assignment destroys the Nudge that n points
        // into.
        front = step::Glide{pointer.x + n->dx, pointer.y + n->dy, n->frames};
        return Front::Expanded;
    }
    if (auto* p = std::get_if<step::Pointer>(&front)) {
        const auto found = find_target(texts, p->target.text, p->target.index);
        if (!found) {
            // The search is repeated once a frame: attempts 1 to 90 hold the script, and the 91st
            // failure reports the target and drops the step with its clicks. The script then goes
            // on with the next step.
            if (++p->attempts <= target_attempts) {
                description = fmt::format("cible « {} »", p->target.text);
                return Front::Held;
            }
            errors += fmt::format("cible introuvable : « {} »\n", p->target.text);
            steps.pop_front();
            return Front::Expanded;
        }
        // The aim is fixed here, so a target that moves during the glide is not followed. These
        // copies must come before pop_front, which destroys the step p points into.
        const Point aim{found->x + p->dx, found->y + p->dy};
        const std::uint32_t frames = p->frames;
        const std::uint32_t clicks = p->clicks;
        const bool secondary = p->secondary;
        steps.pop_front();
        // Steps are pushed to the front, so they are built last to first. For two clicks the queue
        // ends up as press, release, press with again set, release.
        for (std::uint32_t i = 0; i < clicks; ++i) {
            steps.push_front(step::Button{false, false, secondary});
            steps.push_front(step::Button{true, i + 1 < clicks, secondary});
        }
        if (frames == 0) {
            steps.push_front(step::Move{aim.x, aim.y});
        } else {
            // Goes behind the glide and before the first press, so the pointer rests on the target
            // for 4 frames before clicking.
            if (clicks > 0) steps.push_front(step::Wait{4});
            steps.push_front(step::Glide{aim.x, aim.y, frames});
        }
        return Front::Expanded;
    }
    if (auto* g = std::get_if<step::GlyphPointer>(&front)) {
        if (!canvas) {
            if (++g->attempts <= target_attempts) {
                description = "cible « canevas du glyphe »";
                return Front::Held;
            }
            errors += "cible introuvable : « canevas du glyphe »\n";
            steps.pop_front();
            return Front::Expanded;
        }
        const CanvasCamera cam = *canvas;
        // Font units grow upwards and screen points downwards, hence the minus. With the origin at
        // (100, 500) and zoom 0.5, the font point (200, 300) lands on (200, 350).
        auto screen = [&](float x, float y) { return Point{cam.x + x * cam.zoom, cam.y - y * cam.zoom}; };
        const Point at = screen(g->x, g->y);
        const step::GlyphPointer taken = *g;
        steps.pop_front();
        // Also built backwards: the drag plays as move, press, glide to the end point, release. A
        // step with an end point ignores its click count.
        if (taken.to) {
            const Point end = screen(taken.to->x, taken.to->y);
            steps.push_front(step::Button{false});
            steps.push_front(step::Glide{end.x, end.y, taken.frames});
            steps.push_front(step::Button{true});
        } else {
            for (std::uint32_t i = 0; i < taken.clicks; ++i) {
                steps.push_front(step::Button{false});
                steps.push_front(step::Button{true, i + 1 < taken.clicks});
            }
        }
        // Pushed last so that it plays first: the pointer must be in place before the button goes
        // down.
        steps.push_front(step::Move{at.x, at.y});
        return Front::Expanded;
    }
    if (auto* w = std::get_if<step::WaitFor>(&front)) {
        const bool present = find_target(texts, w->text).has_value();
        // One test serves both commands: waitfor ends once the text is present, waitgone once it
        // is absent.
        if (present != w->gone) {
            steps.pop_front();
            return Front::Expanded;
        }
        // A limit of 900 holds the script for 900 frames and reports on the next failed check; a
        // limit of 0 reports on the first. Either way the script continues after the report.
        if (w->waited < w->limit) {
            ++w->waited;
            description = fmt::format("attente de « {} »", w->text);
            return Front::Held;
        }
        errors += wait_timeout_report(w->text, w->gone, texts);
        steps.pop_front();
        return Front::Expanded;
    }
    return Front::Played;
}

void Player::step(RawInput& input, std::span<const ScreenText> texts, std::string* errors) {
    // These describe a single frame, so they are cleared before any return, including the one for
    // the start delay.
    went_down = false;
    click_again = false;
    step_labels.clear();
    // Stops at the maximum instead of wrapping to 0, which would bring the start delay back in the
    // middle of a run. With a delay of 11 the first step plays on the 12th call.
    if (frame_counter < UINT32_MAX) ++frame_counter;
    if (frame_counter <= start_delay) return;
    // Written on every frame after the delay, even once the steps have run out, so held modifiers
    // last between key steps. A key step overwrites it below.
    input.modifiers = held;

    std::string reports;
    // The loop below has several exits; the destructor sends the collected reports on each of
    // them. It is declared after reports and is therefore destroyed before that string.
    struct Flush {
        std::string& reports;
        std::string* errors;
        ~Flush() {
            if (!reports.empty()) emit(errors, reports);
        }
    } flush{reports, errors};

    auto move_to = [&](Point to) {
        pointer = to;
        pointer_active = true;
        input.events.emplace_back(std::in_place_type<PointerMoved>, PointerMoved{to.x, to.y});
        description = fmt::format("move {} {}", std::lround(to.x), std::lround(to.y));
    };

    // Expansions cost no time, so the loop goes on until one step has played, one is held or the
    // queue is empty. At most one input step is played per frame.
    while (!steps.empty()) {
        const Front kind = expand_front(texts, reports);
        if (kind == Front::Expanded) continue;
        if (kind == Front::Held) return;
        Step& front = steps.front();

        if (auto* g = std::get_if<step::Glide>(&front)) {
            // The start is taken when the glide first plays, not when it is queued, because
            // earlier steps may still move the pointer.
            if (!g->from) g->from = pointer;
            ++g->done;
            const Point end{g->x, g->y};
            Point to = end;
            // The last frame uses the end point itself, free of rounding. From 0 to 100 in 4
            // frames the pointer visits 15.625, 50, 84.375 and 100.
            if (g->done < g->frames) {
                const float s = smooth(static_cast<float>(g->done) / static_cast<float>(g->frames));
                to = {g->from->x + s * (end.x - g->from->x), g->from->y + s * (end.y - g->from->y)};
            }
            // g is dangling after this pop; move_to works from the local copy.
            if (g->done >= g->frames) steps.pop_front();
            move_to(to);
        } else if (auto* w = std::get_if<step::Wait>(&front)) {
            // The frame that finds 1 left is itself the last one waited, so a count of n takes n
            // frames.
            if (w->frames <= 1) {
                steps.pop_front();
            } else {
                --w->frames;
            }
            description = "wait";
        } else {
            // Moved out before the pop, so the handlers work on a step that no longer belongs to
            // the queue.
            Step taken = std::move(front);
            steps.pop_front();
            std::visit(Overload{
                           [&](step::Move& m) { move_to({m.x, m.y}); },
                           [&](step::Button& b) {
                               input.events.emplace_back(std::in_place_type<PointerButton>, PointerButton{b.pressed, held, b.secondary});
                               // Returns early so that button_held, went_down and click_again
                               // describe the primary button alone.
                               if (b.secondary) {
                                   secondary_held = b.pressed;
                                   description = b.pressed ? "rdown" : "rup";
                                   return;
                               }
                               // A press while the button is already held is sent as an event but
                               // does not count as going down again.
                               if (b.pressed && !button_held) went_down = true;
                               click_again = b.pressed && b.again;
                               button_held = b.pressed;
                               description = b.pressed ? "down" : "up";
                           },
                           [&](step::Key& k) {
                               input.events.emplace_back(std::in_place_type<KeyEvent>, KeyEvent{k.key, k.pressed, k.modifiers});
                               // A press keeps its modifiers in force for the following frames and
                               // a release clears them. The frame of the release itself still
                               // carries them through the next line.
                               held = k.pressed ? k.modifiers : Modifiers{};
                               input.modifiers = k.modifiers;
                               description = fmt::format("key {} {}", k.pressed ? "↓" : "↑", k.key.name);
                           },
                           [&](step::Text& t) {
                               input.events.emplace_back(std::in_place_type<TextEvent>, TextEvent{t.text});
                               description = "text " + t.text;
                           },
                           [&](step::Action& a) {
                               // The description has to be made before the text is moved away.
                               description = "action " + a.text;
                               actions.push_back(std::move(a.text));
                           },
                           [](auto&) {},
                       },
                       taken);
        }
        // Reached only when a step has played, so a frame held by a search or a wait for a text
        // leaves the labels empty.
        step_labels.push_back(description);
        return;
    }
}

}  // namespace quillery::script
