// The font-info window's work on the session: vertical metrics for the whole family, the
// kerning panels' background computations and their Apply, the editing gestures' undo steps,
// and the scenario lines that drive them.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <cstdio>
#include <memory>

#include <fmt/format.h>

#include "app/lang/lang.h"
#include "app/session/session.h"
#include "app/ui/info/host.h"
#include "core/edit/edit.h"
#include "core/kern/kern.h"
#include "core/model/layer.h"
#include "core/ufo/ufo.h"
#include "core/vmetrics/vmetrics.h"

namespace quillery::ui::info {

using app::FontSnapshot;

namespace {

// Shown by apply_kern_proposals and apply_kern_plan when the stamp of their result no longer
// matches the session.
constexpr std::string_view stale_en = "the font changed since the computation: run it again";
constexpr std::string_view stale_fr = "la fonte a changé depuis le calcul : relancez-le";

// Writes the bytes as they are, with no format string, so a percent sign in a glyph or group name
// is harmless.
void print_err(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); }

// Accepts a word only if the whole of it is a number: "12.5" gives 12.5, while "5%" and "apply"
// give nothing. from_chars ignores the locale, so the decimal sign is always a point. It also
// reads "nan" and "inf", which callers have to expect.
std::optional<double> decimal_word(std::string_view word) {
    // from_chars does not accept a leading plus, so one is dropped; a lone "+" is then empty and
    // refused.
    if (word.starts_with('+')) word.remove_prefix(1);
    if (word.empty()) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

// Names the state a kerning computation starts from: the document, its current master and the
// session's revision.
KernStamp kern_stamp(const app::Session& session) {
    return KernStamp{session.doc().backup_id, session.doc().master_id, session.revision};
}

// One difference is enough to make a result stale, so switching master or document counts as much
// as an edit.
bool kern_stamp_current(const app::Session& session, const KernStamp& stamp) {
    return stamp.document == session.doc().backup_id && stamp.master == session.doc().master_id &&
           stamp.revision == session.revision;
}

// The comparison is exact. A NaN would differ from everything, itself included, but
// set_line_values refuses such values before it gets here.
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

// The fonts of the other open documents of the family.
std::vector<const model::Font*> family_fonts(const Host& host) {
    // The list holds pointers into the open documents, not copies, so it must not be kept after
    // one of them closes.
    std::vector<const model::Font*> fonts;
    for (const app::Document* other : host.family) fonts.push_back(&other->font);
    return fonts;
}

// The values written into another document of the family as an undo step of its own history.
void write_into_other(app::Session& session, app::Document& other, double ascender, double descender,
                      double line_gap) {
    // The font is copied before the values are written, so undoing in that document brings back
    // its earlier metrics. The step goes straight into that document's own history, because the
    // session's calls act on the current one.
    other.undo.push_back(app::UndoEntry{FontSnapshot{std::make_unique<model::Font>(other.font)},
                                        lang::tr(session.english, "Métriques verticales", "Vertical metrics"),
                                        session.services.clock->now()});
    // Beyond the limit the oldest step is dropped from the front.
    if (other.undo.size() > app::undo_limit) other.undo.erase(other.undo.begin());
    // The undone steps lead on from the state before this write, so they can no longer be
    // replayed.
    other.redo.clear();
    write_values(other.font, ascender, descender, line_gap);
    other.modified = true;
}

}  // namespace

// Writes the three values into the masters of the current document and of the others in the
// family, and returns how many documents changed. A document that already holds them is skipped
// and gets no undo step.
std::size_t set_line_values(const Host& host, double ascender, double descender, double line_gap) {
    app::Session& session = host.session;
    // A value that is not finite would be written into every master and the project could
    // not be read again.
    if (!std::isfinite(ascender) || !std::isfinite(descender) || !std::isfinite(line_gap)) {
        // The test comes before the first write, so a refused value leaves the whole family as it
        // was.
        session.status = lang::tr(session.english,
                                  "Les métriques verticales doivent être des nombres finis\u00a0: rien n’a changé.",
                                  "The vertical metrics must be finite numbers: nothing changed.");
        return 0;
    }
    // One master that differs is enough; the write then covers all of the font's masters.
    const auto differ = [&](const model::Font& font) {
        return std::ranges::any_of(font.masters, [&](const model::Master& m) { return differs(m, ascender, descender, line_gap); });
    };
    std::size_t changed = 0;
    for (app::Document* other : host.family) {
        if (!differ(other->font)) continue;
        write_into_other(session, *other, ascender, descender, line_gap);
        ++changed;
    }
    if (differ(session.doc().font)) {
        // The checkpoint has to come before the write, to keep the old values for undo.
        session.checkpoint();
        write_values(session.doc().font, ascender, descender, line_gap);
        session.touch();
        ++changed;
    } else if (changed > 0) {
        // Another document changed: the family's report must be measured again.
        ++session.revision;
    }
    return changed;
}

vmetrics::Report measure_vertical_metrics(const Host& host) {
    // The arguments select the overload that takes the State and the font, so this is not a call
    // to itself.
    return measure_vertical_metrics(host.info, host.session.doc().font, family_fonts(host), host.session.revision,
                                    host.documents);
}

// Gathers what the panels read. The palette and the font are pointers into the session, so a
// Context should be built anew after the current document changes and must not outlive it.
Context context(const Host& host) {
    Context c;
    c.palette = &host.session.palette;
    c.font = &host.session.doc().font;
    c.now = kern_stamp(host.session);
    c.family = family_fonts(host);
    c.documents = host.documents;
    c.palettes = host.palettes;
    c.english = host.session.english;
    return c;
}

void kern_panel_step(app::Session& session, State& info) {
    kern_panel_step(session.english, info, session.doc().font, kern_stamp(session));
}

// Applies the ticked groups as one undo step. False means that nothing was attempted, because the
// result was stale or no group was ticked; true is also returned when no glyph ended up placed.
bool apply_kern_proposals(app::Session& session, State& info) {
    // The proposals were computed for one exact state of the font, so they are refused once it has
    // moved on.
    if (!kern_stamp_current(session, info.kern_proposals_stamp)) {
        session.status = std::string(lang::tr(session.english, stale_fr, stale_en));
        return false;
    }
    std::vector<kern::ProposedGroup> ticked;
    for (const auto& p : info.kern_proposals)
        if (p.ticked) ticked.push_back(p.group);
    if (ticked.empty()) return false;
    // apply_groups edits the font in place, so the copy for undo is taken first and is simply
    // dropped if nothing was placed.
    auto before = std::make_unique<model::Font>(session.doc().font);
    const std::size_t placed = kern::apply_groups(session.doc().font, ticked);
    if (placed > 0) {
        session.push_undo(lang::tr(session.english, "Groupes de crénage", "Kerning groups"),
                          FontSnapshot{std::move(before)});
        session.touch();
    }
    // The font may no longer be the one the panel's result was computed from, so a new computation
    // is requested, even when nothing was placed.
    info.kern_panel_restart = true;
    session.status = proposal_status(session.english, ticked.size(), placed);
    return true;
}

// Applies the computed plan to the current master. Without a plan it returns false and leaves the
// status line alone; with a stale one it says so there.
bool apply_kern_plan(app::Session& session, State& info) {
    if (!info.kern_plan) return false;
    if (!kern_stamp_current(session, info.kern_plan_stamp)) {
        session.status = std::string(lang::tr(session.english, stale_fr, stale_en));
        return false;
    }
    app::Document& d = session.doc();
    auto before = std::make_unique<model::Font>(d.font);
    const kern::CompressReport report = kern::apply_compress(d.font, d.master_id, *info.kern_plan);
    // Either lookup may give null, hence the tests before the comparison.
    const model::Master* now = d.font.master(d.master_id);
    const model::Master* was = before->master(d.master_id);
    // Comparing the tables themselves, not the report's counts, avoids an undo step that would
    // change nothing. It has to be done before the copy is moved into the history, since was
    // points into it.
    if (now && was && now->kerning != was->kerning) {
        session.push_undo(lang::tr(session.english, "Compression du crénage", "Kerning compression"),
                          FontSnapshot{std::move(before)});
        session.touch();
    }
    info.kern_panel_restart = true;
    session.status = plan_status(session.english, report);
    return true;
}

// Cleans the current master's kerning with the panel's threshold. The four counts decide whether
// there is a step to record; the status is written even when they are all zero.
void clean_up_kerning(app::Session& session, const State& info) {
    auto before = std::make_unique<model::Font>(session.doc().font);
    const auto counts = edit::cleanup_kerning(session.doc().font, session.doc().master_id, info.kern_clean_threshold);
    if (counts.zero + counts.missing + counts.redundant + counts.below_threshold > 0) {
        session.push_undo(session.step_label(), FontSnapshot{std::move(before)});
        session.touch();
    }
    session.status = cleanup_status(session.english, counts);
}

void one_instance_per_master(app::Session& session) {
    auto before = std::make_unique<model::Font>(session.doc().font);
    // A result of zero means no instance was added, so the copy is dropped and the history stays
    // as it was.
    if (instance_per_master(session.doc().font) == 0) return;
    session.push_undo(session.step_label(), FontSnapshot{std::move(before)});
    session.touch();
}

// Adds the folder's master to the current font and makes it current. On failure the font is put
// back as it was, the error is reported, and no undo step is recorded.
bool import_ufo_master(app::Session& session, const std::string& folder) {
    auto before = std::make_unique<model::Font>(session.doc().font);
    auto added = ufo::add_ufo_master(session.doc().font, folder);
    if (!added) {
        // The import works directly on the font and may stop halfway, so the copy is restored
        // whole and its index rebuilt.
        session.doc().font = std::move(*before);
        session.doc().font.reindex();
        session.report_error(added.error().message_in(session.english));
        return false;
    }
    session.push_undo(session.step_label(), FontSnapshot{std::move(before)});
    // On success the result holds the new master's id.
    session.doc().master_id = *added;
    session.touch();
    return true;
}

// Gives a whole editing gesture one undo step. The first change in a field stores a copy; later
// calls for the same field return at once, so dragging a value through 50 steps is undone in one.
// The copy is the font as it stands, so the call has to come before the new value is written.
// Field 0 means no field.
void info_checkpoint(app::Session& session, std::uint64_t field, bool changed) {
    if (!changed || field == 0 || session.undo_field == field) return;
    std::string label = session.step_label();
    // With three targets the label ends in "· 3 glyphs"; with one or none it is left plain.
    if (const std::size_t n = session.targets().size(); n > 1)
        label = fmt::format("{} · {}\u00a0{}", label, n, lang::tr(session.english, "glyphes", "glyphs"));
    session.hold_field_step(app::UndoEntry{FontSnapshot{std::make_unique<model::Font>(session.doc().font)},
                                           std::move(label), session.services.clock->now()});
    // Remembering the field is what makes the next call for it return early.
    session.undo_field = field;
}

// Without the word "apply" the command only opens the kerning tab in the right mode and asks for a
// computation. With it, the work is done at once, without the panel, and a summary goes to stderr.
void kerning_command(app::Session& session, State& info, const std::vector<std::string>& words) {
    const std::string sub = words.size() > 1 ? words[1] : std::string();
    if (sub != "groups" && sub != "compress") {
        print_err("kerning groups|compress [seuil] [apply]\n");
        return;
    }
    // "apply" is found at any position, but the threshold is read only from the third word. In
    // "kerning groups apply" that word is not a number, so the default is used.
    const bool apply = std::ranges::find(words, std::string("apply")) != words.end();
    const std::optional<double> given = words.size() > 2 ? decimal_word(words[2]) : std::nullopt;
    // A plain number beside its flag: GCC takes the optional's value for unset once clamped.
    const bool has_threshold = given.has_value();
    const double threshold = given.value_or(std::numeric_limits<double>::quiet_NaN());
    if (sub == "groups" && !apply) {
        info.show_info = true;
        info.info_tab = InfoTab::Kerning;
        info.kern_panel_mode = KernPanelMode::Groups;
        info.kern_panel_restart = true;
        // A typed "nan" is ignored, because clamping would let it through; 1.5 becomes 1.
        if (has_threshold && !std::isnan(threshold)) info.kern_similarity = std::clamp(threshold, 0.0, 1.0);
        return;
    }
    if (sub == "compress" && !apply) {
        info.show_info = true;
        info.info_tab = InfoTab::Kerning;
        info.kern_panel_mode = KernPanelMode::Compression;
        info.kern_panel_restart = true;
        // Only the lower end is limited: -3 becomes 0, and a large tolerance is kept.
        if (has_threshold && !std::isnan(threshold)) info.kern_tolerance = std::max(0.0, threshold);
        return;
    }
    if (sub == "groups") {
        progress::Progress progress;
        // Runs on the calling thread, and all the proposals are applied, whereas the panel applies
        // only the ticked ones. The threshold is 0.1 if none was given.
        const auto proposals = kern::propose_groups_p(session.doc().font, session.doc().master_id, has_threshold ? threshold : 0.1, progress);
        auto before = std::make_unique<model::Font>(session.doc().font);
        const std::size_t placed = kern::apply_groups(session.doc().font, proposals);
        if (placed > 0) {
            session.push_undo(lang::tr(session.english, "Groupes de crénage", "Kerning groups"),
                              FontSnapshot{std::move(before)});
            session.touch();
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
    auto before = std::make_unique<model::Font>(session.doc().font);
    // Computes and applies in one call, with a tolerance of 5 if none was given. As in
    // apply_kern_plan, an undo step is recorded only if the master's kerning really changed.
    const auto r = kern::compress_kerning(session.doc().font, session.doc().master_id, has_threshold ? threshold : 5.0);
    const model::Master* now = session.doc().font.master(session.doc().master_id);
    const model::Master* was = before->master(session.doc().master_id);
    if (now && was && now->kerning != was->kerning) {
        session.push_undo(lang::tr(session.english, "Compression du crénage", "Kerning compression"),
                          FontSnapshot{std::move(before)});
        session.touch();
    }
    print_err(fmt::format("kerning compress : {} paire(s) → {} paire(s) de groupes + {} exception(s), {} retirée(s), {} après\n",
                          r.before, r.classes, r.exceptions, r.removed, r.after));
}

// Whatever the second word is, the command ends by printing the report. That report is measured
// afresh, so after "apply" it describes the new values.
void vmetrics_command(const Host& host, const std::vector<std::string>& words) {
    const std::string sub = words.size() > 1 ? words[1] : std::string();
    if (sub == "info") {
        host.info.show_info = true;
        host.info.info_tab = InfoTab::MastersAndAxes;
    } else if (sub == "apply") {
        // The target has to be set before the measurement, which receives the same State. A third
        // word that is not a number leaves the earlier target in place.
        if (words.size() > 2)
            if (auto v = decimal_word(words[2])) host.info.target_line_height = *v;
        const auto report = measure_vertical_metrics(host);
        // The count covers the current document and the family; it is 0 when they already had
        // these values or when a value was not finite.
        const std::size_t n =
            set_line_values(host, report.recommended.ascender, report.recommended.descender, report.recommended.line_gap);
        print_err(fmt::format("vmetrics : appliqué à {} fonte(s)\n", n));
    }
    // "window" opens the export window, which has no vertical-metrics summary yet.
    print_err("vmetrics :\n" + vmetrics::describe(measure_vertical_metrics(host)));
}

}  // namespace quillery::ui::info
