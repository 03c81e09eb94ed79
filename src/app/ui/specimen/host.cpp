// The Scanned-specimen window's operations on the session: images opened, job messages
// applied, builds put into the font, the card batch, start options and script words.
#include "app/ui/specimen/host.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

#include <fmt/format.h>

#include "app/ghosts/ghosts.h"
#include "app/session/session.h"
#include "app/lang/lang.h"
#include "app/tache/tache.h"
#include "core/files/files.h"
#include "core/model/glyph.h"
#include "core/model/scan.h"
#include "core/propose/propose.h"

namespace quillery::ui::specimen {

namespace fs = std::filesystem;

namespace {

// The text goes out by its length, not as a format string, so a percent sign in a path or a glyph
// name is printed as it stands.
void print_err(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); }

// The returned function owns a share of the reference font, so it can move into a worker thread
// and outlive the caller's handle. A character the reference has no glyph for gives an empty
// result; otherwise the outline is moved out of the pair just fetched.
scan::LetterOutline letters_of(std::shared_ptr<const propose::Reference> reference) {
    return [reference = std::move(reference)](char32_t c, float weight) -> std::optional<geom::BezPath> {
        auto g = reference->glyph(c, weight);
        if (!g) return std::nullopt;
        return std::move(g->first);
    };
}

// Null tells the callers that there is nothing to recognise against, and both recognition
// functions then return without a message of their own. The session's reference is read after
// ghost_reference has succeeded, in that order.
std::shared_ptr<const propose::Reference> shared_reference(const Host& host) {
    if (!app::ghost_reference(host.session)) return nullptr;
    return host.session.reference;
}

// The start functions of jobs.cpp return false just when the thread could not be made, and true
// when there was nothing to do, so this message fits each false they give.
void spawn_failed(app::Session& session) { session.report_error(spawn_error); }

// A whole-string 64-bit float.
std::optional<double> number(std::string_view word) {
    double v = 0.0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    // The end pointer must reach the end of the word: "12.5" is accepted, while "12.5x" stops
    // early and gives nothing, as does an empty word. The words "nan" and "inf" do parse, so a
    // caller that needs a finite value has to test for it.
    if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return v;
}

// Puts a script line's words back together with one space between them, so a path or text holding
// spaces can be given unquoted. A start at or past the end gives an empty string.
std::string joined(const std::vector<std::string>& words, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < words.size(); ++i) {
        if (i > from) out += ' ';
        out += words[i];
    }
    return out;
}

// Nodes and advance width are rounded to whole units after the multiplication: with r = 1.5 an x
// of 101 becomes 151.5, then 152. The layer comes by value, so the caller's copy is untouched
// unless it was moved in.
model::Layer scaled(model::Layer layer, double r) {
    for (model::Contour& c : layer.contours)
        for (model::Node& n : c.nodes) {
            n.x = std::round(n.x * r);
            n.y = std::round(n.y * r);
        }
    layer.width = std::round(layer.width * r);
    return layer;
}

}  // namespace

void end_specimen_jobs(SpecimenWindow& w) {
    {
        // The moved state holds the jobs and the batch; its end cancels them and waits for them.
        SpecimenWindow ending = std::move(w);
    }
    // The moved-from state still has engaged optionals with empty handles inside; assigning a
    // fresh window clears these, so later tests of w.job or w.batch_job read false.
    w = SpecimenWindow{};
}

std::optional<std::string> open_specimen(app::Session& session, SpecimenWindow& w, const std::string& path) {
    const bool english = session.english;
    std::error_code ec;
    // A NUL inside the path would cut it short once it is handed to the system as a C string, and
    // another file could be opened than the one named.
    if (path.find('\0') != std::string::npos) return lang::io_reason(std::make_error_code(std::errc::invalid_argument), english);
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) {
        // A missing file can be told by the status alone, without an error code; one is filled in
        // here so that the reason text has something to describe.
        if (!ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
        return lang::io_reason(ec, english);
    }
    const fs::path p(path);
    std::string name = p.has_filename() ? p.filename().string() : std::string();
    if (name == "." || name == "..") name.clear();
    // The window is reset after the path has been checked, so a wrong path leaves the image
    // already open in place. The load job comes after the reset, which drops whatever job was
    // there.
    reset_for_image(w, std::move(name));
    // A thread that cannot start is reported here and the function still returns no error, so the
    // callers do not report it a second time.
    if (!start_load_job(english, w, path)) spawn_failed(session);
    return std::nullopt;
}

