// A run from the interface: the worker thread and its channel, the per-frame polling and
// what a finished run does to the font, the output pane and the status line.
#include <cerrno>
#include <cstring>
#include <mutex>

#include <fmt/format.h>

#include "app/lang/lang.h"
#include "app/secours/secours.h"
#include "app/ui/scripts/scripts.h"
#include "core/files/files.h"
#include "core/lua/handover.h"

namespace quillery::ui::scripts {

namespace detail {

// Carries messages from a worker thread to the per-frame polling, held jointly by every sender and
// the receiver. The mutex guards the queue, the sender count and the flag together, so a message
// is either queued before the receiver leaves or refused after it.
struct Channel {
    std::mutex mutex;
    std::deque<RunMessage> queue;
    int senders = 0;
    bool receiver_gone = false;
};

}  // namespace detail

RunSender::RunSender(std::shared_ptr<detail::Channel> channel) : channel_(std::move(channel)) {
    const std::lock_guard lock(channel_->mutex);
    ++channel_->senders;
}

// Delegating counts the copy as a sender of its own. Declaring this constructor also rules out an
// implicit move, so a sender is not left with an empty `channel_` for its destructor to lock.
RunSender::RunSender(const RunSender& other) : RunSender(other.channel_) {}

RunSender::~RunSender() {
    const std::lock_guard lock(channel_->mutex);
    --channel_->senders;
}

// A refused message is destroyed with the argument; if it is a question, its promise breaks and
// the waiting side learns of it through the future.
bool RunSender::send(RunMessage message) const {
    const std::lock_guard lock(channel_->mutex);
    if (channel_->receiver_gone) return false;
    channel_->queue.push_back(std::move(message));
    return true;
}

RunReceiver::RunReceiver(std::shared_ptr<detail::Channel> channel) : channel_(std::move(channel)) {}

RunReceiver::~RunReceiver() {
    // A receiver that was moved from holds no channel and must not close the one its successor now
    // reads, as happens with the temporaries of `make_channel`.
    if (!channel_) return;
    // Declared outside the locked block so that the messages are destroyed after the mutex is
    // released: that may free a whole font or wake a worker.
    std::deque<RunMessage> dropped;
    {
        const std::lock_guard lock(channel_->mutex);
        channel_->receiver_gone = true;
        dropped.swap(channel_->queue);
    }
    // Dropping a waiting question breaks its reply: the worker reads that as Cancel.
}

RunReceiver::Taken RunReceiver::try_receive() {
    const std::lock_guard lock(channel_->mutex);
    // The queue is looked at before the sender count, so a result sent just before the worker
    // ended is still delivered; Closed comes only after it.
    if (!channel_->queue.empty()) {
        RunMessage message = std::move(channel_->queue.front());
        channel_->queue.pop_front();
        return message;
    }
    if (channel_->senders == 0) return Closed{};
    return Empty{};
}

std::pair<RunSender, RunReceiver> make_channel() {
    auto channel = std::make_shared<detail::Channel>();
    return {RunSender(channel), RunReceiver(channel)};
}

namespace {

// ASCII blanks only. Bytes of a multi-byte UTF-8 character are all 0x80 or above, so `trim_end`
// cannot cut one in half, and no negative `char` reaches `std::isspace`.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool has_non_blank(std::string_view text) {
    for (char c : text)
        if (!is_space(c)) return true;
    return false;
}

std::string trim_end(std::string_view text) {
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return std::string(text);
}

struct WorkerArgs {
    model::Font font;
    std::string source;
    std::string language;
    lua::ScriptHost host;
    RunSender sender;
};

// Takes ownership of the arguments at once, so they are freed on each way out. Their sender goes
// with them, which lets the polling see Closed. No exception may leave a thread's entry function,
// as that would end the process.
void* worker_main(void* raw) {
    std::unique_ptr<WorkerArgs> args(static_cast<WorkerArgs*>(raw));
    ::pthread_setname_np(::pthread_self(), "script-lua");
    try {
        run_script_thread(std::move(args->font), std::move(args->source), std::move(args->language),
                          std::move(args->host), args->sender);
    } catch (...) {
        // No done message: the window reads the closed channel as a worker that died.
    }
    return nullptr;
}

// Joins the workers that have ended, without waiting for the others.
void reap(ScriptsState& state) {
    // The try-join gives 0 once the thread has ended and is now joined; its handle must then leave
    // the list, since joining it again is undefined. A running thread gives an error code and
    // stays for a later frame.
    std::erase_if(state.workers, [](const Worker& w) { return ::pthread_tryjoin_np(w.thread, nullptr) == 0; });
}

// A stop is recognised by finding either text in the failure message. Both are tried because the
// run's language is fixed at its start, while `english()` is read again at its end.
const char* stopped_marker_en = "script stopped (Stop button)";
const char* stopped_marker_fr = "script arrêté (bouton Arrêter)";

void apply_failure(ScriptsState& state, Host& host, std::string_view name, const lua::ScriptFailure& failure) {
    const bool english = host.english();
    const bool stopped = failure.message.find(stopped_marker_en) != std::string::npos ||
                         failure.message.find(stopped_marker_fr) != std::string::npos;
    const std::string text = stopped ? lang::tr(english, "Script arrêté (bouton Arrêter) : rien n'est appliqué.",
                                                "Script stopped (Stop button): nothing is applied.")
                                     : failure.message;
    // What the script printed before failing stays above the reason: output "a\n\n" with the
    // message "boom" shows "a\nboom". Blank output is left out altogether.
    state.output_text = has_non_blank(failure.output) ? trim_end(failure.output) + "\n" + text : text;
    state.output_is_error = true;
    host.set_status(
        named_status(english, name, stopped ? lang::tr(english, "arrêté", "stopped") : lang::tr(english, "erreur", "error")));
}

void apply_success(ScriptsState& state, Host& host, std::string_view name, StartRevision start,
                   lua::ScriptSuccess success) {
    const bool english = host.english();
    const std::string shown = has_non_blank(success.output) ? success.output : lang::tr(english, "(pas de sortie)",
                                                                                        "(no output)");
    // The revision matters only when there is a font to install. If a run started at revision 17
    // and the host now reports 18, a changed font is discarded, but a script that merely printed
    // is shown as usual.
    if (success.changed && !(start == host.revision())) {
        state.output_text = trim_end(shown) + "\n" +
                            lang::tr(english, "La fonte a été modifiée pendant le script : son résultat est écarté. Relancez-le.",
                                     "The font was modified while the script ran: its result is discarded. Run it again.");
        state.output_is_error = true;
        host.set_status(named_status(english, name, lang::tr(english, "résultat écarté", "result discarded")));
        return;
    }
    std::string_view label;
    if (success.changed) {
        host.install_result(std::move(success.font));
        label = lang::tr(english, "fonte modifiée", "font modified");
    } else {
        label = lang::tr(english, "sans changement", "no change");
    }
    state.output_text = shown;
    state.output_is_error = false;
    host.set_status(named_status(english, name, label));
}

// A question from the worker: answered at once from the prepared answers, or shown. True
// when it was answered (the polling goes on with the next message).
bool take_request(Running& running, Request request) {
    // Prepared answers are used up in order, one per question. With two of them and three
    // questions, the first two are answered at once and the third goes to the dialog.
    if (!running.prepared_answers.empty()) {
        const std::string text = std::move(running.prepared_answers.front());
        running.prepared_answers.pop_front();
        try {
            request.reply.set_value(prepared_answer(request.request, text));
        } catch (const std::future_error&) {
        }
        return true;
    }
    // The dialog's fields are reset for each question, so that neither the text nor the selected
    // row of the previous one carries over. Only an Ask with a default starts with text.
    running.answer_text = request.request.kind == lua::UiRequest::Kind::Ask && request.request.default_
                              ? *request.request.default_
                              : std::string();
    running.selected_choice.reset();
    running.focus_answer = true;
    running.pending_request = std::move(request);
    return false;
}

}  // namespace

