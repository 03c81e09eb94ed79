// What the font-info window's state does without drawing: the changes the window asks for,
// written into the font; the kerning panels' background task; the family's vertical metrics.
#include <memory>

#include "app/lang/lang.h"
#include "app/ui/info/info.h"
#include "core/features/features.h"

namespace quillery::ui::info {

namespace {

// Merges the handlers given to it into one overload set, from which std::visit picks by the type
// of the change. A change type that no handler accepts does not compile, so a new one needs its
// handler in `apply`.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

// All three numbers pass through `clamp_version`, the two not being edited with their present
// values. Editing one can therefore also bring another stored value into range.
void set_version(model::Info& now, const SetVersion& c) {
    now.version_major = clamp_version(VersionField::Major, c.field == VersionField::Major ? c.value : now.version_major);
    now.version_minor = clamp_version(VersionField::Minor, c.field == VersionField::Minor ? c.value : now.version_minor);
    now.upm = clamp_version(VersionField::Upm, c.field == VersionField::Upm ? c.value : now.upm);
}

void edit_axis(bool english, model::Font& font, State& state, const EditAxis& c) {
    auto problem = apply_axis_edit(english, font, c.index, c.axis);
    // An edit without typed text stops here and leaves a tag error on display as it was. With
    // typed text, a refusal keeps that text and its axis index beside the message, and success
    // clears both.
    if (!c.typed_tag) return;
    if (problem) {
        state.axis_tag_edit = std::make_pair(c.index, *c.typed_tag);
        state.axis_tag_error = *problem;
    } else {
        state.axis_tag_edit.reset();
        state.axis_tag_error.clear();
    }
}

std::optional<std::string> add_master(bool english, model::Font& font, std::string& current_master) {
    const std::string source = current_master;
    const model::Master* src = font.master(source);
    // The name is copied before the new master is added, because adding to the font's masters may
    // move them and leave `src` dangling. The id is copied above for a like reason:
    // `current_master` is overwritten with the new one.
    const std::string source_name = src ? src->name : std::string();
    current_master = font.add_master("Bold", source);
    return new_master_status(english, font, source_name);
}

}  // namespace

// Carries out one change and returns a status text for AddMaster alone; the other changes give
// nullopt. Indices in a change are used directly, so they must still fit the font when it is
// applied. Where a change holds a `field`, it is a pointer to member, which lets one change type
// serve several fields.
std::optional<std::string> apply(bool english, model::Font& font, std::string& current_master, State& state,
                                 const Change& change) {
    std::optional<std::string> status;
    std::visit(
        Overloaded{
            [&](const SetInfoText& c) { font.info.*c.field = c.text; },
            [&](const SetVersion& c) { set_version(font.info, c); },
            [&](const EditAxis& c) { edit_axis(english, font, state, c); },
            [&](const SetAxisMapping& c) { font.axes[c.index].map = c.map; },
            [&](const DeleteAxis& c) {
                delete_axis(font, c.index);
                // The pending tag edit is held by axis index, and a deletion shifts the indices
                // after it: an error on axis 2 would belong to axis 1 once axis 0 is gone. It is
                // dropped instead.
                state.axis_tag_edit.reset();
                state.axis_tag_error.clear();
            },
            [&](const AddKnownAxis& c) { add_known_axis(font, c.axis); },
            [&](const SetMasterName& c) { font.masters[c.index].name = c.name; },
            [&](const SetMasterPosition& c) { font.masters[c.index].location[c.tag] = c.value; },
            [&](const SetMasterMetric& c) { font.masters[c.index].*c.field = c.value; },
            [&](const DeleteMaster& c) { delete_master(font, c.id, current_master); },
            [&](const AddMaster&) { status = add_master(english, font, current_master); },
            [&](const SetInstanceName& c) { font.instances[c.index].name = c.name; },
            [&](const SetInstancePosition& c) { font.instances[c.index].location[c.tag] = c.value; },
            [&](const DeleteInstance& c) { font.instances.erase(font.instances.begin() + static_cast<std::ptrdiff_t>(c.index)); },
            [&](const AddInstance&) { add_instance(font); },
            [&](const SetAutoFeatures& c) {
                font.auto_features = c.on;
                // Regeneration comes after the assignment so that it works from the new setting.
                features::regenerate(font);
            },
            [&](const SetFeatureCode& c) {
                font.features = c.code;
                features::regenerate(font);
                // The last build came from the code just replaced, so its result no longer
                // applies.
                state.last_build.reset();
            },
            [&](const AppendSnippet& c) { append_snippet(font.features, c.tag); },
            [&](const SetKern& c) { font.set_kern(current_master, c.first, c.second, c.value); },
        },
        change);
    return status;
}

// Cancelling before the reset tells the job to stop while there is still a handle to it. Without a
// task this does nothing.
void cancel_task(State& state) {
    if (state.info_task) state.info_task->tache.cancel();
    state.info_task.reset();
}

namespace {

// Builds the work for one panel mode and writes its label into `label`. The job holds its own copy
// of the font, and the similarity or tolerance is read now, so later edits do not reach a job
// already running.
tache::Tache<KernResult>::Job kern_job(bool english, const State& state, KernPanelMode mode, const model::Font& font,
                                       const std::string& master, std::string& label) {
    auto copy = std::make_shared<model::Font>(font);
    if (mode == KernPanelMode::Groups) {
        const double similarity = state.kern_similarity;
        label = lang::tr(english, "Proposition des groupes", "Proposing groups");
        return [copy, master, similarity](progress::Progress& progress) -> std::expected<KernResult, std::string> {
            KernResult out;
            out.proposals = kern::propose_groups_p(*copy, master, similarity, progress);
            // The list may be incomplete after a cancellation, so it is given up rather than
            // returned as a result.
            if (progress.cancelled()) return std::unexpected(std::string("annulé"));
            return out;
        };
    }
    const double tolerance = state.kern_tolerance;
    label = lang::tr(english, "Plan de compression", "Compression plan");
    return [copy, master, tolerance](progress::Progress&) -> std::expected<KernResult, std::string> {
        KernResult out;
        out.plan = kern::plan_compress(*copy, master, tolerance);
        return out;
    };
}

}  // namespace

// Advances the kerning panel without waiting: each call starts a task if one is due, then polls it
// once and returns while it is pending. `now` describes the font handed in and is stored with the
// task.
void kern_panel_step(bool english, State& state, const model::Font& font, const KernStamp& now) {
    if (state.kern_panel_mode == KernPanelMode::None) return;
    const KernPanelMode mode = state.kern_panel_mode;
    bool start = state.kern_panel_restart;
    // Compression starts by itself when it has neither a plan nor a task; Groups waits for the
    // restart flag.
    if (!start && mode == KernPanelMode::Compression && !state.info_task && !state.kern_plan) start = true;
    if (start) {
        cancel_task(state);
        std::string label;
        // `kern_job` has to run first, since it fills the label that the next statement moves
        // away.
        auto job = kern_job(english, state, mode, font, now.master, label);
        state.info_task = InfoTask{mode, tache::Tache<KernResult>::spawn(english, std::move(label), now.revision, now.document, std::move(job)),
                                   now};
        // Left set, the flag would cancel and restart the task at every call.
        state.kern_panel_restart = false;
    }
    if (!state.info_task || state.info_task->kind != mode) return;
    auto poll = state.info_task->tache.poll();
    if (poll.state == tache::TacheState::Pending) return;
    // The stamp lives inside the task, so it is copied before the reset destroys it. It records
    // the state the result was computed from, which may differ from `now`.
    const KernStamp stamp = state.info_task->stamp;
    state.info_task.reset();
    if (poll.state == tache::TacheState::Done) {
        if (mode == KernPanelMode::Groups) {
            state.kern_proposals.clear();
            for (auto& g : poll.value->proposals) state.kern_proposals.push_back(KernProposal{std::move(g), true});
            state.kern_proposals_stamp = stamp;
        } else {
            state.kern_plan = std::move(poll.value->plan);
            state.kern_plan_stamp = stamp;
        }
    } else if (mode == KernPanelMode::Compression && !state.kern_plan) {
        // With no plan and no task left, the next call would start the same failing job again, and
        // so on without end. Leaving the mode breaks that loop. An earlier plan, or earlier group
        // proposals, stay in place after a failure.
        state.kern_panel_mode = KernPanelMode::None;
    }
}

vmetrics::Report measure_vertical_metrics(State& state, const model::Font& font,
                                          const std::vector<const model::Font*>& family, std::uint64_t revision,
                                          std::size_t documents) {
    // Zero, a negative number or NaN falls back to 1.25. The substituted value is also the cache
    // key, so NaN, which equals nothing, cannot cause a new measurement at every call.
    const double target = state.target_line_height > 0 ? state.target_line_height : 1.25;
    const auto& cache = state.vmetrics_cache;
    // The report is reused while revision, document count and target all match. The fonts
    // themselves are not compared, so the caller must change the revision or the count when their
    // metrics change.
    if (cache && cache->revision == revision && cache->documents == documents && cache->target == target) return cache->report;
    state.vmetrics_cache = VmetricsCache{vmetrics::measure_family(font, family, target), revision, documents, target};
    return state.vmetrics_cache->report;
}

}  // namespace quillery::ui::info