void pick_specimen_image(app::Session& session, SpecimenWindow& w) {
    const std::vector<app::FileFilter> filters{{"Image", {"png", "jpg", "jpeg", "tif", "tiff", "bmp"}}};
    auto chosen = session.services.dialogs->open_file(
        filters, {}, lang::tr(session.english, "Image d'un spécimen, d'une planche ou d'un tampon", "Image of a specimen, a sheet or a stamp"));
    if (!chosen || !*chosen) return;
    if (auto error = open_specimen(session, w, **chosen))
        session.report_error(fmt::format("{} : {}", **chosen, *error));
}

void pick_card_folder(app::Session& session, SpecimenWindow& w) {
    // One batch at a time: a second would replace the handle through which the first is followed,
    // cancelled and waited for.
    if (w.batch_job) return;
    auto chosen = session.services.dialogs->pick_folder(card_folder_title(session.english));
    if (!chosen || !*chosen) return;
    const fs::path folder(**chosen);
    std::vector<CardImage> images = card_images(folder);
    if (images.empty()) {
        session.status = no_image_text(session.english);
        return;
    }
    const fs::path output = folder / "fontes";
    std::error_code ec;
    fs::create_directories(output, ec);
    if (ec) {
        session.report_error(fmt::format("{} : {}", output.string(), lang::io_reason(ec, session.english)));
        return;
    }
    auto work = std::make_shared<CardWork>();
    work->output = output;
    work->params = w.vectorising;
    work->english = session.english;
    auto channel = std::make_shared<BatchChannel>();
    // The count is taken before the list is moved into the thread's function; afterwards the
    // vector could no longer be relied on for the progress total.
    const std::uint64_t total = images.size();
    const std::size_t workers = tache::card_workers(tache::available_parallelism());
    const bool started = spawn([images = std::move(images), work, workers, channel]() mutable {
        card_folder_thread(std::move(images), work, workers, channel);
    });
    if (!started) {
        spawn_failed(session);
        return;
    }
    // The window keeps the same done and cancel handles as the work given to the thread, and the
    // same channel. It is set once the thread has started, so a failed start leaves no batch that
    // the polling would wait on.
    w.batch_job = BatchJob{channel, work->done, work->cancel, total};
}

// Runs on the caller's thread, from the polling or from settle_specimen_job, so the workers do not
// touch the window or the session themselves. The message is taken by value and visited by
// non-const reference, which lets the branches move images, marks and builds out of it.
void apply_specimen_message(const Host& host, SpecimenMsg message, double seconds) {
    SpecimenWindow& w = host.window;
    app::Session& session = host.session;
    const bool english = session.english;
    std::visit(
        [&](auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, msg::Image>) {
                install_image(w, std::move(m.specimen), m.threshold, std::move(m.marks));
            } else if constexpr (std::is_same_v<M, msg::Failed>) {
                // An empty text is what the band job sends when it finds no band: the window stays
                // open with its marks and the status line says so. A real reason, such as an
                // unreadable image, closes the window.
                if (m.text.empty()) {
                    session.status = lang::tr(english, "Aucune ligne de grands caractères sur cette image",
                                              "No line of large characters on this image");
                } else {
                    w.open = false;
                    session.report_error(fmt::format("{} : {}", w.name, m.text));
                }
            } else if constexpr (std::is_same_v<M, msg::Marks>) {
                replace_marks(w, m.threshold, std::move(m.marks));
            } else if constexpr (std::is_same_v<M, msg::Transcription>) {
                w.transcription = std::move(m.text);
                session.status = fmt::format("{} {} ({:.1f} s)", w.kept.size(),
                                         lang::tr(english, "taches reconnues", "marks recognised"), seconds);
            } else if constexpr (std::is_same_v<M, msg::Band>) {
                session.status = apply_band(english, w, m.band);
            } else if constexpr (std::is_same_v<M, msg::Built>) {
                // The build is applied before the window is closed, since apply_built reads the
                // window's creation mode, scaling and name.
                const std::size_t n = apply_built(host, std::move(m.built));
                print_err(fmt::format("spécimen : {} glyphes créés en {:.1f} s\n", n, seconds));
                w.open = false;
            } else {
                session.status = lang::tr(english, "Calcul annulé", "Computation cancelled");
            }
        },
        message);
}

