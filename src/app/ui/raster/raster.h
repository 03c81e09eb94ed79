// The hinted raster panel of the Preview view: the sample text set at small pixel sizes and
// rasterised with one font pixel per physical screen pixel, unhinted (the compiled font as
// built) and hinted (the same font run through ttfautohint by a background job).
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/theme/theme.h"
#include "app/ui/preview/preview.h"
#include "core/hint/hint.h"

namespace quillery::ui::raster {

using preview::Bytes;
using preview::PreviewState;

// The pixel sizes written in the field: every run of digits, 4 to 96, adjacent repeats
// dropped, at most eight; 9, 11, 13 and 16 when none is left.
std::vector<std::uint32_t> pixel_sizes(std::string_view text);

// The first 12 lines of the text, joined again by line feeds.
std::string first_lines(std::string_view text);

// What changes the picture of a raster: revision, location, features on, tracking,
// direction, width and text, joined by "|".
std::string raster_key(std::uint64_t revision, std::span<const sfnt::VariationSetting> location,
                       std::span<const sfnt::FeatureSetting> features, float tracking, preview::Dir direction, float width,
                       std::string_view text);

// The texture bytes of a raster: premultiplied white whose opacity is the coverage.
std::vector<std::uint8_t> texture_rgba(const hint::LinesRaster& raster);

// The wrap width in font units of the lines of size `n`.
float wrap_width(float width, float ppp, std::uint32_t n, float upm);

// The hinter a job runs; tests hand in their own.
using HintFn = std::function<std::expected<Bytes, std::string>(std::span<const std::uint8_t>)>;

// The body of a hint job: hints, sends, asks for a repaint. The hinter's refusal is worded in
// `english` (the interface language the job was started in).
void autohint_thread(bool english, const Bytes& font, const preview::Receiver& sender, const std::function<void()>& repaint,
                     const HintFn& hint);
// Collects a finished hint job, if any.
void poll_hint_job(bool english, PreviewState& state);
// Starts a hint job when the compiled font has none yet and the hinter is found.
void start_hint_job(bool english, PreviewState& state, bool hinter_found, std::function<void()> repaint, HintFn hint = {});

// The answer of `hint::ttfautohint_path`, asked again at most every two seconds.
bool hinter_found();

struct Context {
    const theme::Palette* palette = nullptr;
    std::string_view sample;  // the settings' sample
    float ppp = 1.f;          // physical pixels per point
    std::function<void()> repaint;
    // Makes a texture of premultiplied RGBA bytes (nearest-neighbour sampling).
    std::function<std::shared_ptr<preview::Texture>(const std::vector<std::uint8_t>&, unsigned, unsigned,
                                                    const std::string&)>
        make_texture;
    HintFn hint;
    std::optional<bool> hinter;  // none: ask `hinter_found`
    bool english = true;         // the interface language: English, else French
};

// What the panel asks of the application: a status line for a failed rasterisation.
struct Actions {
    std::optional<std::string> status;
};

// One frame of the panel in the toolkit's current window.
Actions raster_panel(const Context& context, PreviewState& state, std::span<const sfnt::FeatureSetting> features,
                     std::span<const sfnt::VariationSetting> location);

}  // namespace quillery::ui::raster
