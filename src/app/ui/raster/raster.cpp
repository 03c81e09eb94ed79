// The raster panel: the hint job that follows the compiled font, the pixel sizes, the line
// setting per size, the texture cache and the rows of unhinted and hinted rasters.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include <fmt/format.h>
#include <imgui.h>

#include "app/ui/common/common.h"
#include "app/ui/raster/raster.h"
#include "core/lang/lang.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace quillery::ui::raster {

// Every run of digits is a number and anything else separates, so "9, 9 11 200 14.5" gives 9, 11
// and 14: 200 and 5... are judged by the range 4 to 96, which keeps the 5 as well. At most eight
// sizes are kept, in the order written.
std::vector<std::uint32_t> pixel_sizes(std::string_view text) {
    std::vector<std::uint32_t> out;
    std::size_t i = 0;
    while (i < text.size() && out.size() < 8) {
        if (text[i] < '0' || text[i] > '9') {
            ++i;
            continue;
        }
        std::uint64_t value = 0;
        bool too_large = false;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
            // Holding the value at 2^32 keeps the multiplication by ten from overflowing on a long
            // run of digits; wrapped round, such a number could land in the accepted range.
            if (value > 0xFFFFFFFFull) too_large = true, value = 0xFFFFFFFFull + 1;
            ++i;
        }
        if (too_large || value < 4 || value > 96) continue;
        const auto n = static_cast<std::uint32_t>(value);
        // Compares with the last size kept only: "12 200 12" gives a single 12, but "12 14 12"
        // keeps all three.
        if (!out.empty() && out.back() == n) continue;
        out.push_back(n);
    }
    // The result is never empty, which raster_panel relies on when it takes the front of its lines
    // per size.
    if (out.empty()) out = {9, 11, 13, 16};
    return out;
}

// The limit of twelve counts paragraphs before wrapping, so more lines than that can be drawn.
std::string first_lines(std::string_view text) {
    std::vector<std::string> lines = preview::paragraphs(text);
    if (lines.size() > 12) lines.resize(12);
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        out += lines[i];
    }
    return out;
}

// The revision in the key puts rasters of an earlier build out of reach; they stay in the cache
// until raster_panel empties it. The caller puts the pixel size and the hinted flag in front. With
// kern and smcp on and liga off, the feature part reads "kern,smcp". The text comes last because
// it may itself contain the separator.
std::string raster_key(std::uint64_t revision, std::span<const sfnt::VariationSetting> location,
                       std::span<const sfnt::FeatureSetting> features, float tracking, preview::Dir direction, float width,
                       std::string_view text) {
    std::string on;
    for (const auto& f : features) {
        if (!f.on) continue;
        if (!on.empty()) on += ',';
        on += f.tag;
    }
    return fmt::format("{}|{}|{}|{}|{}|{}|{}", revision, preview::location_key(location), on, tracking,
                       preview::dir_name(direction), width, text);
}

// Coverage becomes premultiplied white: 0.5 gives 128 in all four channels, and a black tint at
// drawing time turns that into black at alpha 128. One texture thus serves both the black and the
// grey copy.
std::vector<std::uint8_t> texture_rgba(const hint::LinesRaster& raster) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(raster.width) * raster.height * 4, 0);
    // The double bound accepts coverage of another length than width × height: missing pixels stay
    // transparent and surplus ones are ignored.
    for (std::size_t i = 0; i < raster.coverage.size() && 4 * i + 3 < out.size(); ++i) {
        float c = raster.coverage[i];
        // NaN needs its own test, since it would pass through min and max, and converting it to an
        // integer is undefined.
        c = std::isnan(c) ? 0.f : std::min(std::max(c, 0.f), 1.f);
        const auto v = static_cast<std::uint8_t>(std::round(c * 255.f));
        out[4 * i] = out[4 * i + 1] = out[4 * i + 2] = out[4 * i + 3] = v;
    }
    return out;
}

