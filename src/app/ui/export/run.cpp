// An export run on a thread of its own: its body, the channel it reports on, and the thread
// that the application cancels and waits for before it goes away.
#include <pthread.h>

#include <fmt/format.h>

#include <system_error>

#include "app/lang/lang.h"
#include "app/ui/export/export.h"
#include "core/compile/compile.h"
#include "core/open/open.h"
#include "core/ufo/ufo.h"

namespace quillery::ui::export_ {

namespace fs = std::filesystem;

// ---- Texts ----

std::string cancel_line(bool english) {
    return lang::tr(english, "! export annulé : les fichiers déjà écrits restent dans le dossier.",
                    "! export cancelled: the files already written stay in the folder.");
}

std::string unmerged_text(bool english) {
    return lang::tr(english, "exporté(s) sans fusion des chevauchements (contours superposés, l’union a échoué)",
                    "exported without merging overlaps (overlapping contours, the union failed)");
}

std::string unit_text(bool english) { return lang::tr(english, "ko", "KB"); }

std::string silent_end_line(bool english) {
    return lang::tr(english, "! l’export s’est arrêté sans finir : les fichiers déjà écrits restent dans le dossier.",
                    "! the export stopped without finishing: the files already written stay in the folder.");
}

// ---- Channel ----

void ExportChannel::send(ExportMessage message) {
    std::lock_guard lock(mutex_);
    messages_.push_back(std::move(message));
}

void ExportChannel::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    closed_cv_.notify_all();
}

std::vector<ExportMessage> ExportChannel::take() {
    std::lock_guard lock(mutex_);
    std::vector<ExportMessage> out(std::make_move_iterator(messages_.begin()), std::make_move_iterator(messages_.end()));
    messages_.clear();
    return out;
}

bool ExportChannel::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

void ExportChannel::wait_closed() {
    std::unique_lock lock(mutex_);
    closed_cv_.wait(lock, [this] { return closed_; });
}

// ---- The body ----

void export_thread(ExportJob job) {
    // The run's log is worded in the language of its job, whatever the window's is by then.
    const bool english = lang::is_english_code(job.language);
    progress::Progress& progress = *job.progress;
    auto say = [&](ExportMessage message) {
        job.channel->send(std::move(message));
        if (job.repaint) job.repaint();
    };

    ExportWriter writer;
    writer.progress = &progress;
    writer.send = [&](std::string line) { job.channel->send({false, std::move(line)}); };
    writer.repaint = job.repaint;
    writer.folder = job.folder;
    writer.unmerged_text = job.unmerged_text;
    writer.unit_text = job.unit_text;
    writer.english = english;
    writer.outlines = job.outlines;
    writer.woff = job.woff;
    writer.woff2 = job.woff2;
    writer.hinting = job.effective.hinting;
    writer.hint_settings = job.hint_settings;

    const model::Font& font = job.font;
    const std::string stem = file_stem(font.info.family);
    const bool ttf = job.outlines != 1;
    const bool otf = job.outlines != 0;
    // A build says what its feature code left out; a TrueType build also which glyphs it named
    // otherwise in the binary.
    auto write_built = [&](std::string file_name, const auto& build) {
        std::vector<compile::NameChange> renamed;
        std::vector<compile::Error> warnings;
        auto result = compile::worded(build(&renamed, &warnings), english);
        write_font_files(writer, std::move(file_name), std::move(result), renamed, warnings);
    };

    if (job.effective.variable && !progress.cancelled())
        write_built(stem + "-Variable.ttf", [&](auto* renamed, auto* warnings) { return compile::compile(font, {.renamed = renamed, .warnings = warnings}); });

    if (job.effective.static_instances) {
        for (const model::Instance& instance : font.instances) {
            // An instance of another family (a "Negative" of the same design) is named by it.
            const std::string family = instance.family.empty() ? stem : file_stem(instance.family);
            const std::string name = fmt::format("{}-{}", family, file_stem(instance.name));
            if (ttf && !progress.cancelled())
                write_built(name + ".ttf", [&](auto* renamed, auto* warnings) {
                    return compile::compile_instance(font, instance, {.renamed = renamed, .warnings = warnings});
                });
            if (otf && !progress.cancelled())
                write_built(name + ".otf", [&](auto*, auto* warnings) { return compile::compile_instance_otf(font, instance, warnings); });
        }
    }

    if (job.effective.static_masters) {
        for (const model::Master& master : font.masters) {
            const std::string name =
                fmt::format("{}-{}", stem, master_file_style(font, master, job.effective.static_instances));
            if (ttf && !progress.cancelled())
                write_built(name + ".ttf", [&](auto* renamed, auto* warnings) {
                    return compile::compile_master(font, master.id, {.renamed = renamed, .warnings = warnings});
                });
            if (otf && !progress.cancelled())
                write_built(name + ".otf", [&](auto*, auto* warnings) { return compile::compile_master_otf(font, master.id, warnings); });
        }
    }

    if (job.effective.sources && !progress.cancelled()) {
        progress.step();
        const fs::path folder = job.folder / (stem + "-sources");
        std::vector<std::string> unmerged;
        auto written = ufo::export_sources(font, folder.string(), false, &unmerged);
        // The glyphs whose inked strokes the sources hold unmerged, as a build says them.
        if (written) say_unmerged(writer, "sources", unmerged);
        // What was not read on opening is not in the sources either.
        const std::string left = written ? open::left_out_text(font.load_notes, english) : std::string();
        job.channel->send({false, written ? (left.empty() ? *written : *written + " \u2014 " + left)
                                          : fmt::format("! sources : {}", written.error().text(english))});
        if (job.repaint) job.repaint();
    }

    if (progress.cancelled()) say({false, job.cancel_line});
    say({true, {}});
}