void settle_specimen_job(const Host& host) {
    SpecimenWindow& w = host.window;
    // The comparison rests on the order of the stages: reading, marks and lines come first. A
    // recognition or a build lies beyond FindLines and is left running, so this call does not
    // block on them.
    if (!w.job || w.job->stage > SpecimenStage::FindLines) return;
    // The job leaves the window before its message is applied, so the window no longer shows it as
    // pending. An empty wait means that the worker ended without a message, and nothing is
    // applied.
    SpecimenJob job = std::move(*w.job);
    w.job.reset();
    if (std::optional<SpecimenMsg> m = job.channel->wait()) apply_specimen_message(host, std::move(*m), 0.0);
}

void recognise_now(const Host& host) {
    // A pending load or marks job can replace the kept marks, so it is settled before they are
    // tested and read.
    settle_specimen_job(host);
    SpecimenWindow& w = host.window;
    auto reference = shared_reference(host);
    if (!reference || w.kept.empty()) return;
    // This blocks the caller until the recognition ends. A run without a result replaces the
    // transcription by an empty one.
    w.transcription = scan::recognize_progress(w.kept, letters_of(reference), recognition_params(),
                                               never_cancel)
                          .value_or("");
}

void start_specimen_recognition(const Host& host) {
    auto reference = shared_reference(host);
    if (!reference) return;
    if (!start_recognition_job(host.window, letters_of(reference))) spawn_failed(host.session);
}

// The creation mode picks the target: 0 makes ghosts in the current font, 1 installs glyphs in it,
// and any other value makes a new font. The first two take a checkpoint before changing the font
// and touch the session after it; the third leaves the current font's data alone.
std::size_t apply_built(const Host& host, fiche::Built built) {
    SpecimenWindow& w = host.window;
    app::Session& session = host.session;
    model::Font& font = session.doc().font;
    const std::string master_id = session.doc().master_id;
    std::size_t n = 0;
    if (w.creation == 0) {
        // The ratio brings the specimen to the size of the current master, by x-height or by cap
        // height: 500 in the font against 400 in the build gives 1.25. If either measure is zero
        // or negative, or no master has the id, it stays 1 and the drawing keeps its size.
        double r = 1.0;
        for (const model::Master& m : font.masters) {
            if (m.id != master_id) continue;
            const double mine = w.scaling == SCALE_X_HEIGHT ? m.x_height : m.cap_height;
            const double theirs = w.scaling == SCALE_X_HEIGHT ? built.x_height : built.cap_height;
            if (mine > 0 && theirs > 0) r = mine / theirs;
        }
        std::vector<scan::ScanGlyph> ghosts;
        for (fiche::BuiltGlyph& g : built.glyphs) {
            scan::ScanGlyph ghost;
            ghost.name = g.name;
            if (g.ch)
                if (const auto index = font.glyph_for_char(*g.ch)) ghost.name = font.glyphs[*index].name;
            ghost.layer = scaled(std::move(g.layer), r);
            if (g.image) {
                ghost.image = std::move(g.image);
                // The picture takes the same ratio in position and scale as the outline, so the
                // two stay aligned. These values are not rounded.
                ghost.image->x *= r;
                ghost.image->y *= r;
                ghost.image->scale *= r;
            }
            ghosts.push_back(std::move(ghost));
        }
        session.checkpoint();
        n = scan::install(font, std::move(ghosts));
        session.touch();
        session.status = fmt::format("{} {} {}", n, lang::tr(session.english, "fantôme(s) tiré(s) de", "ghost(s) taken from"), w.name);
        return n;
    }
    if (w.creation == 1) {
        session.checkpoint();
        n = fiche::install(font, master_id, built, w.sheet_metrics);
        session.touch();
        session.status = fmt::format("{} {} {}", n, lang::tr(session.english, "glyphe(s) tiré(s) de", "glyph(s) taken from"), w.name);
        return n;
    }
    fiche::CardNaming naming;
    naming.family = family_of(w.name);
    model::Font made = fiche::into_font(built, naming);
    n = built.glyphs.size();
    // The text is composed before the new document opens, and set as the status afterwards, so
    // that it is the one left showing. The font reference taken above belongs to the document that
    // was current until then and is not read past this point.
    const std::string status =
        fmt::format("{} {} {}", n, lang::tr(session.english, "glyphe(s) tiré(s) de", "glyph(s) taken from"), w.name);
    host.open_font(std::move(made));
    session.status = status;
    return n;
}

