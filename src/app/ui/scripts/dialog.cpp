// The questions of a running script: answers given in advance, and the small dialog that
// shows a question while the worker waits for its answer.
#include <charconv>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/scripts/scripts.h"

namespace quillery::ui::scripts {

namespace {

using Kind = lua::UiRequest::Kind;
using Answer = lua::UiAnswer;

// These four builders fill the same three members; those a kind doesn't use stay empty or zero.
Answer text_answer(std::string text) { return Answer{Answer::Kind::Text, std::move(text), 0}; }
Answer choice_answer(std::size_t index) { return Answer{Answer::Kind::Choice, {}, index}; }
Answer ok_answer() { return Answer{Answer::Kind::Ok, {}, 0}; }
Answer cancel_answer() { return Answer{Answer::Kind::Cancel, {}, 0}; }

// Digits with at most one leading "+", fitting 64 bits.
std::optional<std::uint64_t> unsigned_number(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    // Refuses an empty text, a lone "+" and a second sign such as "++3" before any conversion.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "12a" stops at the "a", and 18446744073709551616 is out of
    // range for 64 bits. Both give no number.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool blank(std::string_view text) {
    return text.find_first_not_of(" \t\n\r\v\f") == std::string_view::npos;
}

}  // namespace

// Answers a question from text supplied beforehand, without showing the dialog. The result depends
// on the kind: Ask takes the text as it is, Message ignores it, and Choose looks for a matching
// choice.
lua::UiAnswer prepared_answer(const lua::UiRequest& request, std::string_view text) {
    // Tested before the kind, so "-" cancels any question, even a Message. It can't be given as a
    // literal answer to Ask.
    if (text == "-") return cancel_answer();
    switch (request.kind) {
        case Kind::Ask: return text_answer(std::string(text));
        case Kind::Message: return ok_answer();
        case Kind::Choose: break;
    }
    // Numbers count from 1 while answers carry an index from 0: "2" among three choices gives
    // index 1. A valid number wins over a label that reads the same.
    if (auto n = unsigned_number(text); n && *n >= 1 && *n <= request.choices.size())
        return choice_answer(static_cast<std::size_t>(*n - 1));
    // A number out of range still gets a chance as a label: with the choices "10" and "20", the
    // text "20" gives index 1. The match is exact, and the first of two equal labels is taken.
    for (std::size_t i = 0; i < request.choices.size(); ++i)
        if (request.choices[i] == text) return choice_answer(i);
    return cancel_answer();
}

// Only a Choose without a selection blocks OK. This one test both greys the button and guards the
// dereference in dialog_outcome.
bool ok_enabled(const lua::UiRequest& request, std::optional<std::size_t> selected_choice) {
    return request.kind != Kind::Choose || selected_choice.has_value();
}

// Turns one frame's input into an outcome without any drawing. Besides the returned value it
// updates the selection, which must survive to the next frame. The order of the tests is the
// priority: a later reply overwrites an earlier one, so Escape beats Cancel, which beats OK.
DialogOutcome dialog_outcome(const lua::UiRequest& request, std::string_view answer_text,
                             std::optional<std::size_t>& selected_choice, const DialogInput& input) {
    DialogOutcome out;
    switch (request.kind) {
        case Kind::Ask:
            if (input.answer_entered) out.reply = text_answer(std::string(answer_text));
            break;
        case Kind::Choose:
            // A click selects and doesn't answer. A row outside the choices is ignored, so the
            // selection can't be set to an index the script never offered.
            if (input.clicked_row && *input.clicked_row < request.choices.size()) selected_choice = input.clicked_row;
            if (input.double_clicked_row && *input.double_clicked_row < request.choices.size()) {
                selected_choice = input.double_clicked_row;
                out.reply = choice_answer(*input.double_clicked_row);
            }
            // Runs after the clicks, so Return pressed in the same frame as a click answers with
            // the newly selected row.
            if (input.return_pressed && selected_choice) out.reply = choice_answer(*selected_choice);
            break;
        case Kind::Message:
            if (input.return_pressed) out.reply = ok_answer();
            break;
    }
    if (input.ok_clicked && ok_enabled(request, selected_choice)) {
        switch (request.kind) {
            case Kind::Ask: out.reply = text_answer(std::string(answer_text)); break;
            case Kind::Choose: out.reply = choice_answer(*selected_choice); break;
            case Kind::Message: out.reply = ok_answer(); break;
        }
    }
    // A Message has no refusal to send back, so Cancel doesn't count there and Escape below means
    // OK.
    if (input.cancel_clicked && request.kind != Kind::Message) out.reply = cancel_answer();
    if (input.stop_clicked) out.stop = true;
    if (input.escape_pressed) out.reply = request.kind == Kind::Message ? ok_answer() : cancel_answer();
    return out;
}

// Only a Choose question carries its text in the title, since its body shows just the rows. The
// other kinds show the text in the body and the script's name above.
std::string dialog_title(const lua::UiRequest& request, std::string_view script_name) {
    if (request.kind == Kind::Choose && !blank(request.text)) return request.text;
    return std::string(script_name);
}

// Delivers the outcome to the waiting worker. Stop is looked at first, so it wins over a reply
// from the same frame. With neither, the question stays pending and is drawn again.
void finish_dialog(ScriptsState& state, Host& host, const DialogOutcome& outcome) {
    if (!state.run || !state.run->pending_request) return;
    if (outcome.stop) {
        request_stop(state, host);
        return;
    }
    if (!outcome.reply) return;
    // The request is moved out and its slot emptied before the answer is sent, so the worker can't
    // resume while its old question still stands here.
    Request request = std::move(*state.run->pending_request);
    state.run->pending_request.reset();
    try {
        // Throws std::future_error when the promise can't take a value, for instance because it
        // already has one. The question is closed by then, so the exception is dropped.
        request.reply.set_value(*outcome.reply);
    } catch (const std::future_error&) {
    }
}

// Draws the pending question for one frame, gathers the input and passes it through dialog_outcome
// to finish_dialog. Does nothing when no script runs or none is asking.
void answer_dialog(ScriptsState& state, Host& host, const theme::Palette& p) {
    if (!state.run || !state.run->pending_request) return;
    const bool english = host.english();
    Running& running = *state.run;
    // Refers into the pending request, which finish_dialog moves away. It must not be used after
    // that call.
    const lua::UiRequest& request = running.pending_request->request;
    DialogInput input;
    // The false turns off key repeat, so a key held down doesn't answer a following question as
    // well.
    const bool return_pressed = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                                ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
    input.escape_pressed = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);

