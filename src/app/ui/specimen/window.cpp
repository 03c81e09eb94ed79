// The Scanned-specimen window in the frame: its jobs polled, its image made a texture once, the
// window drawn and its requests carried out.
#include <algorithm>

#include <fmt/format.h>

#include "app/platform/platform.h"
#include "app/platform/textures.h"
#include "app/ghosts/ghosts.h"
#include "app/session/session.h"
#include "app/ui/specimen/host.h"
#include "app/ui/specimen/view.h"

namespace quillery::ui::specimen {

namespace {

// The image as a grey texture, subsampled to stay within about 1400 × 1000 pixels; a dark sheet
// is shown inverted. The handle frees the texture with its last holder.
void make_texture(SpecimenWindow& w) {
    // Precondition: `w.specimen` is set; the caller tests it before calling.
    const scan::Specimen& s = *w.specimen;
    // One step serves both axes, so the proportions hold. A 2800 × 1500 scan gives max(2, 1) = 2
    // and a 1400 × 750 texture; a small scan gives 0, raised to 1 because it is a divisor below.
    std::uint64_t step = std::max(s.w / 1400, s.h / 1000);
    if (step == 0) step = 1;
    const std::uint64_t tw = s.w / step, th = s.h / step;
    if (tw == 0 || th == 0) return;
    // Filling with 255 makes the texture opaque from the start; the loop writes just the three
    // colour bytes.
    std::vector<std::uint8_t> rgba(tw * th * 4, 255);
    for (std::uint64_t y = 0; y < th; ++y)
        for (std::uint64_t x = 0; x < tw; ++x) {
            std::uint8_t v = s.pixels[(y * step) * s.w + x * step];
            if (s.dark) v = static_cast<std::uint8_t>(255 - v);
            std::uint8_t* px = &rgba[(y * tw + x) * 4];
            px[0] = px[1] = px[2] = v;
        }
    w.texture = platform::shared_texture(platform::upload_rgba_texture(
        rgba, static_cast<unsigned>(tw), static_cast<unsigned>(th), platform::Sampling::linear));
    // Kept because the frame code divides the specimen's size by it again to get the texture's
    // width and height.
    w.display_step = step;
}

}  // namespace

void specimen_window(const Host& host, platform::Frame& frame) {
    app::Session& session = host.session;
    // Polled before the open test, so a job's result is still collected while the window is
    // closed.
    const SpecimenPoll poll = poll_specimen(host);
    if (poll.repaint_ms > 0) frame.request_repaint_after(std::chrono::milliseconds(poll.repaint_ms));
    SpecimenWindow& w = host.window;
    if (!w.open || poll.built) return;
    if (!w.texture && w.specimen) make_texture(w);

    ViewInputs in;
    in.palette = &session.palette;
    in.english = session.english;
    in.reference = app::ghost_reference(host.session) != nullptr;
    if (w.texture && w.specimen) {
        in.texture = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(*w.texture));
        in.texture_w = w.specimen->w / w.display_step;
        in.texture_h = w.specimen->h / w.display_step;
    }
    // With no matching master the defaults of `ViewInputs`, 800 and -200, stay in force.
    for (const model::Master& m : session.doc().font.masters)
        if (m.id == session.doc().master_id) in.ascender = m.ascender, in.descender = m.descender;
    const scan::VecParams& v = w.vectorising;
    // The separators keep neighbouring values apart: kept sources 1,23 and 12,3 give different
    // keys. Both revisions are included, so a change that raises either one changes the key even
    // when the settings stay the same.
    in.preview_key = fmt::format("{}|{}|{}|{},{},{},{},{},{},{}|{}|{}|{}", w.marks_threshold,
                                 fmt::join(w.kept_source, ","), w.transcription, static_cast<int>(v.engine), v.close,
                                 v.ink, v.speckle, v.smooth, v.corner, v.straighten,
                                 w.scaling == SCALE_X_HEIGHT ? "XHeight" : "Cap", session.revision, w.revision);
    const auto reading = current_reading(w);
    const ViewOutputs out = draw_window(w, in, *reading);
    if (out.spawn_failed) session.report_error(spawn_error);
    // This raises a flag and does not wait; the job stays in `w.job` after this line.
    if (out.cancel && w.job) w.job->cancel->store(true);
    if (out.recognise) start_specimen_recognition(host);
    if (out.build) start_specimen_build(session, w);
    // Tested after the starts above, so a job launched in this frame is counted too. Without the
    // request, a job could end unnoticed until some input caused a redraw.
    if (w.job || w.preview_job) frame.request_repaint_after(std::chrono::milliseconds(100));
    // Both must be true, so a window closed by one of the steps above is not reopened by the
    // drawing's answer.
    w.open = out.open && w.open;
}

}  // namespace quillery::ui::specimen
