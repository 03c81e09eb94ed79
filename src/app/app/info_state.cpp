// The font-info window's work on the application: vertical metrics for the whole family,
// the kerning panels' background computations and their Apply, the editing gestures' undo
// steps, and the scenario lines that drive them.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <cstdio>

#include <fmt/format.h>

#include "app/app/app.h"
#include "app/app/info.h"
#include "app/lang/lang.h"
#include "core/edit/edit.h"
#include "core/kern/kern.h"
#include "core/ufo/ufo.h"
#include "core/vmetrics/vmetrics.h"

namespace quillery::app {

using ui::info::KernPanelMode;
using ui::info::KernStamp;

namespace {

// Edits to the active document share one pattern: copy the font, change it in place, and push the
// copy as an undo step only when something really changed. Vertical metrics also reach the other
// open documents of the family, whose undo stacks are written directly. Kerning results from the
// panels are tied to a stamp of document, master and revision, and are refused once any of the
// three has moved on. The scenario commands either set up the window's panel or do the work at
// once and report on stderr.
constexpr std::string_view stale_en = "the font changed since the computation: run it again";
constexpr std::string_view stale_fr = "la fonte a changé depuis le calcul : relancez-le";

void print_err(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); }

// The whole word must be a number: "12.5" gives 12.5, while "12px" and "apply" give nothing. One
// leading plus is removed first because from_chars does not accept it. from_chars does read "inf"
// and "nan", so a returned value is not necessarily finite.
std::optional<double> decimal_word(std::string_view word) {
    if (word.starts_with('+')) word.remove_prefix(1);
    if (word.empty()) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

// The comparison is exact, with no tolerance. A NaN would differ from everything, even from itself
// once written.
bool differs(const model::Master& m, double a, double d, double g) {
    return m.ascender != a || m.descender != d || m.line_gap != g;
}

// Every master gets the same three values, so any differences between masters are lost. Callers
// take their undo copy first.
void write_values(model::Font& font, double a, double d, double g) {
    for (auto& m : font.masters) {
        m.ascender = a;
        m.descender = d;
        m.line_gap = g;
    }
}

// The revision belongs to the application, not to one document, so a metrics change written only
// to another document also makes earlier stamps stale.
ui::info::KernStamp kern_stamp(const App& app) { return KernStamp{app.active_id, app.doc().master_id, app.revision}; }

bool kern_stamp_current(const App& app, const KernStamp& stamp) {
    return stamp.document == app.active_id && stamp.master == app.doc().master_id && stamp.revision == app.revision;
}

// The other open fonts of the active font's family.
std::vector<const model::Font*> family_fonts(const App& app) {
    // The pointers lead into app.documents and the list is built afresh for each call; do not keep
    // it across an opening or closing of documents. Family names must match exactly, and two empty
    // names match as well.
    std::vector<const model::Font*> others;
    const std::size_t active = app.active_index();
    for (std::size_t i = 0; i < app.documents.size(); ++i)
        if (i != active && app.documents[i].font.info.family == app.doc().font.info.family)
            others.push_back(&app.documents[i].font);
    return others;
}

}  // namespace

// Returns the number of documents changed, as the function it forwards to does.
std::size_t set_line_values(App& app, double ascender, double descender, double line_gap) {
    return set_family_vertical_metrics(app, ascender, descender, line_gap);
}

// Returns how many documents changed, the active one included. With three fonts in the family and
// one already at these values in every master, two are written and the result is 2. Each document
// gets its own undo step, so undoing in one leaves the others as they are.
std::size_t set_family_vertical_metrics(App& app, double ascender, double descender, double line_gap) {
    // A value that is not finite would be written into every master and the project could
    // not be read again.
    if (!std::isfinite(ascender) || !std::isfinite(descender) || !std::isfinite(line_gap)) {
        app.status = lang::tr("Les métriques verticales doivent être des nombres finis\u00a0: rien n’a changé.",
                              "The vertical metrics must be finite numbers: nothing changed.");
        return 0;
    }
    std::size_t changed = 0;
    const std::string family = app.doc().font.info.family;
    const std::size_t active = app.active_index();
    for (std::size_t i = 0; i < app.documents.size(); ++i) {
        if (i == active) continue;
        Document& other = app.documents[i];
        if (other.font.info.family != family) continue;
        // One differing master is enough to rewrite the document. A document already at the values
        // gets no undo step, keeps its redo steps and is not marked modified.
        if (!std::ranges::any_of(other.font.masters, [&](const model::Master& m) { return differs(m, ascender, descender, line_gap); }))
            continue;
        // The snapshot has to be copied before write_values, or undo would bring back the new
        // values.
        other.undo.push_back(UndoEntry{FontSnapshot{std::make_unique<model::Font>(other.font)},
                                       lang::tr("Métriques verticales", "Vertical metrics"), app.services.clock->now()});
        // One entry was just added, so dropping the oldest one is enough to return to the limit.
        if (other.undo.size() > undo_limit) other.undo.erase(other.undo.begin());
        // The redo steps led on from a state that this edit replaces.
        other.redo.clear();
        write_values(other.font, ascender, descender, line_gap);
        other.modified = true;
        ++changed;
    }
    // The active document goes through the application's own checkpoint and touch, with the
    // checkpoint placed before the write.
    if (std::ranges::any_of(app.doc().font.masters, [&](const model::Master& m) { return differs(m, ascender, descender, line_gap); })) {
        app.checkpoint();
        write_values(app.doc().font, ascender, descender, line_gap);
        app.touch();
        ++changed;
    } else if (changed > 0) {
        // Another document changed: the family's report must be measured again.
        ++app.revision;
    }
    return changed;
}

// The revision goes along with the fonts; set_family_vertical_metrics raises it when only other
// documents changed, so that the report follows them too.
vmetrics::Report measure_vertical_metrics(App& app) {
    return ui::info::measure_vertical_metrics(app.info, app.doc().font, family_fonts(app), app.revision,
                                              app.documents.size());
}

// The context points at the palette and at fonts held by the application, so build it for
// immediate use and not for storage.
ui::info::Context info_context(App& app) {
    ui::info::Context c;
    c.palette = &app.palette;
    c.font = &app.doc().font;
    c.now = kern_stamp(app);
    c.family = family_fonts(app);
    c.documents = app.documents.size();
    return c;
}

void cancel_info_task(App& app) { ui::info::cancel_task(app.info); }

void kern_panel_step(App& app) { ui::info::kern_panel_step(app.info, app.doc().font, kern_stamp(app)); }

// False means that nothing was tried: either the stamp is stale, which sets the status, or no
// proposal is ticked, which leaves the status alone. True does not promise a change: with three
// groups ticked and no glyph placed, there is no undo step, but the status still reports the
// outcome.
bool apply_kern_proposals(App& app) {
    if (!kern_stamp_current(app, app.info.kern_proposals_stamp)) {
        app.status = std::string(lang::tr(stale_fr, stale_en));
        return false;
    }
    std::vector<kern::ProposedGroup> ticked;
    for (const auto& p : app.info.kern_proposals)
        if (p.ticked) ticked.push_back(p.group);
    if (ticked.empty()) return false;
    // apply_groups edits the font in place, so the copy must exist beforehand. It is simply
    // dropped when nothing is placed.
    auto before = std::make_unique<model::Font>(app.doc().font);
    const std::size_t placed = kern::apply_groups(app.doc().font, ticked);
    if (placed > 0) {
        app.push_undo(lang::tr("Groupes de crénage", "Kerning groups"), FontSnapshot{std::move(before)});
        app.touch();
    }
    // Asks the panel to compute again, since the proposals it shows have now been used.
    app.info.kern_panel_restart = true;
    app.status = ui::info::proposal_status(ticked.size(), placed);
    return true;
}

// Without a plan it returns false silently; with a stale one it also sets the status. As with the
// proposals, true means the plan was run, not that the kerning changed.
bool apply_kern_plan(App& app) {
    if (!app.info.kern_plan) return false;
    if (!kern_stamp_current(app, app.info.kern_plan_stamp)) {
        app.status = std::string(lang::tr(stale_fr, stale_en));
        return false;
    }
    Document& d = app.doc();
    auto before = std::make_unique<model::Font>(d.font);
    const kern::CompressReport report = kern::apply_compress(d.font, d.master_id, *app.info.kern_plan);
    const model::Master* now = d.font.master(d.master_id);
    const model::Master* was = before->master(d.master_id);
    // The kerning before and after decides whether there is an undo step, not the report's counts.
    // If the master id is found in no master, both pointers are null and no step is pushed.
    if (now && was && now->kerning != was->kerning) {
        app.push_undo(lang::tr("Compression du crénage", "Kerning compression"), FontSnapshot{std::move(before)});
        app.touch();
    }
    app.info.kern_panel_restart = true;
    app.status = ui::info::plan_status(report);
    return true;
}

// Works on the active master with the threshold set in the window. The four counts are added up
// only to learn whether anything was removed: 0, 0, 3 and 0 give one undo step, four zeros give
// none. The status is set in both cases.
void clean_up_kerning(App& app) {
    auto before = std::make_unique<model::Font>(app.doc().font);
    const auto counts = edit::cleanup_kerning(app.doc().font, app.doc().master_id, app.info.kern_clean_threshold);
    if (counts.zero + counts.missing + counts.redundant + counts.below_threshold > 0) {
        app.push_undo(app.step_label(), FontSnapshot{std::move(before)});
        app.touch();
    }
    app.status = ui::info::cleanup_status(counts);
}

// The copy is taken before it is known whether an instance will be added; a result of zero throws
// it away and leaves the document untouched.
void one_instance_per_master(App& app) {
    auto before = std::make_unique<model::Font>(app.doc().font);
    if (ui::info::instance_per_master(app.doc().font) == 0) return;
    app.push_undo(app.step_label(), FontSnapshot{std::move(before)});
    app.touch();
}

// On success the imported master becomes the active one.
bool import_ufo_master(App& app, const std::string& folder) {
    auto before = std::make_unique<model::Font>(app.doc().font);
    auto added = ufo::add_ufo_master(app.doc().font, folder);
    if (!added) {
        // A failed import may have altered the font already, so the whole copy is put back and the
        // font's index rebuilt before the error is reported.
        app.doc().font = std::move(*before);
        app.doc().font.reindex();
        app.report_error(added.error().message());
        return false;
    }
    app.push_undo(app.step_label(), FontSnapshot{std::move(before)});
    app.doc().master_id = *added;
    app.touch();
    return true;
}

// Groups a continuous edit of one field into a single undo step. The first change to field 7
// stores a snapshot and remembers 7; further changes to 7 return early until undo_field holds
// something else. The snapshot is the font as it stands at the call, so call this before writing
// the new value. Field 0 stands for no field.
void info_checkpoint(App& app, std::uint64_t field, bool changed) {
    if (!changed || field == 0 || app.undo_field == field) return;
    std::string label = app.step_label();
    // With three target glyphs the label ends in "· 3 glyphs"; with one or none it stays as it is.
    if (const std::size_t n = app.targets().size(); n > 1)
        label = fmt::format("{} · {}\u00a0{}", label, n, lang::tr("glyphes", "glyphs"));
    app.hold_field_step(UndoEntry{FontSnapshot{std::make_unique<model::Font>(app.doc().font)}, std::move(label),
                                  app.services.clock->now()});
    app.undo_field = field;
}

// The threshold is read only from the third word, while "apply" is found anywhere. In "kerning
// groups apply" the third word is no number, so the default threshold is used.
void kerning_command(App& app, const std::vector<std::string>& words) {
    const std::string sub = words.size() > 1 ? words[1] : std::string();
    if (sub != "groups" && sub != "compress") {
        print_err("kerning groups|compress [seuil] [apply]\n");
        return;
    }
    const bool apply = std::ranges::find(words, std::string("apply")) != words.end();
    const std::optional<double> given = words.size() > 2 ? decimal_word(words[2]) : std::nullopt;
    // A plain number beside its flag: GCC takes the optional's value for unset once clamped.
    const bool has_threshold = given.has_value();
    // The NaN only fills the place of a missing threshold; has_threshold is tested before the
    // value is used.
    const double threshold = given.value_or(std::numeric_limits<double>::quiet_NaN());
    if (sub == "groups" && !apply) {
        app.info.show_info = true;
        app.info.info_tab = ui::info::InfoTab::Kerning;
        app.info.kern_panel_mode = KernPanelMode::Groups;
        app.info.kern_panel_restart = true;
        // A similarity stays within 0 to 1, so 1.7 becomes 1. Without a number, or with "nan", the
        // panel keeps its current setting.
        if (has_threshold && !std::isnan(threshold)) app.info.kern_similarity = std::clamp(threshold, 0.0, 1.0);
        return;
    }
    if (sub == "compress" && !apply) {
        app.info.show_info = true;
        app.info.info_tab = ui::info::InfoTab::Kerning;
        app.info.kern_panel_mode = KernPanelMode::Compression;
        app.info.kern_panel_restart = true;
        // A tolerance has a lower bound only: -3 becomes 0, and large values pass unchanged.
        if (has_threshold && !std::isnan(threshold)) app.info.kern_tolerance = std::max(0.0, threshold);
        return;
    }
    if (sub == "groups") {
        // Here the proposals are computed in the call itself, so no stamp is needed, and all of
        // them are applied since there is nothing to tick. The progress object is required by the
        // function but is not shown anywhere.
        progress::Progress progress;
        const auto proposals = kern::propose_groups_p(app.doc().font, app.doc().master_id, has_threshold ? threshold : 0.1, progress);
        auto before = std::make_unique<model::Font>(app.doc().font);
        const std::size_t placed = kern::apply_groups(app.doc().font, proposals);
        if (placed > 0) {
            app.push_undo(lang::tr("Groupes de crénage", "Kerning groups"), FontSnapshot{std::move(before)});
            app.touch();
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
    // Compression is computed and applied in one call, without the stored plan the panel uses, so
    // the copy comes first. The undo step depends on the same kerning comparison as in
    // apply_kern_plan.
    auto before = std::make_unique<model::Font>(app.doc().font);
    const auto r = kern::compress_kerning(app.doc().font, app.doc().master_id, has_threshold ? threshold : 5.0);
    const model::Master* now = app.doc().font.master(app.doc().master_id);
    const model::Master* was = before->master(app.doc().master_id);
    if (now && was && now->kerning != was->kerning) {
        app.push_undo(lang::tr("Compression du crénage", "Kerning compression"), FontSnapshot{std::move(before)});
        app.touch();
    }
    print_err(fmt::format("kerning compress : {} paire(s) → {} paire(s) de groupes + {} exception(s), {} retirée(s), {} après\n",
                          r.before, r.classes, r.exceptions, r.removed, r.after));
}

// Whatever the second word is, even if absent, the command ends by printing the report; after
// "apply" it is measured again, on the values just written.
void vmetrics_command(App& app, const std::vector<std::string>& words) {
    const std::string sub = words.size() > 1 ? words[1] : std::string();
    if (sub == "info") {
        app.info.show_info = true;
        app.info.info_tab = ui::info::InfoTab::MastersAndAxes;
    } else if (sub == "apply") {
        // The target line height is stored before measuring because the measurement is given
        // app.info. It remains set afterwards, and a third word that is not a number leaves the
        // earlier target in place.
        if (words.size() > 2)
            if (auto v = decimal_word(words[2])) app.info.target_line_height = *v;
        const auto report = measure_vertical_metrics(app);
        const std::size_t n =
            set_line_values(app, report.recommended.ascender, report.recommended.descender, report.recommended.line_gap);
        print_err(fmt::format("vmetrics : appliqué à {} fonte(s)\n", n));
    }
    // "window" opens the export window, which has no vertical-metrics summary yet.
    print_err("vmetrics :\n" + vmetrics::describe(measure_vertical_metrics(app)));
}

}  // namespace quillery::app