std::size_t build_specimen_now(const Host& host) {
    // Settling first lets a start option or a script ask for a build right after opening an image:
    // the load job is waited for and its marks are in place before the reading is made.
    settle_specimen_job(host);
    SpecimenWindow& w = host.window;
    if (!w.specimen) return 0;
    auto reading = build_reading(w);
    if (!reading) return 0;
    // The progress callback returns true at each call, which means carry on, so this build is not
    // cancelled from here.
    auto built = fiche::build_with(*reading, w.specimen.get(), w.vectorising, false, 0,
                                   [](std::uint64_t, std::uint64_t) { return true; });
    if (!built) return 0;
    return apply_built(host, std::move(*built));
}

void start_specimen_build(app::Session& session, SpecimenWindow& w) {
    if (!start_build_job(w)) spawn_failed(session);
}

void follow_specimen_preview(app::Session& session, SpecimenWindow& w) {
    const scan::VecParams& v = w.vectorising;
    // The key joins what the preview depends on: threshold, kept marks in reading order,
    // transcription, vectorising settings, scaling and both revisions. A new setting that changes
    // the drawing must be added here, or start_preview will see an equal key and keep the old
    // pictures.
    const std::string key = fmt::format("{}|{}|{}|{},{},{},{},{},{},{}|{}|{}|{}", w.marks_threshold,
                                        fmt::join(w.kept_source, ","), w.transcription, static_cast<int>(v.engine),
                                        v.close, v.ink, v.speckle, v.smooth, v.corner, v.straighten,
                                        w.scaling == SCALE_X_HEIGHT ? "XHeight" : "Cap", session.revision,
                                        w.revision);
    if (!start_preview(w, key)) spawn_failed(session);
}

std::optional<std::tuple<std::string, float, std::string>> specimen_stage(bool english, const SpecimenWindow& w) {
    return stage_text(english, w);
}

void cancel_specimen(SpecimenWindow& w) {
    // Just the flags are raised. The handles stay in the window until poll_specimen gets the
    // workers' last word, so the window does not wait here.
    if (w.job) w.job->cancel->store(true);
    if (w.batch_job) w.batch_job->cancel->store(true);
}

bool specimen_start_option(const Host& host, const std::string& arg) {
    if (arg.starts_with("--specimen=")) {
        if (auto error = open_specimen(host.session, host.window, arg.substr(11))) host.session.status = *error;
    } else if (arg.starts_with("--specimen-text=")) {
        // The transcription survives reset_for_image, so this option works before or after the one
        // that opens the image. The numbers 11 and 16 are the lengths of the two prefixes.
        host.window.transcription = arg.substr(16);
    } else if (arg == "--specimen-apply") {
        build_specimen_now(host);
    } else if (arg == "--recognize") {
        recognise_now(host);
    } else {
        return false;
    }
    return true;
}