// The result is in font units. With width 616, ppp 1, n 10 and upm 1000: half of 600 is 300
// pixels, less 22 for margins is 278, times 0.96 is 266.88, hence 26688 units. The half leaves
// room for the grey copy beside the black one. n must not be zero, which pixel_sizes ensures.
float wrap_width(float width, float ppp, std::uint32_t n, float upm) {
    const auto nf = static_cast<float>(n);
    float m = (width - 16.f) * 0.5f * ppp;
    // Above one pixel per point the raster is also drawn four times larger, so a quarter of the
    // physical width is the limit for one enlarged copy to fit.
    if (ppp > 1.f) m = std::min(width * ppp * 0.25f, m);
    const float k = (m - 2.f * nf - 2.f) * 0.96f;
    // The floor of four times the pixel size keeps the width positive in a very narrow panel,
    // where k can be negative.
    return std::max(4.f * nf, k) * upm / nf;
}

// Body of the hinting worker. It touches only its arguments, never the PreviewState, and hands its
// result to poll_hint_job through the channel.
void autohint_thread(bool english, const Bytes& font, const preview::Receiver& sender, const std::function<void()>& repaint,
                     const HintFn& hint) {
    // Declared first so that it is destroyed after the message is stored. It runs however the
    // function ends, so poll_hint_job never waits for a worker that has left without a message.
    struct Gone {
        const preview::Receiver& channel;
        ~Gone() {
            std::lock_guard lock(channel->mutex);
            channel->sender_gone = true;
        }
    } gone{sender};
    std::expected<Bytes, std::string> result = std::unexpected(std::string());
    try {
        // A hint function given by the caller replaces ttfautohint altogether, settings included.
        if (hint) {
            result = hint(font);
        } else {
            hint::HintSettings settings;
            settings.min_size = 8;
            settings.max_size = 50;
            settings.strong_stems = false;
            settings.snap_x_height = true;
            auto hinted = hint::ttfautohint_with(font, settings);
            if (hinted) result = std::move(*hinted);
            else result = std::unexpected(hinted.error().text(english));
        }
    } catch (const std::exception& e) {
        // An exception becomes the job's error, so its text reaches the panel like that of an
        // ordinary failure.
        result = std::unexpected(std::string(e.what()));
    } catch (...) {
        result = std::unexpected(std::string(tache::internal_error_text));
    }
    {
        // The lock covers the store alone and is released before repaint, so the frame that is
        // woken finds the message and can take the mutex.
        std::lock_guard lock(sender->mutex);
        sender->message = std::move(result);
    }
    if (repaint) repaint();
}

// Called on every frame and never waits for the job: with no message and the sender still there,
// it returns and leaves the job in place.
void poll_hint_job(bool english, PreviewState& state) {
    if (!state.hint_job) return;
    std::optional<std::expected<Bytes, std::string>> message;
    {
        std::lock_guard lock(state.hint_job->mutex);
        if (state.hint_job->message) {
            message = std::move(*state.hint_job->message);
            state.hint_job->message.reset();
        } else if (!state.hint_job->sender_gone) {
            return;
        }
    }
    // Only after the block above has released the lock: this may drop the last reference to the
    // channel, and its mutex must not be destroyed while held.
    state.hint_job.reset();
    // Recorded for a failure too; otherwise start_hint_job would launch the same failing job again
    // on each frame.
    state.hinted_revision = state.hint_job_revision;
    // Two tests in one: a message arrived, and it holds a font rather than an error.
    if (message && *message) {
        state.hinted_font = std::move(**message);
        state.hint_error.reset();
    } else {
        state.hint_error = message ? message->error()
                                   : std::string(lang::tr(english, "le hinting s’est arrêté sans résultat",
                                                          "hinting ended without a result"));
        state.hinted_font.reset();
    }
}

// One job runs at a time. If build 8 arrives while 7 is being hinted, 7 runs to its end;
// poll_hint_job records 7, and the call that follows it sees 8 and starts again.
void start_hint_job(bool english, PreviewState& state, bool found, std::function<void()> repaint, HintFn hint) {
    if (!state.compiled || state.hint_job || !found) return;
    if (state.hinted_revision && *state.hinted_revision == state.compiled_revision) return;
    // The worker gets its own copy of the bytes, because the state may take a new compiled font
    // while it runs.
    auto bytes = std::make_shared<const Bytes>(state.compiled->bytes());
    auto channel = std::make_shared<tache::Channel<Bytes>>();
    const std::uint64_t revision = state.compiled_revision;
    auto started = preview::start_worker(english, "hinting", [english, bytes, channel, repaint = std::move(repaint), hint = std::move(hint)] {
        autohint_thread(english, *bytes, channel, repaint, hint);
    });
    state.hint_job_revision = revision;
    if (!started) {
        // Counted as done for this build, so a worker that cannot start is tried again only with
        // the next build.
        state.hinted_revision = revision;
        state.hinted_font.reset();
        state.hint_error = lang::tr(english, "le hinting n’a pas pu démarrer\u00a0: ", "hinting could not start: ") + started.error();
        return;
    }
    state.hint_job = std::move(channel);
}