std::string named_status(bool english, std::string_view script_name, std::string_view label) {
    return lang::tr(english, fmt::format("{}\u00a0: {}", script_name, label), fmt::format("{}: {}", script_name, label));
}

// Runs on the worker and blocks it until the interface answers. A refused send, a dropped question
// and a stop request all come back as an empty answer, so the script is not left waiting.
lua::UiAnswer ui_callback(const RunSender& sender, const lua::UiRequest& request) {
    std::promise<lua::UiAnswer> reply;
    std::future<lua::UiAnswer> answer = reply.get_future();
    if (!sender.send(Request{request, std::move(reply)})) return lua::UiAnswer{};
    try {
        return answer.get();
    } catch (const std::future_error&) {
        return lua::UiAnswer{};  // the question was dropped unanswered
    }
}

void run_script_thread(model::Font font, std::string source, std::string language, lua::ScriptHost host,
                       RunSender sender) {
    lua::ScriptRun result = lua::run_hosted(std::move(font), source, language, run_time_limit, std::move(host));
    (void)sender.send(Done{std::move(result)});
}

void run(ScriptsState& state, Host& host, std::string source, std::string script_name,
         std::deque<std::string> prepared_answers, std::optional<fs::path> folder) {
    const bool english = host.english();
    if (state.run) {
        host.set_status(lang::tr(english, "Un script tourne déjà : attendez sa fin ou arrêtez-le (fenêtre Scripts).",
                                 "A script is already running: wait for it or stop it (Scripts window)."));
        return;
    }
    auto [sender, receiver] = make_channel();
    auto stop_flag = std::make_shared<std::atomic<bool>>(false);

    // All that the run needs from the host is read here, on the calling thread. The worker gets
    // copies, the stop flag and a sender, and touches neither `host` nor `state`.
    lua::ScriptHost record;
    record.selection = host.selection();
    record.folders = {scripts_dir(), plugins_dir()};
    if (folder && !folder->empty()) record.folders.push_back(*folder);
    record.current_master = host.current_master();
    record.backdrop_follows = host.backdrop_follows();
    // A script's save into a folder that takes no new file keeps the previous version beside
    // the backups first, as the window's own save does.
    record.keep_folder = secours::backup_dir();
    record.stop_flag = stop_flag;
    // The callback keeps its own sender, so the channel stays open as long as the host record
    // lives.
    record.ui_callback = [callback_sender = sender](const lua::UiRequest& request) {
        return ui_callback(callback_sender, request);
    };

    auto args = std::make_unique<WorkerArgs>(WorkerArgs{host.font(), std::move(source), lang::tr(english, "fr", "en"),
                                                        std::move(record), sender});
    // The attributes ask for a stack of 64 << 20 = 67108864 bytes. The thread stays joinable, the
    // default, which `reap` and the destructor of the state rely on.
    pthread_attr_t attributes;
    ::pthread_attr_init(&attributes);
    ::pthread_attr_setstacksize(&attributes, worker_stack_bytes);
    pthread_t thread{};
    // The worker may own and free the arguments as soon as this succeeds, so they are not used
    // again here. On failure the unique pointer still owns them and frees them.
    const int error = ::pthread_create(&thread, &attributes, worker_main, args.get());
    ::pthread_attr_destroy(&attributes);
    if (error != 0) {
        // pthread_create returns its error code instead of setting `errno`.
        host.report_error(std::strerror(error));
        return;
    }
    (void)args.release();  // the worker owns it now
    state.workers.push_back(Worker{thread});

    // Positional, so the values must follow the member order of `Running`. The revision belongs to
    // the font copied above: nothing between the two lets the interface edit it.
    state.run.emplace(Running{std::nullopt, std::move(receiver), std::nullopt, std::move(script_name), {},
                              std::move(prepared_answers), host.now(), stop_flag, host.revision(), false, false});
    host.set_status(
        named_status(english, state.run->script_name, lang::tr(english, "script en cours…", "script running…")));
}

