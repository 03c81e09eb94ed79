// The Preview view's regions of the right dock on the session; their buttons that run a
// command of the application's table hand its id to the caller's road.
#include <imgui.h>

#include "app/session/session.h"
#include "app/ui/preview/sentences.h"
#include "app/ui/preview_session/preview_session.h"
#include "core/compile/compile.h"

namespace quillery::ui::preview {

void show_dock_upper(app::Session& session, std::size_t tab, const Fire& fire) {
    PreviewState& state = session.doc().preview;
    const bool saved_sample = !state.sample_override;
    std::string& bound = state.sample_override ? *state.sample_override : session.settings.sample;
    const SentenceActions actions = dock_upper(session.english, session.palette, state, tab, bound);
    // The saved sample is written when the editor gives the keyboard back; a temporary one never.
    if (actions.left_editor && saved_sample) save_sample(session);
    if (actions.add) add_test_sentence(session, *actions.add);
    if (actions.all) fire("view.all_sentences");
    if (actions.pangram) show_pangram(session);
}

void show_dock_lower(app::Session& session, const Fire& fire) {
    // What the build makes of kern, mark and mkmk for this font, above the build's state: with a
    // build, whether the font gets a mkmk feature.
    ImGui::Dummy(ImVec2(0.f, 4.f));
    ImGui::Indent(10.f);
    const auto& compiled = session.doc().preview.compiled;
    common::paragraph(session.palette, compile::generated_features_note(session.english, session.doc().font.features,
                                                                        session.doc().font.feature_writers,
                                                                        compiled ? &compiled->features() : nullptr));
    ImGui::Unindent(10.f);
    if (dock_lower(session.english, session.palette, session.doc().preview)) fire("file.export");
}

}  // namespace quillery::ui::preview
