// The font-info window's work that needs no window: vertical metrics for the whole family,
// the kerning panels' background computations and their Apply, the editing gestures' undo
// steps, and the scenario lines that drive them.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "app/app/app.h"
#include "app/lang/lang.h"
#include "core/edit/edit.h"
#include "core/kern/kern.h"
#include "core/ufo/ufo.h"
#include "core/vmetrics/vmetrics.h"

namespace quillery::app {

using ui::info::InfoTask;
using ui::info::KernPanelMode;
using ui::info::KernProposal;
using ui::info::KernResult;
using ui::info::KernStamp;
using ui::info::VmetricsCache;

namespace {

constexpr std::string_view stale_en = "the font changed since the computation: run it again";
constexpr std::string_view stale_fr = "la fonte a changé depuis le calcul : relancez-le";

void print_err(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); }

std::optional<double> decimal_word(std::string_view word) {
    if (word.starts_with('+')) word.remove_prefix(1);
    if (word.empty()) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

bool differs(const model::Master& m, double a, double d, double g) {
    return m.ascender != a || m.descender != d || m.line_gap != g;
}

void write_values(model::Font& font, double a, double d, double g) {
    for (auto& m : font.masters) {
        m.ascender = a;
        m.descender = d;
        m.line_gap = g;
    }
}

}  // namespace

ui::info::KernStamp App::kern_stamp() const { return KernStamp{active_id, doc().master_id, revision}; }

bool App::kern_stamp_current(const KernStamp& stamp) const {
    return stamp.document == active_id && stamp.master == doc().master_id && stamp.revision == revision;
}

std::size_t App::set_line_values(double ascender, double descender, double line_gap) {
    return set_family_vertical_metrics(ascender, descender, line_gap);
}

std::size_t App::set_family_vertical_metrics(double ascender, double descender, double line_gap) {
    // A value that is not finite would be written into every master and the project could
    // not be read again.
    if (!std::isfinite(ascender) || !std::isfinite(descender) || !std::isfinite(line_gap)) {
        status = lang::tr("Les métriques verticales doivent être des nombres finis\u00a0: rien n’a changé.",
                          "The vertical metrics must be finite numbers: nothing changed.");
        return 0;
    }
    std::size_t changed = 0;
    const std::string family = doc().font.info.family;
    const std::size_t active = active_index();
    for (std::size_t i = 0; i < documents.size(); ++i) {
        if (i == active) continue;
        Document& other = documents[i];
        if (other.font.info.family != family) continue;
        if (!std::ranges::any_of(other.font.masters, [&](const model::Master& m) { return differs(m, ascender, descender, line_gap); }))
            continue;
        other.undo.push_back(UndoEntry{FontSnapshot{std::make_unique<model::Font>(other.font)},
                                       lang::tr("Métriques verticales", "Vertical metrics"), services.clock->now()});
        if (other.undo.size() > undo_limit) other.undo.erase(other.undo.begin());
        other.redo.clear();
        write_values(other.font, ascender, descender, line_gap);
        other.modified = true;
        ++changed;
    }
    if (std::ranges::any_of(doc().font.masters, [&](const model::Master& m) { return differs(m, ascender, descender, line_gap); })) {
        checkpoint();
        write_values(doc().font, ascender, descender, line_gap);
        touch();
        ++changed;
    } else if (changed > 0) {
        // Another document changed: the family's report must be measured again.
        ++revision;
    }
    return changed;
}

vmetrics::Report App::measure_vertical_metrics() {
    const double target = info.target_line_height > 0 ? info.target_line_height : 1.25;
    if (info.vmetrics_cache && info.vmetrics_cache->revision == revision && info.vmetrics_cache->documents == documents.size() &&
        info.vmetrics_cache->target == target)
        return info.vmetrics_cache->report;
    std::vector<const model::Font*> others;
    const std::size_t active = active_index();
    for (std::size_t i = 0; i < documents.size(); ++i)
        if (i != active && documents[i].font.info.family == doc().font.info.family) others.push_back(&documents[i].font);
    info.vmetrics_cache = VmetricsCache{vmetrics::measure_family(doc().font, others, target), revision, documents.size(), target};
    return info.vmetrics_cache->report;
}

void App::cancel_info_task() {
    if (info.info_task) info.info_task->tache.cancel();
    info.info_task.reset();
}

void App::kern_panel_step() {
    if (info.kern_panel_mode == KernPanelMode::None) return;
    const KernPanelMode mode = info.kern_panel_mode;
    bool start = info.kern_panel_restart;
    if (!start && mode == KernPanelMode::Compression && !info.info_task && !info.kern_plan) start = true;
    if (start) {
        cancel_info_task();
        auto copy = std::make_shared<model::Font>(doc().font);
        const std::string master = doc().master_id;
        tache::Tache<KernResult>::Job job;
        std::string label;
        if (mode == KernPanelMode::Groups) {
            const double similarity = info.kern_similarity;
            label = lang::tr("Proposition des groupes", "Proposing groups");
            job = [copy, master, similarity](progress::Progress& progress) -> std::expected<KernResult, std::string> {
                KernResult out;
                out.proposals = kern::propose_groups_p(*copy, master, similarity, progress);
                if (progress.cancelled()) return std::unexpected(std::string("annulé"));
                return out;
            };
        } else {
            const double tolerance = info.kern_tolerance;
            label = lang::tr("Plan de compression", "Compression plan");
            job = [copy, master, tolerance](progress::Progress&) -> std::expected<KernResult, std::string> {
                KernResult out;
                out.plan = kern::plan_compress(*copy, master, tolerance);
                return out;
            };
        }
        info.info_task = InfoTask{mode, tache::Tache<KernResult>::spawn(std::move(label), revision, active_id, std::move(job)),
                             kern_stamp()};
        info.kern_panel_restart = false;
    }
    if (!info.info_task || info.info_task->kind != mode) return;
    auto poll = info.info_task->tache.poll();
    if (poll.state == tache::TacheState::Pending) return;
    const KernStamp stamp = info.info_task->stamp;
    info.info_task.reset();
    if (poll.state == tache::TacheState::Done) {
        if (mode == KernPanelMode::Groups) {
            info.kern_proposals.clear();
            for (auto& g : poll.value->proposals) info.kern_proposals.push_back(KernProposal{std::move(g), true});
            info.kern_proposals_stamp = stamp;
        } else {
            info.kern_plan = std::move(poll.value->plan);
            info.kern_plan_stamp = stamp;
        }
    } else if (mode == KernPanelMode::Compression && !info.kern_plan) {
        info.kern_panel_mode = KernPanelMode::None;
    }
}

bool App::apply_kern_proposals() {
    if (!kern_stamp_current(info.kern_proposals_stamp)) {
        status = std::string(lang::tr(stale_fr, stale_en));
        return false;
    }
    std::vector<kern::ProposedGroup> ticked;
    for (const auto& p : info.kern_proposals)
        if (p.ticked) ticked.push_back(p.group);
    if (ticked.empty()) return false;
    auto before = std::make_unique<model::Font>(doc().font);
    const std::size_t placed = kern::apply_groups(doc().font, ticked);
    if (placed > 0) {
        push_undo(lang::tr("Groupes de crénage", "Kerning groups"), FontSnapshot{std::move(before)});
        touch();
    }
    info.kern_panel_restart = true;
    status = ui::info::proposal_status(ticked.size(), placed);
    return true;
}

bool App::apply_kern_plan() {
    if (!info.kern_plan) return false;
    if (!kern_stamp_current(info.kern_plan_stamp)) {
        status = std::string(lang::tr(stale_fr, stale_en));
        return false;
    }
    auto before = std::make_unique<model::Font>(doc().font);
    const kern::CompressReport report = kern::apply_compress(doc().font, doc().master_id, *info.kern_plan);
    const model::Master* now = doc().font.master(doc().master_id);
    const model::Master* was = before->master(doc().master_id);
    if (now && was && now->kerning != was->kerning) {
        push_undo(lang::tr("Compression du crénage", "Kerning compression"), FontSnapshot{std::move(before)});
        touch();
    }
    info.kern_panel_restart = true;
    status = ui::info::plan_status(report);
    return true;
}

void App::clean_up_kerning() {
    auto before = std::make_unique<model::Font>(doc().font);
    const auto counts = edit::cleanup_kerning(doc().font, doc().master_id, info.kern_clean_threshold);
    if (counts.zero + counts.missing + counts.redundant + counts.below_threshold > 0) {
        push_undo(step_label(), FontSnapshot{std::move(before)});
        touch();
    }
    status = ui::info::cleanup_status(counts);
}

void App::one_instance_per_master() {
    auto before = std::make_unique<model::Font>(doc().font);
    if (ui::info::instance_per_master(doc().font) == 0) return;
    push_undo(step_label(), FontSnapshot{std::move(before)});
    touch();
}

bool App::import_ufo_master(const std::string& folder) {
    auto before = std::make_unique<model::Font>(doc().font);
    auto added = ufo::add_ufo_master(doc().font, folder);
    if (!added) {
        doc().font = std::move(*before);
        doc().font.reindex();
        report_error(added.error());
        return false;
    }
    push_undo(step_label(), FontSnapshot{std::move(before)});
    doc().master_id = *added;
    touch();
    return true;
}

void App::info_checkpoint(std::uint64_t field, bool changed) {
    if (!changed || field == 0 || undo_field == field) return;
    std::string label = step_label();
    if (const std::size_t n = targets().size(); n > 1)
        label = fmt::format("{} · {}\u00a0{}", label, n, lang::tr("glyphes", "glyphs"));
    hold_field_step(UndoEntry{FontSnapshot{std::make_unique<model::Font>(doc().font)}, std::move(label), services.clock->now()});
    undo_field = field;
}

void App::kerning_command(const std::vector<std::string>& words) {
    const std::string sub = words.size() > 1 ? words[1] : std::string();
    if (sub != "groups" && sub != "compress") {
        print_err("kerning groups|compress [seuil] [apply]\n");
        return;
    }
    const bool apply = std::ranges::find(words, std::string("apply")) != words.end();
    const std::optional<double> threshold = words.size() > 2 ? decimal_word(words[2]) : std::nullopt;
    if (sub == "groups" && !apply) {
        info.show_info = true;
        info.info_tab = ui::info::InfoTab::Kerning;
        info.kern_panel_mode = KernPanelMode::Groups;
        info.kern_panel_restart = true;
        if (threshold && !std::isnan(*threshold)) info.kern_similarity = std::clamp(*threshold, 0.0, 1.0);
        return;
    }
    if (sub == "compress" && !apply) {
        info.show_info = true;
        info.info_tab = ui::info::InfoTab::Kerning;
        info.kern_panel_mode = KernPanelMode::Compression;
        info.kern_panel_restart = true;
        if (threshold && !std::isnan(*threshold)) info.kern_tolerance = std::max(0.0, *threshold);
        return;
    }
    if (sub == "groups") {
        progress::Progress progress;
        const auto proposals = kern::propose_groups_p(doc().font, doc().master_id, threshold.value_or(0.1), progress);
        auto before = std::make_unique<model::Font>(doc().font);
        const std::size_t placed = kern::apply_groups(doc().font, proposals);
        if (placed > 0) {
            push_undo(lang::tr("Groupes de crénage", "Kerning groups"), FontSnapshot{std::move(before)});
            touch();
        }
        std::string out = fmt::format("kerning groups : {} groupe(s), {} glyphe(s) rangé(s)\n", proposals.size(), placed);
        for (const auto& p : proposals) {
            std::string names;
            for (const auto& n : p.added) names += (names.empty() ? "" : " ") + n;
            out += fmt::format("  {} : {}\n", p.name, names);
        }
        print_err(out);
        return;
    }
    auto before = std::make_unique<model::Font>(doc().font);
    const auto r = kern::compress_kerning(doc().font, doc().master_id, threshold.value_or(5));
    const model::Master* now = doc().font.master(doc().master_id);
    const model::Master* was = before->master(doc().master_id);
    if (now && was && now->kerning != was->kerning) {
        push_undo(lang::tr("Compression du crénage", "Kerning compression"), FontSnapshot{std::move(before)});
        touch();
    }
    print_err(fmt::format("kerning compress : {} paire(s) → {} paire(s) de groupes + {} exception(s), {} retirée(s), {} après\n",
                          r.before, r.classes, r.exceptions, r.removed, r.after));
}

void App::vmetrics_command(const std::vector<std::string>& words) {
    const std::string sub = words.size() > 1 ? words[1] : std::string();
    if (sub == "info") {
        info.show_info = true;
        info.info_tab = ui::info::InfoTab::MastersAndAxes;
    } else if (sub == "apply") {
        if (words.size() > 2)
            if (auto v = decimal_word(words[2])) info.target_line_height = *v;
        const auto report = measure_vertical_metrics();
        const std::size_t n =
            set_line_values(report.recommended.ascender, report.recommended.descender, report.recommended.line_gap);
        print_err(fmt::format("vmetrics : appliqué à {} fonte(s)\n", n));
    }
    // "window" opens the export window, which has no vertical-metrics summary yet.
    print_err("vmetrics :\n" + vmetrics::describe(measure_vertical_metrics()));
}

}  // namespace quillery::app