void run_file(ScriptsState& state, Host& host, const fs::path& path, std::deque<std::string> prepared_answers) {
    auto text = files::read_text(path);
    if (!text) {
        host.report_error(lang::io_reason(text.error(), host.english()));
        return;
    }
    std::string name = path.has_filename() && path.filename() != "." && path.filename() != ".."
                           ? file_name_text(path)
                           : std::string();
    std::optional<fs::path> folder;
    // "tools/a.lua" gives "tools"; a bare "a.lua" has no parent and adds no folder to the run.
    if (path.has_parent_path()) folder = path.parent_path();
    run(state, host, std::move(*text), std::move(name), std::move(prepared_answers), std::move(folder));
}

void request_stop(ScriptsState& state, Host& host) {
    if (!state.run) return;
    // The flag is set before the pending question is answered, so the worker wakes with the stop
    // already visible. `state.run` stays set until `poll` receives the end of the run, and a new
    // run is refused until then.
    state.run->stop_flag->store(true);
    if (state.run->pending_request) {
        try {
            state.run->pending_request->reply.set_value(lua::UiAnswer{});
        } catch (const std::future_error&) {
        }
        state.run->pending_request.reset();
    }
    host.set_status(lang::tr(host.english(), "Arrêt du script demandé…", "Stopping the script…"));
}