// ---- The thread ----

namespace {

// Compiling a large family goes deep; the run gets the stack of the background tasks.
constexpr std::size_t stack_bytes = 64u << 20;

struct Start {
    ExportJob job;
};

void* run(void* arg) {
    std::unique_ptr<Start> start(static_cast<Start*>(arg));
    pthread_setname_np(pthread_self(), "export");
    std::shared_ptr<ExportChannel> channel = start->job.channel;
    std::function<void()> repaint = start->job.repaint;
    // A failure that escapes the body leaves the end marker unsent: the window sees the
    // channel close without it and says so.
    try {
        export_thread(std::move(start->job));
    } catch (...) {
    }
    start.reset();
    channel->close();
    if (repaint) repaint();
    return nullptr;
}

}  // namespace

struct ExportWorker::Thread {
    pthread_t handle{};
    std::shared_ptr<ExportChannel> channel;
    std::shared_ptr<progress::Progress> progress;
};

std::expected<ExportWorker, std::string> ExportWorker::start(ExportJob job) {
    auto thread = std::make_unique<Thread>();
    thread->channel = job.channel;
    thread->progress = job.progress;
    const bool english = lang::is_english_code(job.language);
    pthread_attr_t attr;
    if (int err = pthread_attr_init(&attr); err != 0) return std::unexpected(lang::io_reason({err, std::generic_category()}, english));
    pthread_attr_setstacksize(&attr, stack_bytes);
    auto* start = new Start{std::move(job)};
    const int err = pthread_create(&thread->handle, &attr, run, start);
    pthread_attr_destroy(&attr);
    if (err != 0) {
        delete start;
        return std::unexpected(lang::io_reason({err, std::generic_category()}, english));
    }
    ExportWorker worker;
    worker.thread_ = std::move(thread);
    return worker;
}

ExportWorker::ExportWorker(ExportWorker&& other) noexcept = default;

ExportWorker& ExportWorker::operator=(ExportWorker&& other) noexcept {
    if (this != &other) {
        stop();
        thread_ = std::move(other.thread_);
    }
    return *this;
}

ExportWorker::~ExportWorker() { stop(); }

bool ExportWorker::finished() const { return !thread_ || thread_->channel->closed(); }

void ExportWorker::stop() {
    if (!thread_) return;
    thread_->progress->cancel.store(true, std::memory_order_relaxed);
    pthread_join(thread_->handle, nullptr);
    thread_.reset();
}

}  // namespace quillery::ui::export_
