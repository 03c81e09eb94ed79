// The specimen window's jobs, its choice of marks and its readings.
#include <algorithm>
#include <cmath>
#include <thread>

#include <fmt/format.h>

#include "app/lang/lang.h"
#include "app/ui/specimen/cards.h"
#include "app/ui/specimen/specimen.h"
#include "core/files/files.h"
#include "core/model/glyph.h"

namespace quillery::ui::specimen {

namespace {

// A job whose worker ended without sending leaves the channel closed, whatever happened.
struct SendGuard {
    std::shared_ptr<OneShot<SpecimenMsg>> channel;
    // Runs on every way out of the worker: a message sent, none returned, or an exception. Without
    // the close, a wait in settle_specimen_job or in the window's destructor would not return
    // after a worker that sent nothing.
    ~SendGuard() { channel->close(); }
};

// Runs a body on its own thread and sends the message it returns, if there is one. The worker
// shares the channel and nothing else of the job, so it may finish before the job is stored in the
// window; the message then waits in the channel. The body has to capture what it needs, since the
// window may change or go meanwhile.
template <class Body>
bool start(SpecimenWindow& w, SpecimenJob job, Body body) {
    auto channel = job.channel;
    const bool started = spawn([channel, body = std::move(body)]() mutable {
        SendGuard guard{channel};
        try {
            // An exception must not leave a detached thread, as the program would be terminated.
            // It is swallowed, and the polling sees a channel closed without a message.
            if (std::optional<SpecimenMsg> m = body()) channel->send(std::move(*m));
        } catch (...) {
        }
    });
    if (!started) return false;
    // Stored after the thread has started, so a failed start leaves no job that nobody would ever
    // finish.
    w.job = std::move(job);
    return true;
}

}  // namespace

SpecimenWindow::~SpecimenWindow() {
    // A moved-from state holds empty handles.
    if (job && job->channel) {
        // The flag is raised before the wait: a recognition or a build reads it at its next
        // progress call and stops, where the wait would otherwise last for the whole computation.
        job->cancel->store(true);
        job->channel->wait();
    }
    // A preview has no cancel flag, so its wait lasts until the worker has sent its pictures. The
    // threads are detached and cannot be joined; their channels are the sign that they are done.
    if (preview_job && preview_job->channel) preview_job->channel->wait();
    if (batch_job && batch_job->summary) {
        batch_job->cancel->store(true);
        for (;;) {
            {
                // The lock is held for the test alone and released before the sleep, so that the
                // batch can take the mutex to mark itself gone.
                std::lock_guard lock(batch_job->summary->mutex);
                if (batch_job->summary->sender_gone) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

// Returns false when the system cannot make the thread. The body goes into a std::function, so its
// captures must be copyable, which is why shared pointers are used for images and channels. It
// must also let no exception out.
bool spawn(std::function<void()> body) {
    try {
        std::thread(std::move(body)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

// ---- Marks ----

void rebuild_kept(SpecimenWindow& w) {
    // Marks without a flag yet count as kept. The list grows here and is not shortened, so other
    // code bounds its index by the marks as well.
    if (w.keep.size() < w.marks.size()) w.keep.resize(w.marks.size(), 1);
    std::vector<bool> keep(w.marks.size());
    for (std::size_t i = 0; i < w.marks.size(); ++i) keep[i] = w.keep[i] != 0;
    // Small marks are set aside in their own list and the flags in w.keep stay as they were, so
    // lowering the size limit brings the marks back with the user's choice intact.
    w.small = scan::small_marks(w.marks, keep, w.small_size);
    // The candidates are a packed copy, and source leads from each back to its mark. With five
    // marks, mark 2 dropped and mark 3 small, source is 0, 1, 4; if the reading order is {2, 0}
    // then {1}, kept_source becomes 4, 0, 1.
    std::vector<Blob> candidates;
    std::vector<std::size_t> source;
    for (std::size_t i = 0; i < w.marks.size(); ++i)
        if (keep[i] && !w.small[i]) {
            candidates.push_back(w.marks[i]);
            source.push_back(i);
        }
    const scan::Grouping lines = scan::reading_order(candidates);
    w.kept.clear();
    w.kept_source.clear();
    for (std::size_t l = 0; l < lines.size(); ++l)
        for (std::size_t c : lines[l]) {
            Blob b = candidates[c];
            // Each kept mark carries the index of its line, from 0, which goes with the copy into
            // the pairing and the recognition.
            b.line = l;
            w.kept.push_back(std::move(b));
            w.kept_source.push_back(source[c]);
        }
    // The inverse of kept_source, with one entry for each mark and empty for those left out. In
    // the example above, marks 4, 0 and 1 have places 0, 1 and 2, while marks 2 and 3 have none.
    w.order.assign(w.marks.size(), std::nullopt);
    for (std::size_t p = 0; p < w.kept_source.size(); ++p) w.order[w.kept_source[p]] = p;
    // The cached reading and the preview key compare this number, so each change of the kept marks
    // has to pass through this function to be noticed.
    ++w.revision;
}

// Swaps in the marks of another threshold while carrying the selection over from the old ones. The
// carrying needs both lists, so it comes before the new marks are moved in; the kept list is
// rebuilt last, from the new marks and flags together.
void replace_marks(SpecimenWindow& w, std::uint8_t t, std::vector<Blob> marks) {
    if (!w.marks.empty()) {
        std::vector<bool> old(w.marks.size(), true);
        for (std::size_t i = 0; i < w.marks.size() && i < w.keep.size(); ++i) old[i] = w.keep[i] != 0;
        const std::vector<bool> carried = scan::carry_selection(w.marks, old, marks);
        w.keep.assign(carried.begin(), carried.end());
    } else {
        // With no earlier marks there is no choice to carry, so all the new ones start as kept.
        w.keep.assign(marks.size(), 1);
    }
    w.marks_threshold = t;
    w.marks = std::move(marks);
    rebuild_kept(w);
}

// Kind 1 adds the marks in the frame, kind 2 removes them, and any other value makes them the
// whole selection. For flags 1, 0, 1 and a frame holding the first two marks, adding gives 1, 1,
// 1, removing gives 0, 0, 1, and replacing gives 1, 1, 0.
void select_in_frame(SpecimenWindow& w, double x0, double y0, double x1, double y1, int kind) {
    const std::vector<bool> inside = scan::in_rect(w.marks, {x0, y0}, {x1, y1});
    for (std::size_t i = 0; i < std::min(inside.size(), w.keep.size()); ++i) {
        const bool kept = w.keep[i] != 0;
        if (kind == 1)
            w.keep[i] = kept ? 1 : inside[i];
        else if (kind == 2)
            w.keep[i] = kept ? !inside[i] : 0;
        else
            w.keep[i] = inside[i];
    }
    rebuild_kept(w);
}

// The slider takes the same threshold as the marks, so the two agree from the start. After
// reset_for_image the mark list is empty, and the image therefore opens with every mark selected.
void install_image(SpecimenWindow& w, std::shared_ptr<const scan::Specimen> specimen, std::uint8_t t,
                   std::vector<Blob> marks) {
    w.specimen = std::move(specimen);
    w.texture.reset();  // freed with its handle; the window makes a new one
    w.slider_threshold = t;
    replace_marks(w, t, std::move(marks));
}

std::string apply_band(bool english, SpecimenWindow& w, const fiche::CardBand& band) {
    // Emptied first so that replace_marks finds no old marks and keeps the whole band; the
    // previous selection would otherwise be carried onto it.
    w.marks.clear();
    w.keep.clear();
    w.slider_threshold = band.threshold;
    // Set before the marks are replaced, since current_reading uses the band size but does not
    // compare it: the new revision from replace_marks is what makes the cached reading stale.
    w.band_size = band.size;
    replace_marks(w, band.threshold, band.blobs);
    return fmt::format("{} {}", band.lines,
                       lang::tr(english, "ligne(s) de grands caractères repérée(s)", "line(s) of large characters found"));
}

// Builds a fresh window and moves it over the old one, so a field not copied here returns to its
// default with each image. The transcription, the settings and a running batch pass on; marks,
// reading, previews and the old image do not.
void reset_for_image(SpecimenWindow& w, std::string name) {
    if (w.job) {
        // The worker is told to stop but not waited for. It holds its own share of the channel, so
        // a late message about the former image reaches nobody.
        w.job->cancel->store(true);
        w.job.reset();
    }
    SpecimenWindow fresh;
    fresh.transcription = std::move(w.transcription);
    fresh.vectorising = w.vectorising;
    fresh.scaling = w.scaling;
    fresh.sheet_metrics = w.sheet_metrics;
    fresh.creation = w.creation;
    fresh.batch_job = std::move(w.batch_job);
    // The moved-from optional would still test as a batch, with empty handles, so it is cleared
    // explicitly.
    w.batch_job.reset();
    fresh.name = utf8_or_replaced(std::move(name));
    fresh.open = true;
    w = std::move(fresh);
}

// ---- Readings ----

std::shared_ptr<const SpecimenReading> current_reading(SpecimenWindow& w) {
    // The last reading is reused while both the marks' revision and the transcription are the
    // same. The transcription is compared as text because it is assigned directly in several
    // places, without a new revision.
    if (w.reading.reading && w.reading.revision == w.revision && w.reading.transcription == w.transcription)
        return w.reading.reading;
    scan::LinePairs pairs = scan::pair_lines(w.transcription, w.kept);
    fiche::CardReading card = fiche::read(w.kept, w.transcription, w.band_size);
    std::size_t named = 0;
    for (const fiche::CardLine& line : card.lines) named += line.named.size();
    std::shared_ptr<const SpecimenReading> chosen;
    // Both readings are made, and the card reading wins when it names at least as many signs as
    // the plain pairing has pairs: 12 against 12 takes the card, 11 against 12 the pairs. With
    // nothing named the pairs are taken, even if they are empty.
    if (named > 0 && named >= pairs.pairs.size())
        chosen = std::make_shared<const SpecimenReading>(std::move(card));
    else
        chosen = std::make_shared<const SpecimenReading>(std::move(pairs));
    w.reading = {w.revision, w.transcription, chosen};
    return chosen;
}

// Gives the builder one form, whichever reading was chosen. The kept marks must be those the pairs
// were made from, and the result is not null, even for a reading with nothing in it.
std::shared_ptr<const fiche::CardReading> reading_for(const std::shared_ptr<const SpecimenReading>& reading,
                                                      const std::vector<Blob>& kept) {
    if (const auto* pairs = std::get_if<scan::LinePairs>(reading.get()))
        return std::make_shared<const fiche::CardReading>(fiche::reading_from_pairs(kept, pairs->pairs));
    // The card reading lives as long as the shared reading that holds it.
    return std::shared_ptr<const fiche::CardReading>(reading, &std::get<fiche::CardReading>(*reading));
}

// Null means that nothing can be built: no pair, or no line with a named sign. The build and
// preview functions test for it before they start any work.
std::shared_ptr<const fiche::CardReading> build_reading(SpecimenWindow& w) {
    const auto reading = current_reading(w);
    if (const auto* pairs = std::get_if<scan::LinePairs>(reading.get())) {
        if (pairs->pairs.empty()) return nullptr;
        return reading_for(reading, w.kept);
    }
    const auto& card = std::get<fiche::CardReading>(*reading);
    if (std::none_of(card.lines.begin(), card.lines.end(), [](const auto& l) { return !l.named.empty(); }))
        return nullptr;
    return reading_for(reading, w.kept);
}

// ---- Jobs ----

bool start_load_job(bool english, SpecimenWindow& w, std::filesystem::path path) {
    if (w.job) {
        w.job->cancel->store(true);
        w.job.reset();
    }
    SpecimenJob job;
    job.stage = SpecimenStage::ReadImage;
    // The worker captures the path and the language by value and leaves the window alone. Each
    // failure comes back as a message with its reason, since a thread has no caller to return it
    // to.
    return start(w, std::move(job), [english, path = std::move(path)]() -> std::optional<SpecimenMsg> {
        const auto bytes = files::read_bytes(path);
        if (!bytes) return msg::Failed{lang::io_reason(bytes.error(), english)};
        const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
        auto specimen = scan::Specimen::load(data);
        if (!specimen) return msg::Failed{specimen.error()};
        // The first threshold comes from the image itself. The marks are computed while the
        // specimen is still a local value, because the next line moves it into shared, read-only
        // ownership.
        const std::uint8_t t = specimen->otsu();
        std::vector<Blob> marks = specimen->blobs(t);
        return msg::Image{std::move(marks), std::make_shared<const scan::Specimen>(std::move(*specimen)), t};
    });
}

bool start_marks_job(SpecimenWindow& w, std::uint8_t t) {
    // Without an image there is nothing to do, and that counts as success; false is kept for a
    // thread that did not start.
    if (!w.specimen) return true;
    // The latest threshold wins: the former job's handle is dropped, so its marks cannot arrive
    // after the new ones.
    w.job.reset();
    SpecimenJob job;
    job.stage = SpecimenStage::FindMarks;
    // The capture shares ownership of the image, which stays alive for the worker even if the
    // window opens another one.
    return start(w, std::move(job), [specimen = w.specimen, t]() -> std::optional<SpecimenMsg> {
        return msg::Marks{specimen->blobs(t), t};
    });
}

bool start_band_job(SpecimenWindow& w) {
    if (!w.specimen) return true;
    w.job.reset();
    SpecimenJob job;
    job.stage = SpecimenStage::FindLines;
    return start(w, std::move(job), [specimen = w.specimen]() -> std::optional<SpecimenMsg> {
        auto band = fiche::find_band(*specimen);
        // A failure without text is the agreed sign for no band found, which
        // apply_specimen_message shows in the status line without closing the window.
        if (!band) return msg::Failed{};
        return msg::Band{std::move(*band)};
    });
}

// One source of settings for the immediate recognition and the job, so that both read the same
// marks alike.
scan::RecognizeParams recognition_params() { return scan::RecognizeParams{}; }

bool start_recognition_job(SpecimenWindow& w, scan::LetterOutline letters) {
    // A job already running is not replaced, unlike in the marks and band jobs; the request is
    // dropped and the caller sees no error.
    if (w.kept.empty() || w.job) return true;
    SpecimenJob job;
    job.stage = SpecimenStage::Recognise;
    job.total = w.kept.size();
    // The two handles are copied before the job is moved away, so the worker counts and stops
    // through the same objects that the window reads and sets.
    auto done = job.done;
    auto cancel = job.cancel;
    return start(w, std::move(job),
                 [marks = w.kept, letters = std::move(letters), done, cancel]() -> std::optional<SpecimenMsg> {
                     auto text = scan::recognize_progress(marks, letters, recognition_params(), [&](std::uint64_t n) {
                         done->store(n);
                         // Returning false makes the recognition give up with no text, which
                         // becomes a Cancelled message. The transcription in the window then stays
                         // as it was.
                         return !cancel->load();
                     });
                     if (!text) return msg::Cancelled{};
                     return msg::Transcription{std::move(*text)};
                 });
}

bool start_build_job(SpecimenWindow& w) {
    if (!w.specimen || w.job) return true;
    // The reading is made here and not in the worker, because it may renew the cache in the
    // window. The worker receives it as a shared constant object.
    auto reading = build_reading(w);
    if (!reading) return true;
    SpecimenJob job;
    job.stage = SpecimenStage::MakeGhosts;
    // The progress total counts the signs of every line, named or not: lines of 12 and 9 signs
    // give 21.
    for (const fiche::CardLine& line : reading->lines) job.total += line.signs.size();
    auto done = job.done;
    auto cancel = job.cancel;
    return start(w, std::move(job),
                 [reading, specimen = w.specimen, params = w.vectorising, done,
                  cancel]() -> std::optional<SpecimenMsg> {
                     auto built = fiche::build_with(*reading, specimen.get(), params, false, 0,
                                                    [&](std::uint64_t n, std::uint64_t) {
                                                        done->store(n);
                                                        return !cancel->load();
                                                    });
                     if (!built) return msg::Cancelled{};
                     return msg::Built{std::move(*built)};
                 });
}

bool start_preview(SpecimenWindow& w, const std::string& key) {
    // While a preview runs, the new key is not recorded, so a later call with it still differs
    // from the stored one and starts the work once the running preview is done.
    if (key == w.preview_key || w.preview_job) return true;
    // Recorded before the tests below, so a key with nothing to show, or whose thread failed to
    // start, is not tried again until something changes. A caller that repeats its request would
    // otherwise report the same failure again and again.
    w.preview_key = key;
    if (!w.specimen) return true;
    auto reading = build_reading(w);
    if (!reading) {
        w.previews.clear();
        return true;
    }
    PreviewJob job;
    job.key = key;
    auto channel = job.channel;
    const bool started = spawn([channel, reading, specimen = w.specimen, params = w.vectorising] {
        Previews out;
        try {
            if (auto built = fiche::build_with(*reading, specimen.get(), params, true, 10,
                                               [](std::uint64_t, std::uint64_t) { return true; }))
                for (fiche::BuiltGlyph& g : built->glyphs) out.emplace_back(g.name, std::move(g.layer));
        } catch (...) {
        }
        // Outside the try block, so a failed build still sends what it has, be it an empty list.
        // There is no closing guard here, and the window's destructor waits for this message.
        channel->send(std::move(out));
    });
    if (!started) return false;
    w.preview_job = std::move(job);
    return true;
}

const char* stage_caption(bool english, SpecimenStage stage) {
    switch (stage) {
        case SpecimenStage::FindMarks: return lang::tr(english, "Calcul des taches…", "Finding the marks…");
        case SpecimenStage::FindLines:
            return lang::tr(english, "Repérage des lignes de caractères…", "Finding the lines of characters…");
        case SpecimenStage::Recognise: return lang::tr(english, "Reconnaissance des taches…", "Recognising the marks…");
        case SpecimenStage::MakeGhosts: return lang::tr(english, "Création des fantômes…", "Creating the ghosts…");
        // Covers the reading of the image and any stage without a caption of its own.
        default: return lang::tr(english, "Lecture de l'image…", "Reading the image…");
    }
}

std::optional<std::tuple<std::string, float, std::string>> stage_text(bool english, const SpecimenWindow& w) {
    std::string caption;
    std::uint64_t done = 0, total = 0;
    float fraction = 0.0f;
    // A batch takes the line before a job when both run.
    if (w.batch_job) {
        total = w.batch_job->total;
        // The count is held to the total, so the fraction stays within 1; 3 of 12 shows as 25 %.
        // The divisor is at least 1 here, and the branch below requires a total above zero.
        done = std::min<std::uint64_t>(w.batch_job->done->load(), total);
        fraction = static_cast<float>(done) / static_cast<float>(std::max<std::uint64_t>(total, 1));
        caption = lang::tr(english, "Fiches en lot", "Cards in batch");
    } else if (w.job && w.job->total > 0 &&
               (w.job->stage == SpecimenStage::Recognise || w.job->stage == SpecimenStage::MakeGhosts)) {
        total = w.job->total;
        done = std::min<std::uint64_t>(w.job->done->load(), total);
        fraction = static_cast<float>(done) / static_cast<float>(total);
        caption = w.job->stage == SpecimenStage::Recognise
                      ? lang::tr(english, "Reconnaissance des taches", "Recognising the marks")
                      : lang::tr(english, "Création des fantômes", "Creating the ghosts");
    } else {
        return std::nullopt;
    }
    return std::tuple{caption, fraction, fmt::format("{:.0f}\u00a0% · {} / {}", 100.0f * fraction, done, total)};
}

// ---- Texts ----

std::string line_caption(bool english, std::size_t index, std::uint64_t characters, std::uint64_t marks,
                         bool numbered) {
    // The two languages differ at zero: French keeps the singular below 2, while English has it
    // for exactly 1. The spaces between number and noun do not break.
    const std::string chars =
        lang::tr(english, fmt::format("{}\u00a0{}", characters, characters < 2 ? "caractère" : "caractères"),
                 fmt::format("{}\u00a0{}", characters, characters == 1 ? "character" : "characters"));
    const std::string inks = lang::tr(english, fmt::format("{}\u00a0{}", marks, marks < 2 ? "tache" : "taches"),
                                      fmt::format("{}\u00a0{}", marks, marks == 1 ? "mark" : "marks"));
    if (numbered)
        return fmt::format("{} {} : {} {} {}", lang::tr(english, "ligne", "line"), index + 1, chars, lang::tr(english, "pour", "for"),
                           inks);
    return fmt::format("{} {} {}", chars, lang::tr(english, "pour", "for"), inks);
}

std::string unescape_newlines(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash directly followed by n becomes one line break, and both characters are
        // consumed. Any other backslash is copied, including one at the end of the text; of two
        // backslashes before an n, the first is copied and the second makes the break.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out.push_back('\n');
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// One name for each pair, in the same order; the mark indices of the pairs play no part.
std::vector<std::string> unit_glyph_names(const model::Font& font,
                                          const std::vector<std::pair<std::string, std::vector<std::size_t>>>& pairs) {
    std::vector<std::string> out;
    for (const auto& [text, marks] : pairs) out.push_back(scan::unit_name(font, text));
    return out;
}

std::string family_of(std::string_view name) {
    const std::filesystem::path p{std::string(name)};
    if (!p.has_filename()) return {};
    // The stem drops just the last extension, so "carte.v2.png" gives "carte.v2". An empty name
    // gives an empty family.
    return utf8_or_replaced(p.stem().string());
}

std::string dump_reading(const SpecimenWindow& w, const SpecimenReading& reading, const model::Font& font) {
    std::string out;
    if (std::holds_alternative<scan::LinePairs>(reading)) {
        // The variant serves here to choose the form of the dump; the pairs themselves are
        // computed again from the window, which must still hold the marks and text of that
        // reading.
        const scan::LinePairs pairs = scan::pair_lines(w.transcription, w.kept);
        out += fmt::format("spécimen : {} taches retenues sur {} ; {} unités associées ; {} lignes\n", w.kept.size(),
                           w.marks.size(), pairs.pairs.size(), pairs.counts.size());
        for (const auto& [line, chars, marks] : pairs.counts)
            out += fmt::format("  ligne {} : {} caractères pour {} taches{}\n", line + 1, chars, marks,
                               chars != marks ? "  <- écart" : "");
        std::size_t associated = 0;
        // A pair can hold several marks, so this sum can exceed the number of pairs in the first
        // line.
        for (const auto& p : pairs.pairs) associated += p.second.size();
        out += fmt::format("  {} taches associées\n", associated);
        out += fmt::format("  glyphes : {}\n", fmt::join(unit_glyph_names(font, pairs.pairs), " "));
        return out;
    }
    const auto& card = std::get<fiche::CardReading>(reading);
    std::size_t named = 0;
    for (const fiche::CardLine& l : card.lines) named += l.named.size();
    out += fmt::format("spécimen : {} taches retenues sur {} ; alignement tolérant : {} signes nommés, {} lignes, {} "
                       "coupes\n",
                       w.kept.size(), w.marks.size(), named, card.lines.size(), card.cuts);
    std::vector<std::string> glyphs;
    for (std::size_t n = 0; n < card.lines.size(); ++n) {
        const fiche::CardLine& l = card.lines[n];
        // Gathered before the test below, so that lines without an alignment also add their names
        // to the final list.
        for (const fiche::NamedSign& s : l.named) glyphs.push_back(s.glyph);
        // A line without an alignment has no cost or missing characters to print; its kind is
        // shown in their place.
        if (!l.reading) {
            out += fmt::format("  ligne {} ({}) : {} signes, {} nommés\n", n + 1, l.kind, l.signs.size(), l.named.size());
            continue;
        }
        std::string missing;
        if (!l.reading->missing.empty()) {
            std::vector<std::string> quoted;
            for (const std::string& m : l.reading->missing) quoted.push_back("\"" + m + "\"");
            missing = fmt::format(", introuvables [{}]", fmt::join(quoted, ", "));
        }
        out += fmt::format("  ligne {} : {} signes, {} nommés, coût {:.3f}{}{}\n", n + 1, l.signs.size(), l.named.size(),
                           l.reading->cost, missing, l.reading->flagged ? "  <- à relire" : "");
    }
    for (const auto& [index, text] : card.unplaced_text)
        out += fmt::format("  ligne {} du texte sans ligne de taches : {}\n", index + 1, text);
    for (const fiche::BandReport& b : card.untranscribed)
        out += fmt::format("  grande ligne non transcrite : {} signes (y {}–{})\n", b.signs, b.y0, b.y1);
    out += fmt::format("  glyphes : {}\n", fmt::join(glyphs, " "));
    return out;
}

}  // namespace quillery::ui::specimen