bool poll(ScriptsState& state, Host& host) {
    reap(state);
    if (!state.run) return false;
    Running& running = *state.run;
    if (!running.auto_opened && host.now() - running.start_time > std::chrono::seconds(1)) {
        running.auto_opened = true;
        // Must be read before `window_open` is set on the next line, or it would always be false.
        running.raise_dialog = !state.window_open;
        state.window_open = true;
    }
    std::optional<lua::ScriptRun> finished;
    // Reads on while questions are answered from the prepared list, so one frame can settle
    // several. It stops at a question shown to the user, since the worker waits for that reply.
    while (!running.pending_request) {
        RunReceiver::Taken taken = running.receiver.try_receive();
        if (std::holds_alternative<RunReceiver::Empty>(taken)) break;
        if (std::holds_alternative<RunReceiver::Closed>(taken)) {
            finished = lua::ScriptFailure{lang::tr(host.english(), "le script s'est arrêté sans réponse",
                                                   "the script stopped without answering"),
                                          {}};
            break;
        }
        RunMessage& message = std::get<RunMessage>(taken);
        if (auto* done = std::get_if<Done>(&message)) {
            finished = std::move(done->run);
            break;
        }
        if (!take_request(running, std::move(std::get<Request>(message)))) break;
    }
    if (!finished) return true;
    // `running` refers into `state.run`, so what is still needed is taken out before the reset
    // destroys it.
    const std::string name = std::move(running.script_name);
    const StartRevision start = running.start_revision;
    state.run.reset();
    if (auto* failure = std::get_if<lua::ScriptFailure>(&*finished)) {
        apply_failure(state, host, name, *failure);
    } else {
        apply_success(state, host, name, start, std::move(std::get<lua::ScriptSuccess>(*finished)));
    }
    return true;
}

ScriptsState::~ScriptsState() {
    // A script still running ends at its next watchdog check; one waiting in a dialog is
    // woken by its dropped question.
    if (run) {
        run->stop_flag->store(true);
        // Dropping the run breaks the promise of a waiting question. It must come before the
        // joins, which would otherwise wait for a worker that waits for an answer.
        run.reset();
    }
    for (const Worker& w : workers) ::pthread_join(w.thread, nullptr);
}

}  // namespace quillery::ui::scripts