// The answer is kept for two seconds, so that drawing does not look for the program on every
// frame; one installed meanwhile is noticed at the first call after that. The mutex guards the two
// statics.
bool hinter_found() {
    static std::mutex mutex;
    static std::optional<std::chrono::steady_clock::time_point> asked;
    static bool answer = false;
    std::lock_guard lock(mutex);
    const auto now = std::chrono::steady_clock::now();
    if (!asked || now - *asked > std::chrono::seconds(2)) {
        answer = hint::ttfautohint_path().has_value();
        asked = now;
    }
    return answer;
}

namespace {

constexpr ImU32 grey_label = IM_COL32(0x60, 0x60, 0x60, 0xFF);
constexpr ImU32 grey_status = IM_COL32(0x90, 0x90, 0x90, 0xFF);

// The width only selects wrapping when positive; its value is not used. The alpha of the colour is
// dropped and the text is drawn opaque.
void small_text(ImU32 colour, std::string_view text, float width = 0.f) {
    const theme::Rgba rgba{static_cast<std::uint8_t>(colour & 0xFF), static_cast<std::uint8_t>((colour >> 8) & 0xFF),
                           static_cast<std::uint8_t>((colour >> 16) & 0xFF), 255};
    if (width > 0.f) {
        common::wrapped_label(theme::Family::Proportional, 10.f, rgba, text);
    } else {
        common::note_label(rgba, text);
    }
}

// A label in a cell of 150 × 16 points.
void label_cell(std::string_view text) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImFont* font = theme::font(theme::Family::Proportional, 10.f);
    // Text added to the draw list takes no room in the layout, so the Dummy below reserves the
    // cell, even when there is no font to draw with.
    if (font) ImGui::GetWindowDrawList()->AddText(font, 10.f, at, grey_label, text.data(), text.data() + text.size());
    ImGui::Dummy(ImVec2(150.f, 16.f));
    common::record_last_item(common::Role::Label, text, false, false, false);
}

// The texture at `scale` physical pixels per texel, its corner on the pixel grid.
void image_at_width(const preview::Texture& texture, float scale, float ppp, ImU32 tint) {
    const float p = ppp > 0.f ? ppp : 1.f;
    const float w = scale * static_cast<float>(texture.width) / p;
    const float h = scale * static_cast<float>(texture.height) / p;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // One physical pixel more than the image each way, since rounding the corner can shift it by
    // up to half a pixel.
    ImGui::Dummy(ImVec2(w + 1.f / p, h + 1.f / p));
    // With two pixels per point, 10.3 becomes 20.6, rounds to 21 and gives 10.5. Off the grid,
    // nearest-neighbour sampling could draw texels of uneven size.
    const ImVec2 corner(std::round(at.x * p) / p, std::round(at.y * p) / p);
    ImGui::GetWindowDrawList()->AddImage(texture.id, corner, ImVec2(corner.x + w, corner.y + h), ImVec2(0, 0),
                                         ImVec2(1, 1), tint);
}

// One raster line: its label, the raster in black and in grey at one font pixel per screen
// pixel, and four times larger on a screen of more than one pixel per point.
void show_raster(const preview::Texture& texture, const std::string& label, float ppp) {
    label_cell(label);
    ImGui::SameLine();
    image_at_width(texture, 1.f, ppp, IM_COL32(0, 0, 0, 255));
    ImGui::SameLine();
    image_at_width(texture, 1.f, ppp, IM_COL32(0x80, 0x80, 0x80, 255));
    if (ppp > 1.f) {
        // An empty cell as wide as the label, so the enlarged copies start under the normal ones.
        ImGui::Dummy(ImVec2(150.f, 1.f));
        ImGui::SameLine();
        image_at_width(texture, 4.f, ppp, IM_COL32(0, 0, 0, 255));
        ImGui::SameLine();
        image_at_width(texture, 4.f, ppp, IM_COL32(0x80, 0x80, 0x80, 255));
    }
    ImGui::Dummy(ImVec2(1.f, 6.f));
}