void specimen_command(const Host& host, const std::vector<std::string>& words) {
    SpecimenWindow& w = host.window;
    app::Session& session = host.session;
    const std::string w0 = words.empty() ? std::string() : words[0];
    const auto word = [&](std::size_t i) { return i < words.size() ? words[i] : std::string(); };
    static const std::vector<std::string> subcommands{"rect",   "text",   "dump",    "band",     "small",
                                                      "apply",  "batch",  "select",  "output",   "report",
                                                      "metrics", "textfile", "threshold", "recognize"};
    // A first word outside the list makes the whole line a path. An empty line comes here too, and
    // open_specimen answers it with the system's error for a path that does not exist.
    if (std::find(subcommands.begin(), subcommands.end(), w0) == subcommands.end()) {
        if (auto error = open_specimen(session, w, joined(words, 0))) session.report_error(*error);
        return;
    }
    if (w0 == "batch") {
        const std::string folder = joined(words, 1);
        // The batch of a script runs to its end on this thread, unlike the one from the menu. It
        // comes before the settling below because it takes nothing from the window but the
        // vectorising settings.
        const std::string summary = run_card_folder(session.english, folder, w.vectorising);
        session.status = summary;
        print_err(fmt::format("spécimen : lot de {} : {}\n", folder, summary));
        return;
    }
    // The words below act on marks and readings, so a load still running is waited for; a script
    // can open an image and select in it on the next line.
    settle_specimen_job(host);
    if (w0 == "rect") {
        std::vector<double> n;
        for (std::size_t i = 1; i < words.size(); ++i)
            if (auto v = number(words[i])) n.push_back(*v);
        // Words that are not numbers are passed over, so a trailing mode does not count: "rect 10
        // 20 110 90 add" gives four numbers and kind 1. With more or fewer than four nothing
        // changes.
        if (n.size() != 4) return;
        const std::string mode = word(5);
        select_in_frame(w, n[0], n[1], n[2], n[3], mode == "remove" ? 2 : mode == "add" ? 1 : 0);
    } else if (w0 == "text") {
        w.transcription = unescape_newlines(joined(words, 1));
    } else if (w0 == "dump") {
        const auto reading = current_reading(w);
        print_err(dump_reading(w, *reading, session.doc().font));
    } else if (w0 == "band") {
        if (!w.specimen) return;
        if (auto band = fiche::find_band(*w.specimen))
            session.status = apply_band(session.english, w, *band);
        else
            session.status = "aucune ligne de grands caractères";
    } else if (w0 == "small") {
        const double v = number(word(1)).value_or(0.0);
        // NaN is tested first because clamp would let it through, every comparison with it being
        // false. A missing or bad number gives 0, and 200 is brought down to 90.
        w.small_size = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 90.0);
        rebuild_kept(w);
    } else if (w0 == "apply") {
        start_specimen_build(session, w);
    } else if (w0 == "select") {
        const std::string how = word(1);
        // An unknown word leaves each flag as it was; the kept list is rebuilt all the same.
        for (std::uint8_t& k : w.keep) k = how == "all" ? 1 : how == "none" ? 0 : how == "invert" ? !k : k;
        rebuild_kept(w);
    } else if (w0 == "output") {
        const std::string what = word(1);
        w.creation = what == "font" ? 2 : what == "glyphs" ? 1 : 0;
    } else if (w0 == "report") {
        const std::string path = joined(words, 1);
        // Here reading_for is used and not build_reading, so a reading with no sign named still
        // gives a report.
        const auto reading = reading_for(current_reading(w), w.kept);
        auto built = fiche::build_with(*reading, w.specimen.get(), w.vectorising, false, 0,
                                       [](std::uint64_t, std::uint64_t) { return true; });
        if (!built) return;
        // Written beside the target and renamed over it: a failure leaves the old report whole.
        const std::string text = json::write_pretty(fiche::report(*reading, *built)) + "\n";
        if (auto written = files::write_atomic(path, text); !written) {
            // Standard error speaks French, whatever the interface's language.
            print_err(fmt::format("erreur : {} : {}\n", path, lang::io_reason(written.error(), false)));
        }
    } else if (w0 == "metrics") {
        w.sheet_metrics = word(1) != "off";
    } else if (w0 == "textfile") {
        const std::string path = joined(words, 1);
        if (auto text = files::read_text(path)) {
            // The file's text is taken as it is: the backslash sequences that the "text" word
            // turns into line breaks are not converted here.
            w.transcription = std::move(*text);
        } else {
            // The typed transcription stays.
            print_err(fmt::format("erreur : {} : {}\n", path, lang::io_reason(text.error(), false)));
        }
    } else if (w0 == "threshold") {
        const std::string t = word(1);
        unsigned v = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        // The number is parsed as a wide unsigned and its range checked before the cast to eight
        // bits; 300 would otherwise become 44. A minus sign, trailing characters or a missing
        // image also end the command with nothing changed.
        if (t.empty() || ec != std::errc() || end != t.data() + t.size() || v > 255 || !w.specimen) return;
        w.slider_threshold = static_cast<std::uint8_t>(v);
        // The marks are computed at once on this thread, and the slider is set to the same value
        // so that it agrees with them.
        replace_marks(w, static_cast<std::uint8_t>(v), w.specimen->blobs(static_cast<std::uint8_t>(v)));
    } else if (w0 == "recognize") {
        start_specimen_recognition(host);
    }
}

