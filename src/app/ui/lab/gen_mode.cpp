// The Lab's generative mode on the application: keys, the preview computation, applying and
// the "lab gen" script words.
#include "app/session/font_edit.h"
#include "app/ui/lab/gen_mode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "app/ui/lab/module_mode.h"
#include "app/lang/lang.h"
#include "app/platform/platform.h"
#include "app/tache/tache.h"
#include "core/modules/modules.h"

namespace quillery::ui::generative {

namespace core = quillery::generative;

// ---- Keys ----

KeyBytes& KeyBytes::word(std::uint64_t v) {
    // Lowest byte first and eight bytes for any value, so the hash doesn't depend on the machine's
    // byte order: 0x0102 becomes 02 01 and six zeros.
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
}

// Hashes the bit pattern rather than the value, so 0 and -0 give different keys.
KeyBytes& KeyBytes::bits(double v) { return word(std::bit_cast<std::uint64_t>(v)); }

// Adds neither a length nor an end mark: "ab" then "c" leaves the same bytes as "a" then "bc".
// Callers that need the boundary append 0xff themselves.
KeyBytes& KeyBytes::raw(std::string_view text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
}

// The closing 0xff can't be a digit, so 12 followed by 3 differs from 1 followed by 23.
KeyBytes& KeyBytes::text_number(std::uint64_t v) {
    raw(std::to_string(v));
    bytes_.push_back(0xff);
    return *this;
}

// Quotes and backslashes inside the text are escaped, so the closing quote can't be confused with
// content: a"b is written as "a\"b" and then 0xff.
KeyBytes& KeyBytes::text_string(std::string_view s) {
    bytes_.push_back('"');
    for (char c : s) {
        if (c == '"' || c == '\\') bytes_.push_back('\\');
        bytes_.push_back(static_cast<std::uint8_t>(c));
    }
    bytes_.push_back('"');
    bytes_.push_back(0xff);
    return *this;
}

KeyBytes& KeyBytes::text_bool(bool b) {
    raw(b ? "true" : "false");
    bytes_.push_back(0xff);
    return *this;
}

// Spells out the absent case, so that no index and index 0 hash differently.
KeyBytes& KeyBytes::text_index(std::optional<std::size_t> i) {
    raw(i ? fmt::format("Some({})", *i) : std::string("None"));
    bytes_.push_back(0xff);
    return *this;
}

std::uint64_t KeyBytes::hash() const { return modules::siphash13(bytes_); }

// Feeds the parameters in a fixed order. A new parameter that changes the generated contours has
// to be added here, or previews made with its old value would still pass as current.
void hash_params(KeyBytes& out, const GenParams& p) {
    out.word(static_cast<std::uint64_t>(p.kind))
        .bits(p.spacing)
        .bits(p.thickness)
        .bits(p.angle)
        .bits(p.amount)
        .bits(p.variation)
        .word(p.seed);
    // The model is hashed for Inflate only, so editing it under another style leaves the keys, and
    // with them the stored previews, as they are.
    if (p.kind != GenStyle::Inflate) return;
    const auto& m = p.model;
    for (double v : {m.amount, m.tip, m.lip, m.fusion, m.pressure, m.tension, m.flare, m.elasticity, m.softness,
                     m.round_ends, m.entry, m.calm})
        out.bits(v);
}

// The names that the script word "gen model" is matched against, ignoring case. A value outside
// the enumeration gives an empty view.
std::string_view style_identifier(GenStyle style) {
    switch (style) {
        case GenStyle::Inflate: return "Inflate";
        case GenStyle::Stripes: return "Stripes";
        case GenStyle::Halftone: return "Halftone";
        case GenStyle::Rings: return "Rings";
        case GenStyle::Slices: return "Slices";
        case GenStyle::Extrude: return "Extrude";
        case GenStyle::Stencil: return "Stencil";
        case GenStyle::Rough: return "Rough";
        case GenStyle::Zigzag: return "Zigzag";
        case GenStyle::Truchet: return "Truchet";
        case GenStyle::Wire: return "Wire";
        case GenStyle::Pixels: return "Pixels";
        case GenStyle::Shards: return "Shards";
        case GenStyle::Voronoi: return "Voronoi";
        case GenStyle::Hatch: return "Hatch";
        case GenStyle::Neon: return "Neon";
        case GenStyle::Shadow: return "Shadow";
    }
    return {};
}

// ---- The preview computation ----

namespace {
// Counts the coordinating thread of a Worker as well as its pool, so a Worker with eight pool
// threads adds up to nine.
std::atomic<std::size_t> live_threads{0};

// Counted when the thread is created, uncounted when its body ends.
struct LiveThread {
    // Only the decrement is here. The creating thread increments before it starts the new one, so
    // the count already includes a thread that hasn't run yet.
    ~LiveThread() { live_threads.fetch_sub(1); }
};
}  // namespace

std::size_t live_preview_threads() { return live_threads.load(); }

// State held jointly by the Worker and its threads. The fields down to `wake` are filled before
// the first thread starts and only read afterwards, so they need no lock; `queue` is guarded by
// `mutex`, and the counters and flags are atomic.
struct Worker::Shared {
    std::vector<Job> jobs;
    std::shared_ptr<const model::Font> font;
    std::string master_id;
    bool from_background = true;
    std::function<void()> wake;
    std::mutex mutex;
    std::deque<Result> queue;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    std::atomic<bool> cancel{false};
    std::atomic<bool> ended{false};
};

namespace {

// Body of a pool thread: takes jobs until none is left or the run is cancelled.
void work(Worker::Shared& s) {
    while (!s.cancel.load()) {
        // The atomic increment hands each index to one thread, so no job is done twice, and jobs
        // start in list order. `next` may run past the end, once per thread that finds nothing
        // left.
        const std::size_t i = s.next.fetch_add(1);
        if (i >= s.jobs.size()) return;
        const Job& job = s.jobs[i];
        Result r;
        r.key = job.key;
        r.thumb = job.thumb;
        // The source contours are kept beside the result, because apply_glyph later passes both to
        // apply_result.
        r.source = core::source_contours(*s.font, job.glyph, s.master_id, s.from_background);
        r.contours = core::generate(r.source, job.params);
        for (const model::Contour& c : r.contours) c.append_to(r.path);
        // Cancelling doesn't interrupt a generation under way; its result is dropped here instead
        // of being queued.
        if (s.cancel.load()) return;
        {
            const std::lock_guard lock(s.mutex);
            s.queue.push_back(std::move(r));
        }
        // Counted after the push, so a result included in done() has already reached the queue.
        // The wake-up comes last and outside the lock, so the woken thread can drain at once.
        s.finished.fetch_add(1);
        if (s.wake) s.wake();
    }
}

}  // namespace

Worker::Worker(std::vector<Job> jobs, std::shared_ptr<const model::Font> font, std::string master_id,
               bool from_background, std::uint64_t run_key, std::size_t workers, std::function<void()> wake)
    : shared_(std::make_shared<Shared>()), run_key_(run_key), total_(jobs.size()) {
    // total_ was taken in the initialiser list, before this move empties `jobs`.
    shared_->jobs = std::move(jobs);
    shared_->font = std::move(font);
    shared_->master_id = std::move(master_id);
    shared_->from_background = from_background;
    shared_->wake = std::move(wake);
    // At least one thread, or the jobs would never run, and at most eight: 0 becomes 1, and 12
    // becomes 8.
    const std::size_t n = std::clamp<std::size_t>(workers, 1, 8);
    live_threads.fetch_add(1);
    // The coordinating thread holds its own reference to the shared state. The pool threads can
    // borrow it by reference because they are joined before this lambda returns.
    thread_ = std::thread([s = shared_, n] {
        {
            const LiveThread alive;
            std::vector<std::thread> pool;
            pool.reserve(n);
            for (std::size_t i = 0; i < n; ++i) {
                live_threads.fetch_add(1);
                pool.emplace_back([&s] {
                    const LiveThread worker;
                    work(*s);
                });
            }
            for (std::thread& t : pool) t.join();
        }
        // Set after the inner scope has closed: once ended() is true, the pool is joined and the
        // live count has been lowered for all of this Worker's threads.
        s->ended.store(true);
    });
}

// Blocks until the jobs under way are finished, since cancelling only stops new ones. This is why
// update_previews moves a replaced Worker to `retired` instead of destroying it at once.
Worker::~Worker() {
    cancel();
    if (thread_.joinable()) thread_.join();
}

// Moves out what has been queued so far, oldest first, without waiting for more. A result is
// handed out once, so the caller must keep it.
std::vector<Result> Worker::drain() {
    std::vector<Result> out;
    const std::lock_guard lock(shared_->mutex);
    while (!shared_->queue.empty()) {
        out.push_back(std::move(shared_->queue.front()));
        shared_->queue.pop_front();
    }
    return out;
}

std::size_t Worker::done() const { return shared_->finished.load(); }
bool Worker::ended() const { return shared_->ended.load(); }
// Only raises a flag and returns at once; the threads notice it between jobs.
void Worker::cancel() { shared_->cancel.store(true); }

LabGenState::~LabGenState() { stop(); }

void LabGenState::stop() {
    // Every computation is told to stop first, so that they wind down together.
    if (worker) worker->cancel();
    for (auto& w : retired) w->cancel();
    // Destroying a Worker joins its thread, so from here on the call waits.
    worker.reset();
    retired.clear();
    pending_since.reset();
}

// ---- On the application ----

namespace {

// Null for an index past the end and for a glyph without a layer in the current master. The
// pointer leads into the session's font, so it shouldn't be held across an edit.
const model::Layer* current_layer(const app::Session& session, std::size_t g) {
    const model::Font& font = session.doc().font;
    if (g >= font.glyphs.size()) return nullptr;
    const auto it = font.glyphs[g].layers.find(session.doc().master_id);
    return it == font.glyphs[g].layers.end() ? nullptr : &it->second;
}

std::string glyph_name(const app::Session& session, std::size_t g) {
    const model::Font& font = session.doc().font;
    return g < font.glyphs.size() ? font.glyphs[g].name : std::string();
}

}  // namespace

// Creates the state on first use. Code that must not create it goes through the const overload or
// asks has_lab_state first.
LabGenState& lab_state(LabState& lab) {
    if (!lab.gen) lab.gen = std::make_shared<LabGenState>();
    return *lab.gen;
}

const LabGenState& lab_state(const LabState& lab) {
    // Stands in for a state that doesn't exist yet, so readers see the default settings. It is
    // shared by all Labs without a state, so nothing belonging to one Lab may be stored in it.
    static const LabGenState fresh;
    return lab.gen ? *lab.gen : fresh;
}

bool has_lab_state(const LabState& lab) { return lab.gen != nullptr; }

void release_lab_state(LabState& lab) {
    // Moved out first, so `lab` no longer refers to the state while its destructor waits for the
    // threads.
    std::shared_ptr<LabGenState> state = std::move(lab.gen);
    state.reset();  // cancels and joins its computations
}

// The Lab remembers its glyph by name and looks the index up at each call, so reordering the
// glyphs doesn't make it point at another one.
std::optional<std::size_t> lab_glyph(const app::Session& session, const LabState& lab) {
    if (!lab.glyph) return std::nullopt;
    return session.doc().font.glyph_index(*lab.glyph);
}

// A background alone is enough: a glyph whose foreground is empty can still serve as a source.
bool is_drawn(const app::Session& session, std::size_t g) {
    const model::Layer* layer = current_layer(session, g);
    return layer && (!layer->contours.empty() || !layer->components.empty() || !layer->background.empty());
}

// Indices in ascending order, which the binary searches in update_previews rely on.
std::vector<std::size_t> drawn_glyphs(const app::Session& session, const LabState& lab) {
    const model::Font& font = session.doc().font;
    // Without a state there is no memo to use: the const overload would return the shared default,
    // where one Lab's list could be taken for another's.
    LabGenState::Memo* memo = has_lab_state(lab) ? &lab_state(lab).memo : nullptr;
    if (memo && memo->drawn && memo->drawn_revision == session.revision && memo->drawn_glyphs == font.glyphs.size() &&
        memo->drawn_master == session.doc().master_id)
        return *memo->drawn;
    std::vector<std::size_t> out;
    for (std::size_t g = 0; g < font.glyphs.size(); ++g)
        if (is_drawn(session, g)) out.push_back(g);
    if (memo) {
        memo->drawn = out;
        memo->drawn_revision = session.revision;
        memo->drawn_glyphs = font.glyphs.size();
        memo->drawn_master = session.doc().master_id;
    }
    return out;
}

// Covers what the source outlines depend on: the font revision, the master and the choice of
// source. A new revision changes it for the whole font, so an edit to one glyph makes the previews
// of all the others stale too.
std::uint64_t drawing_key(const app::Session& session, const LabState& lab) {
    return KeyBytes()
        .text_number(session.revision)
        .text_string(session.doc().master_id)
        .text_bool(lab_state(lab).from_background)
        .hash();
}

// Leaves the Lab glyph out. A waiting "apply to all" is tied to this key, so picking another glyph
// doesn't cancel it, while a changed setting does.
std::uint64_t params_key(const app::Session& session, const LabState& lab) {
    KeyBytes k;
    k.word(drawing_key(session, lab));
    hash_params(k, lab_state(lab).params);
    return k.hash();
}

// Adds the Lab glyph, because the style tiles are generated from it and a new choice calls for a
// new run.
std::uint64_t run_key(const app::Session& session, const LabState& lab) {
    return KeyBytes().text_number(params_key(session, lab)).text_index(lab_glyph(session, lab)).hash();
}

// Parameters for the tile of `style`. The active style keeps the panel's settings unchanged;
// another one gets its defaults with only the seed and the variation carried over.
GenParams style_params(const GenParams& params, GenStyle style) {
    if (params.kind == style) return params;
    GenParams p = GenParams::defaults(style);
    p.seed = params.seed;
    p.variation = params.variation;
    return p;
}

namespace {

// Equal down to the bits of every value the keys hash (0 and -0 differ there).
bool same_params(const GenParams& a, const GenParams& b) {
    if (!(a == b)) return false;
    const auto bits = [](const GenParams& p) {
        const auto& m = p.model;
        // The five style values and the twelve of the model. A new number needs an entry here as
        // well, or a change from 0 to -0 would go on using the remembered keys.
        return std::array<std::uint64_t, 17>{
            std::bit_cast<std::uint64_t>(p.spacing),   std::bit_cast<std::uint64_t>(p.thickness),
            std::bit_cast<std::uint64_t>(p.angle),     std::bit_cast<std::uint64_t>(p.amount),
            std::bit_cast<std::uint64_t>(p.variation), std::bit_cast<std::uint64_t>(m.amount),
            std::bit_cast<std::uint64_t>(m.tip),       std::bit_cast<std::uint64_t>(m.lip),
            std::bit_cast<std::uint64_t>(m.fusion),    std::bit_cast<std::uint64_t>(m.pressure),
            std::bit_cast<std::uint64_t>(m.tension),   std::bit_cast<std::uint64_t>(m.flare),
            std::bit_cast<std::uint64_t>(m.elasticity), std::bit_cast<std::uint64_t>(m.softness),
            std::bit_cast<std::uint64_t>(m.round_ends), std::bit_cast<std::uint64_t>(m.entry),
            std::bit_cast<std::uint64_t>(m.calm)};
    };
    return bits(a) == bits(b);
}

std::uint64_t make_thumb_key(const app::Session& session, const LabState& lab, std::uint64_t drawing, CellKey key) {
    KeyBytes k;
    k.word(drawing);
    // A glyph cell is keyed by its index, a style tile by a tag and the Lab glyph. Both hash the
    // parameters that cell_params puts in the job, so a changed key means that the generator would
    // be given something else.
    if (!key.style) {
        k.word(key.value);
        hash_params(k, GenParams::for_glyph(lab_state(lab).params, glyph_name(session, key.value)));
    } else {
        const std::optional<std::size_t> lab_g = lab_glyph(session, lab);
        k.raw("vignette").raw(std::string_view("\xff", 1)).word(lab_g.value_or(0));
        hash_params(k, GenParams::for_glyph(style_params(lab_state(lab).params, static_cast<GenStyle>(key.value)),
                                            lab_g ? glyph_name(session, *lab_g) : std::string()));
    }
    return k.hash();
}

}  // namespace

std::uint64_t thumb_key(const app::Session& session, const LabState& lab, std::uint64_t drawing, CellKey key) {
    if (!has_lab_state(lab)) return make_thumb_key(session, lab, drawing, key);
    // Kept for the drawing key (the font's revision, the master, the source), the parameters,
    // the Lab glyph and the glyph count they were made for.
    LabGenState::Memo& memo = lab_state(lab).memo;
    const LabGenState& st = lab_state(lab);
    const std::optional<std::size_t> lab_g = lab_glyph(session, lab);
    // One generation of keys is kept: a change in any of these values discards them all, and
    // returning to earlier settings computes them again. The memo pays off because update_previews
    // asks for the key of each cell whenever it runs.
    if (!memo.keys_params || memo.keys_drawing != drawing || memo.keys_lab != lab_g ||
        memo.keys_glyphs != session.doc().font.glyphs.size() || !same_params(*memo.keys_params, st.params)) {
        memo.thumb_keys.clear();
        memo.keys_params = st.params;
        memo.keys_drawing = drawing;
        memo.keys_lab = lab_g;
        memo.keys_glyphs = session.doc().font.glyphs.size();
    }
    if (const auto it = memo.thumb_keys.find(key); it != memo.thumb_keys.end()) return it->second;
    const std::uint64_t made = make_thumb_key(session, lab, drawing, key);
    memo.thumb_keys.emplace(key, made);
    return made;
}

// The job's `thumb` is the key at the time of the request. It travels with the result, and
// is_current compares it with the key of the moment to tell whether the result still applies. A
// style tile without a Lab glyph has no source and gives no job.
std::optional<Job> cell_params(const app::Session& session, const LabState& lab, CellKey key) {
    Job job;
    job.key = key;
    job.thumb = thumb_key(session, lab, drawing_key(session, lab), key);
    if (key.style) {
        const std::optional<std::size_t> lab_g = lab_glyph(session, lab);
        if (!lab_g) return std::nullopt;
        job.glyph = *lab_g;
        job.params = GenParams::for_glyph(style_params(lab_state(lab).params, static_cast<GenStyle>(key.value)),
                                          glyph_name(session, *lab_g));
    } else {
        job.glyph = key.value;
        job.params = GenParams::for_glyph(lab_state(lab).params, glyph_name(session, key.value));
    }
    return job;
}

// Missing and outdated results both count as not current. An outdated one stays in `thumbs` until
// a new one replaces it, so there is still something to show meanwhile.
bool is_current(const app::Session& session, const LabState& lab, std::uint64_t drawing, CellKey key) {
    const auto it = lab_state(lab).thumbs.find(key);
    return it != lab_state(lab).thumbs.end() && it->second.thumb == thumb_key(session, lab, drawing, key);
}

LabGenState::Source& source_entry(app::Session& session, LabState& lab, std::size_t g) {
    const std::uint64_t drawing = drawing_key(session, lab);
    auto& sources = lab_state(lab).sources;
    // A hit needs the same drawing key; after an edit, or a change of master or source, the
    // outline is built again.
    if (const auto it = sources.find(g); it != sources.end() && it->second.drawing == drawing) return it->second;
    geom::BezPath path;
    for (const model::Contour& c :
         core::source_contours(session.doc().font, g, session.doc().master_id, lab_state(lab).from_background))
        c.append_to(path);
    LabGenState::Source& entry = sources[g];
    // The whole entry is replaced, so what its last member held for the old path goes too.
    entry = LabGenState::Source{drawing, std::move(path), {}};
    return entry;
}

geom::BezPath source_path(app::Session& session, LabState& lab, std::size_t g) { return source_entry(session, lab, g).path; }

// Takes in finished results, works out what is missing and starts or replaces the computation. The
// return value is how long to wait before the next call, 60 ms while something runs, or nothing
// once all is current and no worker is left.
std::optional<std::chrono::milliseconds> update_previews(app::Session& session, LabState& lab) {
    using std::chrono::milliseconds;
    LabGenState& st = lab_state(lab);
    // Only Workers whose threads are through are destroyed here, so the join in their destructor
    // doesn't hold up the caller.
    std::erase_if(st.retired, [](const std::unique_ptr<Worker>& w) { return w->ended(); });

    ui::lab::ensure_lab_glyph(session, lab);
    std::vector<std::size_t> drawn = drawn_glyphs(session, lab);
    // Moves the Lab to the first drawn glyph when its own is missing or not drawn. In a font with
    // nothing drawn the choice is left alone.
    if (const auto g = lab_glyph(session, lab); !drawn.empty() && (!g || !std::ranges::binary_search(drawn, *g)))
        lab.glyph = session.doc().font.glyphs[drawn.front()].name;

    // Must be read before the drain. In the other order a worker could finish in between, and its
    // last results would be thrown away with it below.
    const bool finished = !st.worker || st.worker->finished();
    // Results of an outdated run are stored too; their key shows whether they can be used.
    if (st.worker)
        for (Result& r : st.worker->drain()) st.thumbs.insert_or_assign(r.key, std::move(r));

    const std::uint64_t drawing = drawing_key(session, lab);
    const std::optional<std::size_t> lab_g = lab_glyph(session, lab);
    std::vector<CellKey> keys;
    // The order is the priority, since the threads take jobs from the front: first the Lab glyph,
    // then its style tiles, then the remaining glyphs.
    if (lab_g) {
        keys.push_back(CellKey::glyph(*lab_g));
        for (GenStyle s : STYLE_ORDER) keys.push_back(CellKey::of_style(s));
    }
    for (std::size_t g : drawn)
        if (g != lab_g) keys.push_back(CellKey::glyph(g));
    std::vector<Job> jobs;
    bool drawn_missing = false;
    for (const CellKey& key : keys) {
        if (is_current(session, lab, drawing, key)) continue;
        if (std::optional<Job> job = cell_params(session, lab, key)) {
            // Style tiles don't count, so a waiting "apply to all" starts as soon as the glyphs it
            // will change are ready.
            if (!key.style && std::ranges::binary_search(drawn, key.value)) drawn_missing = true;
            jobs.push_back(std::move(*job));
        }
    }
    const std::uint64_t params = params_key(session, lab);
    const std::uint64_t run = run_key(session, lab);

    if (st.apply_pending) {
        // The request holds only for the font state and settings it was made with. If either
        // changed during the wait, it is dropped rather than applied with other values.
        if (*st.apply_pending == params) {
            if (!drawn_missing) {
                st.apply_pending.reset();
                apply_to_all(session, lab);
                // The edit has outdated the keys and jobs worked out above, so the function stops
                // here and the next call starts afresh.
                return milliseconds(60);
            }
        } else {
            st.apply_pending.reset();
        }
    }

    if (jobs.empty()) {
        st.pending_since.reset();
        if (finished) st.worker.reset();
        if (st.worker) return milliseconds(60);
        return std::nullopt;
    }
    // A worker still busy with the same run is left alone. A new one is needed when there is none,
    // when the run key changed, or when the last one is through and previews are still missing.
    const bool restart = !st.worker || st.worker->run_key() != run || finished;
    if (!restart) return milliseconds(60);
    // The old run is cancelled at once, before the delay below, so it stops spending time on
    // outdated jobs.
    if (st.worker) {
        st.worker->cancel();
        st.retired.push_back(std::move(st.worker));
    }
    const auto now = session.services.clock->now();
    // A changed run key restarts the wait, so dragging a control doesn't start a run per step:
    // with changes at 0 and 100 ms, the computation begins at 240 ms, not at 140.
    if (!st.pending_since || st.pending_run != run) {
        st.pending_run = run;
        st.pending_since = now;
    }
    const auto elapsed = std::chrono::duration_cast<milliseconds>(now - *st.pending_since);
    // Returns the rest of the delay, 40 ms after 100 have passed. A clock that was set back gives
    // a negative time, which counts as 0, so the wait stays within 140 ms.
    if (elapsed < milliseconds(140)) return milliseconds(140) - std::max(elapsed, milliseconds(0));
    st.pending_since.reset();
    // The threads read their own copy of the font, so the session's can be edited while they run.
    auto copy = std::make_shared<const model::Font>(session.doc().font);
    st.worker = std::make_unique<Worker>(std::move(jobs), std::move(copy), session.doc().master_id, st.from_background,
                                          run, tache::generative_workers(tache::available_parallelism()),
                                          [] { platform::wake(); });
    return milliseconds(60);
}

// ---- Applying ----

namespace {

std::string style_display(bool english, const GenParams& p) {
    return std::string(core::style_name(static_cast<std::uint8_t>(p.kind), english));
}

}  // namespace

// Uses the stored preview if it is current, so what gets applied is what was shown; otherwise it
// generates on the calling thread, which takes longer. False means that the glyph wasn't changed.
bool apply_glyph(app::Session& session, LabState& lab, std::size_t g) {
    model::Font& font = session.doc().font;
    const std::string master = session.doc().master_id;
    const CellKey key = CellKey::glyph(g);
    if (is_current(session, lab, drawing_key(session, lab), key)) {
        const Result& r = lab_state(lab).thumbs.at(key);
        return core::apply_result(font, g, master, r.source, r.contours);
    }
    return core::apply(font, g, master, lab_state(lab).params, lab_state(lab).from_background);
}

void apply_to_glyph(app::Session& session, LabState& lab, std::size_t g) {
    if (g >= session.doc().font.glyphs.size()) return;
    const bool english = session.english;
    // A copy, because the message is put together after the glyph has been edited.
    const std::string name = session.doc().font.glyphs[g].name;
    const std::string style = style_display(english, lab_state(lab).params);
    // The stored result is looked up before the edit: the edit itself makes it stale.
    session.run_font_command([&](app::FontEdit& edit) -> std::expected<std::string, std::string> {
        edit.whole();
        // A failure is returned as an error with its own message, so the command can tell it from
        // an edit that was made.
        if (!apply_glyph(session, lab, g))
            return std::unexpected(
                fmt::format("{} : {}", name,
                            lang::tr(english, "rien à restyler dans ce master", "nothing to restyle in this master")));
        return fmt::format(
            "{} : {} {}", name, style,
            lang::tr(english, "appliqué, l'original est en arrière-plan", "applied, the original is in the background"));
    });
}

void apply_to_all(app::Session& session, LabState& lab) {
    // The settings and the list of drawn glyphs are copied before the edit begins, so changes made
    // along the way don't affect which glyphs are visited or how.
    const GenParams params = lab_state(lab).params;
    const bool from_background = lab_state(lab).from_background;
    const std::vector<std::size_t> drawn = drawn_glyphs(session, lab);
    const std::string current = session.doc().master_id;
    std::vector<std::string> others;
    if (lab_state(lab).all_masters)
        for (const model::Master& m : session.doc().font.masters)
            if (m.id != current) others.push_back(m.id);
    const bool english = session.english;
    const std::string style = style_display(english, params);
    std::size_t n = 0;
    std::size_t m = 0;
    const bool changed = session.run_font_command([&](app::FontEdit& edit) -> std::expected<std::string, std::string> {
        model::Font& font = edit.whole();
        for (std::size_t g : drawn)
            if (apply_glyph(session, lab, g)) ++n;
        // Previews exist for the current master only, so the others are generated here, for all
        // glyphs of the font. `m` counts drawings rather than glyphs: 26 glyphs restyled in two
        // other masters give 52.
        for (const std::string& id : others)
            for (std::size_t g = 0; g < font.glyphs.size(); ++g)
                if (core::apply(font, g, id, params, from_background)) ++m;
        // The message is left empty because the status line is composed below from both counts.
        return std::string();
    });
    (void)changed;
    std::string text = fmt::format("{} {} {}", n, lang::tr(english, "glyphe(s) en", "glyph(s) in"), style);
    if (!others.empty())
        text += fmt::format(" · {} {} {}\u00a0{}", m, lang::tr(english, "dessin(s) dans", "drawing(s) in"), others.size(),
                            others.size() == 1 ? lang::tr(english, "autre master", "other master")
                                               : lang::tr(english, "autres masters", "other masters"));
    session.status = text;
}

// Also true during the delay before a run starts, when no worker exists yet.
bool computing(const LabState& lab) { return lab_state(lab).worker || lab_state(lab).pending_since; }

void request_apply_to_all(app::Session& session, LabState& lab) {
    if (!computing(lab)) {
        apply_to_all(session, lab);
        return;
    }
    // Stores the key instead of a plain flag, which lets update_previews see whether the request
    // still matches the settings.
    lab_state(lab).apply_pending = params_key(session, lab);
    session.status = std::string(
        lang::tr(session.english, "Application dès que le calcul est fini", "Applying as soon as the computation ends"));
}

void cancel_apply(LabState& lab) { lab_state(lab).apply_pending.reset(); }

// Keeps the last four digits of the time in nanoseconds, so the seed lies between 0 and 9999: 1 s
// and 234,567 ns give 4567. A clock set before the epoch gives 1.
std::uint64_t shuffle_seed(std::chrono::system_clock::time_point now) {
    const auto since = now.time_since_epoch();
    if (since.count() < 0) return 1;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
    const std::uint64_t total = static_cast<std::uint64_t>(seconds.count()) * 1'000'000'000ULL +
                                static_cast<std::uint64_t>(nanos.count());
    return total % 10'000;
}

// ---- Presets and numbers ----

std::span<const InflatePreset> inflate_presets() {
    using M = core::InflateModel;
    // Sets all twelve values of the model; the four without an argument are 0, so choosing a
    // preset also clears what the user had set for them.
    auto model = [](double amount, double tip, double lip, double pressure, double tension, double flare,
                    double elasticity, double softness) {
        M m;
        m.amount = amount;
        m.tip = tip;
        m.lip = lip;
        m.fusion = 0;
        m.pressure = pressure;
        m.tension = tension;
        m.flare = flare;
        m.elasticity = elasticity;
        m.softness = softness;
        m.round_ends = 0;
        m.entry = 0;
        m.calm = 0;
        return m;
    };
    // Static, so the span returned stays valid for the rest of the program.
    static const InflatePreset presets[] = {
        {"Net", "Net", "Clean", model(34, 3, 7, 0.6, 5, 5, 0, 0)},
        {"InkTrap", "Ink trap", "Ink trap", model(34, 0, 16, 0.6, 0, 0, 0, 0)},
        {"Bubble", "Bulle", "Bubble", model(46, 0, 6, 1.0, 16, 14, 0, 0)},
        {"Flop", "Flop", "Flop", model(62, 0, 7, 1.4, 26, 20, 0, 0)},
        {"Rubber", "Caoutchouc", "Rubber", model(42, 1, 7, 1.0, 14, 14, 0.9, 18)},
        {"RubberFlop", "Caoutchouc flop", "Rubber flop", model(50, 1, 8, 1.2, 20, 18, 1.2, 26)},
    };
    return presets;
}

std::optional<double> parse_number(std::string_view word) {
    std::string lower;
    // Lowers ASCII letters by hand, independent of the locale, so "INF" and "NaN" are recognised
    // and 1E3 reads like 1e3.
    for (char c : word) lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    std::string_view w = lower;
    const bool negative = !w.empty() && w.front() == '-';
    std::string_view body = (!w.empty() && (w.front() == '-' || w.front() == '+')) ? w.substr(1) : w;
    if (body == "inf" || body == "infinity")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (body == "nan") return std::numeric_limits<double>::quiet_NaN();
    // Refuses an empty word and a lone sign. It also guarantees that w.front() below has a
    // character to read.
    if (body.empty()) return std::nullopt;
    double v = 0.0;
    // from_chars accepts a leading minus but not a plus, so only the plus is skipped.
    const char* first = w.data() + (w.front() == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(first, w.data() + w.size(), v, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) return negative ? -std::numeric_limits<double>::infinity()
                                                              : std::numeric_limits<double>::infinity();
    // The whole word must be consumed: "12px" and "0x10" are refused rather than read as 12 and 0.
    if (ec != std::errc() || end != w.data() + w.size()) return std::nullopt;
    return v;
}

}  // namespace quillery::ui::generative

namespace quillery::ui::lab {

namespace gen = quillery::ui::generative;
namespace core = quillery::generative;

namespace {

// Folds ASCII letters only, which is enough for the style and preset identifiers it is used on.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A value for a field with the range [lo, hi]: "nan" keeps the field, infinities saturate,
// anything unreadable or absent is 0.
void set_field(double& field, const std::vector<std::string>& words, std::size_t at, core::Range range) {
    const std::optional<double> v = at < words.size() ? gen::parse_number(words[at]) : std::nullopt;
    if (!v) {
        field = 0.0;
        return;
    }
    if (std::isnan(*v)) return;
    if (std::isinf(*v)) {
        field = *v > 0 ? range.hi : range.lo;
        return;
    }
    // A finite number is stored as given, even outside the range: 500 in a field with [0, 120]
    // stays 500. The range matters for infinities alone.
    field = *v;
}

// An unsigned 64-bit decimal integer, an optional leading "+", digits only, no overflow.
std::optional<std::uint64_t> parse_seed(std::string_view w) {
    if (!w.empty() && w.front() == '+') w.remove_prefix(1);
    // Checked ahead of from_chars so that a second sign or any other character is refused, as in
    // "++4" or "-1".
    if (w.empty() || !std::ranges::all_of(w, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    if (ec != std::errc() || end != w.data() + w.size()) return std::nullopt;
    return v;
}

// Gives the value an infinity turns into: "gen inflate set amount inf" sets 120. An unknown key
// would get the last range, but run_gen has already dropped it because model_field returned null.
core::Range model_range(std::string_view key) {
    if (key == "amount") return {0, 120};
    if (key == "tip") return {0, 20};
    if (key == "lip" || key == "flare") return {0, 30};
    if (key == "fusion") return {0, 60};
    if (key == "pressure") return {0, 2};
    if (key == "tension" || key == "softness") return {0, 40};
    if (key == "elasticity") return {0, 1.5};
    if (key == "entry") return {0, 1.2};
    return {0, 1};  // round_ends, calm
}

// Points into the caller's model, so a write through it changes the live parameters. Null for an
// unknown key.
double* model_field(core::InflateModel& m, std::string_view key) {
    if (key == "amount") return &m.amount;
    if (key == "tip") return &m.tip;
    if (key == "lip") return &m.lip;
    if (key == "fusion") return &m.fusion;
    if (key == "pressure") return &m.pressure;
    if (key == "tension") return &m.tension;
    if (key == "flare") return &m.flare;
    if (key == "elasticity") return &m.elasticity;
    if (key == "softness") return &m.softness;
    if (key == "round_ends") return &m.round_ends;
    if (key == "entry") return &m.entry;
    if (key == "calm") return &m.calm;
    return nullptr;
}

// Unknown or incomplete commands are ignored without a message. Values sit at position 3 for "gen
// set spacing 40" and at position 4 for "gen inflate set amount 34".
void run_gen(app::Session& session, LabState& lab, const std::vector<std::string>& words) {
    // words[0] is "gen".
    if (words.size() < 2) return;
    // A reference into the Lab's state: what is written here changes the parameter keys, and the
    // next update_previews sees the previews as stale.
    gen::GenParams& p = gen::lab_state(lab).params;
    const std::string& sub = words[1];
    if (sub == "set") {
        if (words.size() < 3) return;
        const std::string& name = words[2];
        if (name == "spacing") set_field(p.spacing, words, 3, core::spacing_range(p.kind));
        else if (name == "thickness") set_field(p.thickness, words, 3, core::thickness_range());
        else if (name == "angle") set_field(p.angle, words, 3, core::angle_range());
        else if (name == "amount") set_field(p.amount, words, 3, core::amount_range(p.kind));
    } else if (sub == "seed") {
        // A missing, malformed or overflowing number gives 7, the default seed in GenBarInput as
        // well.
        p.seed = (words.size() > 2 ? parse_seed(words[2]) : std::nullopt).value_or(7);
    } else if (sub == "model") {
        if (words.size() < 3) return;
        for (gen::GenStyle s : gen::STYLE_ORDER) {
            if (!equals_ignoring_case(gen::style_identifier(s), words[2])) continue;
            // Saved first, because `p` is the live state and the next line overwrites it. Unlike
            // style_params, this keeps the seed only and resets the variation.
            const std::uint64_t seed = p.seed;
            p = gen::GenParams::defaults(s);
            p.seed = seed;
            return;
        }
    } else if (sub == "apply") {
        if (const auto g = ensure_lab_glyph(session, lab)) gen::apply_to_glyph(session, lab, *g);
    } else if (sub == "apply-all") {
        // Applies at once without waiting for the previews, unlike request_apply_to_all; the
        // missing ones are generated during the edit.
        gen::apply_to_all(session, lab);
    } else if (sub == "inflate") {
        if (words.size() < 4) return;
        if (words[2] == "set") {
            if (double* field = model_field(p.model, words[3])) set_field(*field, words, 4, model_range(words[3]));
        } else if (words[2] == "preset") {
            // Replaces the whole model but leaves the style and the seed alone, so under a style
            // other than Inflate the previews don't change.
            for (const gen::InflatePreset& preset : gen::inflate_presets())
                if (equals_ignoring_case(preset.id, words[3])) p.model = preset.model;
        }
    }
}

}  // namespace

void run_gen_command(app::Session& session, LabState& lab, const std::vector<std::string>& words) {
    if (words.empty()) return;
    // Runs before the word is examined, so a Lab glyph is looked for even if the command turns out
    // not to be "gen".
    ensure_lab_glyph(session, lab);
    if (words[0] == "gen") {
        run_gen(session, lab, words);
    }
}

}  // namespace quillery::ui::lab