    constexpr float content_width = 360.f;
    // The fixed part after "###" keeps one window identity, and so its position, from question to
    // question while the title changes.
    const std::string title = fmt::format("{}###script-dialog", dialog_title(request, running.script_name));
    ImGui::SetNextWindowSize(ImVec2(380.f, 0.f), ImGuiCond_FirstUseEver);
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x + viewport->Size.x * 0.5f, viewport->Pos.y + viewport->Size.y * 0.35f),
                            ImGuiCond_FirstUseEver, ImVec2(0.5f, 0.5f));
    // A one-time request: cleared at once, otherwise the dialog would take the focus back on each
    // frame.
    if (running.raise_dialog) {
        ImGui::SetNextWindowFocus();
        running.raise_dialog = false;
    }
    if (ImGui::Begin(title.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse)) {
        ImGui::BeginGroup();
        ImGui::Dummy(ImVec2(content_width, 0.f));
        switch (request.kind) {
            case Kind::Ask: {
                ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + content_width);
                common::tinted_label(p, request.text);
                ImGui::PopTextWrapPos();
                ImGui::Dummy(ImVec2(0.f, 4.f));
                if (running.focus_answer) {
                    // Applies to the next widget, so it has to stand before the text field. The
                    // flag is cleared so that the user can move the focus elsewhere.
                    ImGui::SetKeyboardFocusHere();
                    running.focus_answer = false;
                }
                ImGui::SetNextItemWidth(content_width);
                ImGui::InputText("##script-answer", &running.answer_text);
                common::record_last_item(common::Role::TextField,
                                         blank(request.text) ? lang::tr(english, "Réponse",
                                                                        "Answer") : request.text, true, false,
                                         true);
                // Leaving the field by Tab or a click deactivates it too, hence the second test
                // for Enter. Ask leaves return_pressed unset, as dialog_outcome reads only this
                // flag for it.
                input.answer_entered = ImGui::IsItemDeactivated() && return_pressed;
                break;
            }
            case Kind::Choose: {
                const float rows = static_cast<float>(request.choices.size()) * ImGui::GetFrameHeightWithSpacing();
                // The list grows with its rows up to 260, then scrolls. At 25 units a row, 3
                // choices take 83 and 20 choices stop at 260.
                ImGui::BeginChild("##script-choices", ImVec2(content_width, std::min(rows + 8.f, 260.f)), false);
                for (std::size_t i = 0; i < request.choices.size(); ++i) {
                    // Two choices may have the same text; the index keeps their ImGui ids apart.
                    ImGui::PushID(static_cast<int>(i));
                    const common::Response r =
                        common::selectable_button(running.selected_choice == i, request.choices[i]);
                    if (r.clicked) input.clicked_row = i;
                    if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
                        input.double_clicked_row = i;
                    ImGui::PopID();
                }
                ImGui::EndChild();
                input.return_pressed = return_pressed;
                break;
            }
            case Kind::Message:
                ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + content_width);
                common::tinted_label(p, request.text);
                ImGui::PopTextWrapPos();
                input.return_pressed = return_pressed;
                break;
        }
        ImGui::Dummy(ImVec2(0.f, 8.f));
        const theme::Rgba accent = p[theme::Accent];
        // Read once, so that BeginDisabled and EndDisabled stay paired. A row clicked in this
        // frame enables the button in the next.
        const bool ok = ok_enabled(request, running.selected_choice);
        if (!ok) ImGui::BeginDisabled();
        if (common::custom_button({"OK", p[theme::OnAccent]}, accent, accent, accent.scaled(0.85f)).clicked)
            input.ok_clicked = true;
        if (!ok) ImGui::EndDisabled();
        if (request.kind != Kind::Message) {
            ImGui::SameLine();
            if (common::palette_button(p, lang::tr(english, "Annuler", "Cancel")).clicked) input.cancel_clicked = true;
        }
        const std::string stop_label = lang::tr(english, "Arrêter le script", "Stop the script");
        const float stop_width = ImGui::CalcTextSize(stop_label.c_str()).x + ImGui::GetStyle().FramePadding.x * 2.f;
        ImGui::SameLine(std::max(ImGui::GetCursorPosX(), content_width - stop_width + ImGui::GetStyle().WindowPadding.x));
        if (common::palette_button(p, stop_label).clicked) input.stop_clicked = true;
        ImGui::EndGroup();
    }
    ImGui::End();
    // Runs even when Begin returned false; Escape was read before the window and still counts
    // then. The outcome is complete before finish_dialog moves the request.
    finish_dialog(state, host, dialog_outcome(request, running.answer_text, running.selected_choice, input));
}

}  // namespace quillery::ui::scripts
