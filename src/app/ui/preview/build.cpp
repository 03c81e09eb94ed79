// The preview build: the font compiled on a worker of its own, collected without waiting,
// installed with its feature switches and axis values; and the count of the preview's
// workers that the program's end waits for.
#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include <fmt/format.h>

#include "app/ui/preview/preview.h"
#include "core/compile/compile.h"
#include "core/lang/lang.h"
#include "core/model/font.h"

namespace quillery::ui::preview {

namespace {

// The features the shaper applies by default, every script's included: a switch shown off
// would be handed to the shaper as such and take away a form the script's rules ask for
// (Khmer's split vowels are made in abvf, its conjuncts in cfar; Hangul's jamo in ljmo, vjmo
// and tjmo; Arabic's mark placement in mset).
constexpr std::array<std::string_view, 48> default_tags = {
    "rvrn", "ccmp", "locl", "rlig", "liga", "clig", "calt", "rclt", "kern", "mark", "mkmk", "curs",
    "dist", "abvm", "blwm", "ltra", "ltrm", "rtla", "rtlm", "init", "medi", "fina", "isol", "med2",
    "fin2", "fin3", "abvs", "akhn", "blwf", "blws", "cjct", "half", "haln", "nukt", "pref", "pres",
    "pstf", "psts", "rkrf", "rphf", "vatu", "stch", "abvf", "cfar", "ljmo", "vjmo", "tjmo", "mset"};

// The workers alive, for the wait at the program's end.
struct Workers {
    std::mutex mutex;
    std::condition_variable done;
    std::size_t count = 0;
};
Workers& workers() {
    static Workers w;
    return w;
}

std::string ended_without_result(bool english) {
    return lang::tr(english, "la compilation s’est arrêtée sans résultat", "the build ended without a result");
}

}  // namespace

std::span<const std::string_view> default_features() { return default_tags; }

PreviewState PreviewState::fresh() const {
    PreviewState out;
    out.direction = direction;
    out.waterfall = waterfall;
    out.screen_rendering = screen_rendering;
    out.requested_axes = requested_axes;
    return out;
}

std::size_t running_workers() {
    std::lock_guard lock(workers().mutex);
    return workers().count;
}

void wait_for_workers() {
    std::unique_lock lock(workers().mutex);
    workers().done.wait(lock, [] { return workers().count == 0; });
}

// Starts a counted worker; the count drops when its body has returned, whatever happened in it.
std::expected<void, std::string> start_worker(bool english, const std::string& label, std::function<void()> body) {
    {
        std::lock_guard lock(workers().mutex);
        ++workers().count;
    }
    auto started = tache::start_thread(english, label, [body = std::move(body)] {
        struct Leave {
            ~Leave() {
                std::lock_guard lock(workers().mutex);
                --workers().count;
                workers().done.notify_all();
            }
        } leave;
        body();
    });
    if (!started) {
        std::lock_guard lock(workers().mutex);
        --workers().count;
        workers().done.notify_all();
    }
    return started;
}

void compile_thread(bool english, const model::Font& font, const BuildReceiver& sender, const std::function<void()>& repaint,
                    const CompileFn& compile) {
    // Whatever happens, the channel says at the end that its sender is gone, so that a
    // worker that ends without a result reads as a failure, never as a build for ever.
    struct Gone {
        const BuildReceiver& channel;
        ~Gone() {
            std::lock_guard lock(channel->mutex);
            channel->sender_gone = true;
        }
    } gone{sender};
    BuildResult result = std::unexpected(ended_without_result(english));
    // The glyph order of the binary, which finds its glyphs in the font by glyph id (none from
    // a compiler handed in).
    std::vector<std::string> order;
    try {
        result = compile ? compile(font) : compile::worded(compile::compile(font, {.glyph_order = &order}), english);
    } catch (const std::exception& e) {
        result = std::unexpected(compile::internal_error_message(english, e.what()));
    } catch (...) {
        result = std::unexpected(compile::internal_error_message(english, "?"));
    }
    {
        std::lock_guard lock(sender->mutex);
        if (result) {
            sender->message = Built{std::move(*result), std::move(order)};
        } else {
            sender->message = std::unexpected(std::move(result.error()));
        }
    }
    if (repaint) repaint();
}

void spawn_build(bool english, PreviewState& state, const model::Font& font, std::uint64_t revision,
                 std::function<void()> repaint, CompileFn compile) {
    auto clone = std::make_shared<model::Font>(font);
    auto channel = std::make_shared<tache::Channel<Built>>();
    state.build_started = std::chrono::steady_clock::now();
    // The worker words its failure in the language of the build's start.
    auto started = start_worker(english, "apercu", [english, clone, channel, repaint = std::move(repaint), compile = std::move(compile)] {
        compile_thread(english, *clone, channel, repaint, compile);
    });
    state.build_revision = revision;
    if (!started) {
        // No worker: the build failed now, and waits for the next change of the font.
        state.build.reset();
        state.compiled_revision = revision;
        state.build_millis = 0;
        state.build_error = lang::tr(english, "la compilation n’a pas pu démarrer : ", "the build could not start: ") + started.error();
        return;
    }
    state.build = std::move(channel);
}

bool install_compiled(bool english, PreviewState& state, Bytes bytes, std::vector<std::string> glyph_order) {
    auto loaded = sfnt::Compiled::create(std::move(bytes), std::move(glyph_order));
    if (!loaded) {
        state.build_error = loaded.error().text(english);
        return false;
    }
    auto compiled = std::make_shared<const sfnt::Compiled>(std::move(*loaded));
    const auto& axes = compiled->axes();
    auto has_axis = [&](const std::string& tag) {
        return std::any_of(axes.begin(), axes.end(), [&](const sfnt::CompiledAxis& a) { return a.tag == tag; });
    };
    std::erase_if(state.axis_values, [&](const auto& entry) { return !has_axis(entry.first); });
    for (const sfnt::CompiledAxis& axis : axes) {
        const bool present = std::any_of(state.axis_values.begin(), state.axis_values.end(),
                                         [&](const auto& entry) { return entry.first == axis.tag; });
        if (!present) state.axis_values.emplace_back(axis.tag, axis.default_value);
    }
    for (const auto& [tag, value] : state.requested_axes) {
        for (auto& entry : state.axis_values) {
            if (entry.first == tag) {
                entry.second = value;
                break;
            }
        }
    }
    for (const std::string& tag : compiled->features()) {
        if (state.features.contains(tag)) continue;
        const bool on = std::find(default_tags.begin(), default_tags.end(), tag) != default_tags.end();
        state.features.emplace(tag, on);
    }
    state.compiled = std::move(compiled);
    state.build_error.reset();
    state.text_meshes.clear();
    state.waterfall_meshes.clear();
    state.sheet_meshes.clear();
    state.raster_cache.clear();
    return true;
}

void poll_build(bool english, PreviewState& state) {
    if (!state.build) return;
    std::optional<std::expected<Built, std::string>> message;
    {
        std::lock_guard lock(state.build->mutex);
        if (state.build->message) {
            message = std::move(*state.build->message);
            state.build->message.reset();
        } else if (!state.build->sender_gone) {
            return;
        }
    }
    if (state.build_started) {
        const auto elapsed = std::chrono::steady_clock::now() - *state.build_started;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
        state.build_millis = ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
    } else {
        state.build_millis = 0;
    }
    state.build.reset();
    state.compiled_revision = state.build_revision;
    if (!message) {
        state.build_error = ended_without_result(english);
        return;
    }
    if (!*message) {
        state.build_error = std::move(message->error());
        return;
    }
    install_compiled(english, state, std::move((*message)->bytes), std::move((*message)->glyph_order));
}

void follow_build(bool english, PreviewState& state, const model::Font& font, std::uint64_t revision,
                  const std::function<void()>& repaint, const CompileFn& compile) {
    poll_build(english, state);
    if (!state.build && state.compiled_revision != revision) spawn_build(english, state, font, revision, repaint, compile);
}

void follow_build_once(bool english, PreviewState& state, const model::Font& font, std::uint64_t revision,
                       const std::function<void()>& repaint, const CompileFn& compile) {
    poll_build(english, state);
    if (!state.compiled && !state.build && !state.build_error) spawn_build(english, state, font, revision, repaint, compile);
}

// ---- Status texts ----

std::string build_status_text(bool english, const PreviewState& state) {
    if (state.build_error) return lang::tr(english, "échec de la compilation", "build failed");
    if (state.build || !state.compiled) return lang::tr(english, "compilation…", "compiling…");
    const sfnt::Compiled& c = *state.compiled;
    return build_summary(english, !c.axes().empty(), c.reader().glyph_count(), c.bytes().size(), state.build_millis);
}

std::string build_summary(bool english, bool variable, std::size_t glyphs, std::size_t bytes, std::uint64_t millis) {
    const std::string kind =
        variable ? lang::tr(english, "TTF variable", "Variable TTF") : lang::tr(english, "TTF statique", "Static TTF");
    const std::string noun = glyphs == 1   ? lang::tr(english, "glyphe", "glyph")
                             : glyphs == 0 ? lang::tr(english, "glyphe", "glyphs")
                                           : lang::tr(english, "glyphes", "glyphs");
    const float kb = static_cast<float>(bytes) / 1024.f;
    return fmt::format("{} · {}\u00a0{} · {:.0f}\u00a0{} · {}\u00a0ms", kind, glyphs, noun, std::round(kb),
                       lang::tr(english, "ko", "KB"), millis);
}

std::string build_status_short(bool english, const PreviewState& state) {
    const float kb = state.compiled ? static_cast<float>(state.compiled->bytes().size()) / 1024.f : 0.f;
    return fmt::format("{:.0f}\u00a0{} · {}\u00a0ms", std::round(kb), lang::tr(english, "ko", "KB"), state.build_millis);
}

std::string waiting_label(bool english, const std::optional<std::string>& build_error) {
    if (build_error) {
        return lang::tr(english, "La fonte ne compile pas\u00a0: voir l’onglet Compilation.", "The font does not build: see the Build tab.");
    }
    return lang::tr(english, "Compilation de la fonte…", "Compiling the font…");
}

}  // namespace quillery::ui::preview