SpecimenPoll poll_specimen(const Host& host) {
    SpecimenWindow& w = host.window;
    SpecimenPoll out;
    // Keeps the shortest delay asked for, 0 standing for none yet: a batch asking for 200 and a
    // job asking for 100 give 100.
    const auto want = [&](int ms) { out.repaint_ms = out.repaint_ms == 0 ? ms : std::min(out.repaint_ms, ms); };
    if (w.batch_job) {
        std::optional<std::string> summary;
        bool gone = false;
        {
            std::lock_guard lock(w.batch_job->summary->mutex);
            summary = std::move(w.batch_job->summary->summary);
            // Moving from an optional leaves it engaged, so it is emptied by hand; otherwise the
            // next lock would find a summary again.
            w.batch_job->summary->summary.reset();
            gone = w.batch_job->summary->sender_gone;
        }
        // The summary is tested before the sender's absence. Both were read under one lock, so a
        // batch that wrote its summary and ended between two polls is still reported.
        if (summary) {
            w.batch_job.reset();
            print_err(fmt::format("spécimen : lot : {}\n", *summary));
            host.session.status = *summary;
        } else if (gone) {
            w.batch_job.reset();
        } else {
            want(200);
        }
    }
    // The batch above is polled whether or not the window is open. From here on a closed window
    // gives up its job: the worker has its own handles on the channel and the flag, and its
    // message finds no reader.
    if (!w.open) {
        if (w.job) {
            w.job->cancel->store(true);
            w.job.reset();
        }
        return out;
    }
    if (w.job) {
        std::optional<SpecimenMsg> m;
        const auto state = w.job->channel->try_receive(m);
        if (state == OneShot<SpecimenMsg>::State::Message) {
            SpecimenJob job = std::move(*w.job);
            w.job.reset();
            const double seconds = std::max(
                0.0, std::chrono::duration<double>(std::chrono::steady_clock::now() - job.started).count());
            // The kind of message is noted before it is moved into apply_specimen_message.
            out.built = std::holds_alternative<msg::Built>(*m);
            apply_specimen_message(host, std::move(*m), seconds);
        } else if (state == OneShot<SpecimenMsg>::State::Gone) {
            w.job.reset();
        } else {
            want(100);
        }
    }
    if (w.preview_job) {
        std::optional<Previews> previews;
        const auto state = w.preview_job->channel->try_receive(previews);
        if (state == OneShot<Previews>::State::Message) {
            // Pictures made for another key than the window's present one are thrown away. Either
            // way the job is dropped, which lets start_preview begin the next one.
            if (w.preview_job->key == w.preview_key) w.previews = std::move(*previews);
            w.preview_job.reset();
        } else if (state == OneShot<Previews>::State::Gone) {
            w.preview_job.reset();
        } else {
            want(100);
        }
    }
    if (out.built) w.open = false;
    return out;
}

}  // namespace quillery::ui::specimen