// Whether the lines hold any glyph, and any glyph with an outline.
std::pair<bool, bool> sample_glyphs(const sfnt::Compiled& compiled, const std::vector<preview::Line>& lines,
                                    std::span<const sfnt::FeatureSetting> features,
                                    std::span<const sfnt::VariationSetting> location) {
    bool outlined = false;
    bool any_glyph = false;
    for (const auto& text_line : lines) {
        const sfnt::ShapedLine line = compiled.shape_line(text_line.text, features, location, std::nullopt, text_line.dir);
        for (const auto& g : line.glyphs) {
            any_glyph = true;
            // Glyph 0 is the missing-glyph shape and does not count as outlined. Once one outline
            // is found the test stops at its first term, and no further outlines are fetched.
            if (!outlined && g.glyph != 0 && !compiled.outline(g.glyph, location).empty()) outlined = true;
        }
    }
    return {any_glyph, outlined};
}

}  // namespace

// Polling comes before starting, so a job that has ended frees its place and the next can begin in
// the same frame. Both precede the test for a compiled font, so a finished job is collected even
// without one.
Actions raster_panel(const Context& context, PreviewState& state, std::span<const sfnt::FeatureSetting> features,
                     std::span<const sfnt::VariationSetting> location) {
    Actions actions;
    poll_hint_job(context.english, state);
    // value_or evaluates its argument even when the context supplies an answer, so hinter_found
    // runs either way.
    const bool found_first = context.hinter.value_or(hinter_found());
    start_hint_job(context.english, state, found_first, context.repaint, context.hint);
    if (!state.compiled) return actions;
    const sfnt::Compiled& compiled = *state.compiled;

    const std::string text = first_lines(state.sample_override ? std::string_view(*state.sample_override) : context.sample);
    const std::vector<std::uint32_t> sizes = pixel_sizes(state.pixel_sizes);
    const float avail = ImGui::GetContentRegionAvail().x;
    // Taken off are the frame's two side margins of 16, the label cell of 150 and the gap of 16
    // after it: 814 points available leave 616.
    const float width = std::max(avail - 32.f - 150.f - 16.f, 60.f);
    const auto upm = static_cast<float>(compiled.units_per_em());
    preview::MeasureContext measure{{}, &compiled, features, location, state.direction, state.tracking, 1.f};
    const float space = preview::shape_sample(measure, " ");
    std::vector<std::vector<preview::Line>> lines_by_size;
    // Each size has its own wrapping, because wrap_width depends on it; lines_by_size keeps the
    // order of sizes, and the drawing loop uses the same index for both.
    for (std::uint32_t n : sizes) {
        lines_by_size.push_back(preview::layout_lines(
            text, state.direction, [&](std::string_view run) { return preview::shape_sample(measure, run); },
            wrap_width(width, context.ppp, n, upm), space));
    }
    const bool found = context.hinter.value_or(hinter_found());
    const std::string key = raster_key(state.compiled_revision, location, features, state.tracking, state.direction, width, text);
    // Emptied before this frame draws any raster, so no texture already placed in its draw list is
    // released. One frame adds at most 16 entries, two for each of eight sizes.
    if (state.raster_cache.size() > 64) state.raster_cache.clear();

    // The first size stands for all: they wrap the same text, only at other widths.
    const auto [any_glyph, outlined] = sample_glyphs(compiled, lines_by_size.front(), features, location);

    // A white frame with its own margins.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0xFF, 0xFF, 0xFF, 0xFF));
    // Popped straight after BeginChild, so the margins apply to this frame and not to the windows
    // inside it. The flag is needed because a child without a border otherwise ignores the
    // padding.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(16.f, 12.f));
    ImGui::BeginChild("##raster-frame", ImVec2(0.f, 0.f), false, ImGuiWindowFlags_AlwaysUseWindowPadding);
    ImGui::PopStyleVar();
    if (!outlined) {
        small_text(grey_label,
                   any_glyph ? lang::tr(context.english, "Rien à rastériser\u00a0: les glyphes du texte d’aperçu n’ont pas encore de contour. "
                                                         "Dessinez-les (vue Édition) ou changez le texte.",
                                        "Nothing to rasterise: the glyphs of the preview text have no outline yet. Draw "
                                        "them (Edit view) or change the text.")
                             : lang::tr(context.english, "Rien à rastériser\u00a0: le texte d’aperçu est vide.",
                                        "Nothing to rasterise: the preview text is empty."),
                   1.f);
    } else {
        ImGui::BeginChild("##raster-scroll", ImVec2(0.f, 0.f), false, ImGuiWindowFlags_HorizontalScrollbar);
        // The 16 points between items are the gap that width and wrap_width allow for.
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(16.f, 4.f));
        for (std::size_t si = 0; si < sizes.size(); ++si) {
            const std::uint32_t n = sizes[si];
            for (bool hinted : {false, true}) {
                const std::string label =
                    fmt::format("{}\u00a0px · {}", n, hinted ? lang::tr(context.english, "avec hinting", "hinted")
                                                             : lang::tr(context.english, "sans hinting", "unhinted"));
                const Bytes* font = &compiled.bytes();
                if (hinted) {
                    // A hinted font counts only if it comes from the build on screen; until then
                    // the row shows a status instead of an outdated raster.
                    font = state.hinted_font && state.hinted_revision == state.compiled_revision ? &*state.hinted_font
                                                                                               : nullptr;
                }
                if (!font) {
                    label_cell(label);
                    ImGui::SameLine();
                    const std::string status = found ? (state.hint_error ? *state.hint_error : std::string("hinting…"))
                                                     : std::string(lang::tr(context.english, "ttfautohint introuvable", "ttfautohint not found"));
                    small_text(grey_status, status);
                    continue;
                }
                const std::string texture_key = fmt::format("{}|{}|{}", n, hinted ? "true" : "false", key);
                auto it = state.raster_cache.find(texture_key);
                if (it == state.raster_cache.end() && context.make_texture) {
                    std::vector<std::vector<sfnt::ShapedGlyph>> glyphs;
                    std::vector<bool> rtl;
                    for (const auto& line : lines_by_size[si]) {
                        // Both rows are shaped with the compiled font, so they show the same
                        // glyphs; the hinted font serves only for rendering.
                        glyphs.push_back(compiled.shape_line(line.text, features, location, std::nullopt, line.dir).glyphs);
                        rtl.push_back(line.dir == preview::Dir::Rtl);
                    }
                    auto raster = hint::render_lines_dir(*font, glyphs, rtl, static_cast<float>(n), state.tracking, location,
                                                         hinted);
                    if (!raster) {
                        // A failed line is not cached, so it is rendered again on the next frame,
                        // and the other rows go on. If several fail, the last error is the one
                        // reported.
                        actions.status = raster.error();
                        continue;
                    }
                    auto texture = context.make_texture(texture_rgba(*raster), raster->width, raster->height,
                                                        "raster-" + texture_key);
                    if (!texture) continue;
                    it = state.raster_cache.insert_or_assign(texture_key, std::move(texture)).first;
                }
                // Reached without an entry when the context has no make_texture: only rasters
                // already cached can then be shown.
                if (it == state.raster_cache.end()) continue;
                show_raster(*it->second, label, context.ppp);
            }
        }
        small_text(grey_status, context.ppp > 1.f
                                    ? lang::tr(context.english, "1 pixel de la fonte = 1 pixel physique de l’écran\u00a0; dessous, la même "
                                                                "trame ×4.",
                                               "1 font pixel = 1 physical screen pixel; below, the same raster ×4.")
                                    : lang::tr(context.english, "1 pixel de la fonte = 1 pixel de l’écran.", "1 font pixel = 1 screen pixel."));
        ImGui::PopStyleVar();
        ImGui::EndChild();
    }
    ImGui::EndChild();
    ImGui::PopStyleColor();
    return actions;
}

}  // namespace quillery::ui::raster
