// The variable font: the designspace's axes and sources, every glyph converted in all its
// sources at once, the default master built as a static font, and the variation tables added
// from the other masters drawn in its glyph order.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <thread>

#include <fmt/format.h>

#include "core/compile/builder.h"
#include "core/fea/variation.h"
#include "core/lang/lang.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/threads/threads.h"

namespace quillery::compile::detail {

namespace {

// The designspace's substitution rules as feature variations, as the static instances apply
// them (`model::plan_rules`): one named lookup per list of substitutions, and a condition set
// per record, overlaps first. The conditions hold user values; the feature code normalises them.
std::string rules_code(const ufo::Designspace& doc, const std::vector<VarAxis>& axes, const std::vector<TtGlyph>& glyphs) {
    std::set<std::string_view> names;
    for (const auto& g : glyphs) names.insert(g.name);
    std::vector<model::Axis> model_axes;
    for (const auto& a : axes) model_axes.push_back(a.axis);
    std::string out;
    int count = 0;
    int plans = 0;
    for (const model::RulePlan& plan : model::plan_rules(model_axes, ufo::model_rules(doc))) {
        // The lib may name several features, separated by commas: the records go in each.
        std::vector<std::string> tags;
        for (std::size_t at = 0; at <= plan.feature.size();) {
            const std::size_t comma = std::min(plan.feature.find(',', at), plan.feature.size());
            std::string tag = plan.feature.substr(at, comma - at);
            std::erase_if(tag, [](char ch) { return ch == ' '; });
            if (!tag.empty()) tags.push_back(std::move(tag));
            at = comma + 1;
        }
        const int p = plans++;
        std::vector<std::string> lookups;
        for (std::size_t l = 0; l < plan.lists.size(); ++l) {
            std::string subs;
            for (const auto& [from, to] : plan.lists[l])
                if (from != to && names.contains(from) && names.contains(to)) subs += "    sub \\" + from + " by \\" + to + ";\n";
            lookups.push_back(subs.empty() ? "" : fmt::format("q_rules_{}_{}", p, l));
            if (!subs.empty()) out += "\nlookup " + lookups.back() + " {\n" + subs + "} " + lookups.back() + ";\n";
        }
        for (const auto& record : plan.records) {
            std::string body;
            for (std::size_t l : record.lists)
                if (!lookups[l].empty()) body += "    lookup " + lookups[l] + ";\n";
            if (body.empty()) continue;
            std::string conditions;
            for (const auto& c : record.box) {
                auto axis = std::find_if(axes.begin(), axes.end(), [&](const VarAxis& a) { return a.axis.tag == c.axis; });
                conditions += fmt::format("    {} {} {};\n", axis->axis.tag, *c.min, *c.max);
            }
            const std::string name = fmt::format("q_rule_{}", count++);
            out += "\nconditionset " + name + " {\n" + conditions + "} " + name + ";\n";
            for (const auto& tag : tags) out += "variation " + tag + " " + name + " {\n" + body + "} " + tag + ";\n";
        }
    }
    return out;
}


std::vector<VarAxis> var_axes(const ufo::Designspace& doc) {
    std::vector<VarAxis> axes;
    for (const auto& a : doc.axes) {
        VarAxis va;
        va.axis = model::Axis{a.tag, a.name, a.minimum.value_or(a.default_), a.default_, a.maximum.value_or(a.default_), a.map, a.label};
        va.design_min = va.axis.to_design(va.axis.min);
        va.design_default = va.axis.to_design(va.axis.default_);
        va.design_max = va.axis.to_design(va.axis.max);
        axes.push_back(std::move(va));
    }
    return axes;
}

// The sources with their normalised locations; a layer source whose layer the UFO does not
// have is refused, a UFO without any layer draws nothing and is left out.
std::vector<VarSource> var_sources(const ufo::Designspace& doc, const std::vector<VarAxis>& axes, const UfoLookup& source_ufo) {
    std::vector<VarSource> sources;
    for (const auto& src : doc.sources) {
        const ufo::UfoFont& slot = source_ufo(src.filename);
        VarSource vs;
        vs.name = src.name.value_or(src.filename);
        vs.ufo = &slot;
        vs.sparse = src.layer.has_value();
        vs.layer = vs.sparse ? slot.layer(*src.layer) : (slot.layers.empty() ? nullptr : &slot.layers.front());
        // A layer the UFO lacks is refused as a missing UFO is: dropping the source would
        // build the font with one master fewer and no word said.
        if (!vs.layer && vs.sparse) throw Error{.kind = Error::Kind::read, .master = vs.name, .read = ufo::missing_layer(src)};
        if (!vs.layer) continue;
        for (std::size_t i = 0; i < doc.axes.size(); ++i) {
            const auto& a = doc.axes[i];
            auto dim = std::find_if(src.location.begin(), src.location.end(), [&](const ufo::Dimension& d) { return d.name == a.name; });
            double design = axes[i].design_default;
            if (dim != src.location.end()) {
                if (dim->xvalue) design = *dim->xvalue;
                else if (dim->user_value) design = axes[i].axis.to_design(*dim->user_value);
            }
            const double n = axes[i].normalize_design(design);
            if (n != 0.0) vs.location[a.tag] = n;
        }
        sources.push_back(std::move(vs));
    }
    return sources;
}

// The full master at the default location; two sources at one location are refused, but for
// two sparse layers.
std::size_t default_source(const std::vector<VarSource>& sources) {
    std::optional<std::size_t> def;
    for (std::size_t s = 0; s < sources.size(); ++s)
        if (!sources[s].sparse && sources[s].location.empty()) {
            def = s;
            break;
        }
    if (!def) throw Error{.kind = Error::Kind::no_default_master};
    for (std::size_t i = 0; i < sources.size(); ++i)
        for (std::size_t j = i + 1; j < sources.size(); ++j)
            if (sources[i].location == sources[j].location && !(sources[i].sparse && sources[j].sparse))
                throw Error{.kind = Error::Kind::same_location, .master = sources[j].name, .values = {sources[i].name, sources[j].name}};
    return *def;
}

// Every glyph name of every source, sorted.
std::vector<std::string> all_glyph_names(const std::vector<VarSource>& sources) {
    std::vector<std::string> names;
    for (const auto& s : sources)
        for (const auto& g : s.layer->glyphs) names.push_back(g.name);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

using Converted = std::vector<std::unordered_map<std::string, std::vector<QContour>>>;

// Every glyph converted to quadratics in all sources at once: per source, by name, into
// `converted` (one map per source, which the builds point to).
void convert_all(const std::vector<VarSource>& sources, const std::vector<std::string>& names, double tolerance,
                 Converted& converted) {
    std::vector<std::vector<std::vector<QContour>>> by_name(names.size());
    parallel_for(names.size(), [&](std::size_t i) {
        std::vector<const ufo::UfoGlyph*> gs;
        for (const auto& s : sources) gs.push_back(s.layer->find(names[i]));
        by_name[i] = glyph_contours_joint(gs, tolerance);
    });
    for (std::size_t i = 0; i < names.size(); ++i)
        for (std::size_t s = 0; s < sources.size(); ++s)
            if (sources[s].layer->find(names[i])) converted[s].emplace(names[i], std::move(by_name[i][s]));
}

// Names of the axes (from id 256) and of the named instances, and the instances' locations
// with their name ids; instances of one style name share it.
void instance_names(const ufo::Designspace& doc, const std::vector<VarAxis>& axes,
                    std::vector<std::pair<unsigned, std::string>>& extra_names,
                    std::vector<std::pair<unsigned, model::Location>>& instances) {
    unsigned next_id = 256;
    for (const auto& a : axes)
        extra_names.emplace_back(next_id++, !a.axis.label.empty() ? a.axis.label : a.axis.name.empty() ? a.axis.tag : a.axis.name);
    for (const auto& inst : doc.instances) {
        const std::string style = inst.stylename.value_or(inst.name.value_or(""));
        if (style.empty()) continue;
        auto same = std::find_if(extra_names.begin() + static_cast<std::ptrdiff_t>(axes.size()), extra_names.end(),
                                 [&](const auto& e) { return e.second == style; });
        unsigned id = same != extra_names.end() ? same->first : next_id;
        if (same == extra_names.end()) extra_names.emplace_back(next_id++, style);
        instances.emplace_back(id, ufo::source_location(doc.axes, inst.location));
    }
}

// Glyphs whose components are scaled or turned differently in the sources: drawn whole.
std::set<std::string, std::less<>> decomposed_glyphs(const std::vector<VarSource>& sources, const std::vector<std::string>& names) {
    std::set<std::string, std::less<>> decomposed;
    for (const auto& name : names) {
        const ufo::UfoGlyph* first = nullptr;
        for (const auto& src : sources) {
            const ufo::UfoGlyph* g = src.layer->find(name);
            if (!g) continue;
            if (!first) {
                first = g;
                continue;
            }
            if (g->components.size() != first->components.size()) continue;  // not interpolable: refused later
            for (std::size_t c = 0; c < g->components.size(); ++c)
                for (int k = 0; k < 4; ++k)
                    if (g->components[c].xform[k] != first->components[c].xform[k]) decomposed.insert(name);
        }
    }
    return decomposed;
}

// The masters whose kerning varies, each at its location in the feature code's form.
std::vector<KernMaster> kern_masters(const std::vector<VarSource>& sources, const std::vector<fea::Axis>& fea_axes) {
    std::vector<KernMaster> out;
    std::set<const ufo::UfoFont*> seen;
    for (const auto& src : sources) {
        if (src.sparse || !seen.insert(src.ufo).second) continue;
        // The user value whose normalisation by the feature compiler lands on the master's
        // normalised design value, found by bisection so that it holds for any axis map.
        std::string where;
        for (std::size_t i = 0; i < fea_axes.size(); ++i) {
            const fea::Axis& fa = fea_axes[i];
            auto it = src.location.find(fa.tag);
            const double target = it != src.location.end() ? it->second : 0.0;
            double lo = target < 0 ? std::min(fa.min, fa.default_value) : fa.default_value;
            double hi = target < 0 ? fa.default_value : std::max(fa.max, fa.default_value);
            double user = fa.default_value;
            if (target != 0.0)
                for (int k = 0; k < 80; ++k) {
                    user = (lo + hi) / 2;
                    (fea::var::normalize(fa, user) < target ? lo : hi) = user;
                }
            if (std::abs(user - std::round(user)) < 1e-6) user = std::round(user);
            where += fmt::format("{}{}={}", i ? "," : "", fa.tag, user);
        }
        out.push_back({where, src.ufo, src.name, src.location});
    }
    return out;
}

// What the variation tables are made from, beside the default master's build.
struct VariableFont {
    VarBuild vb;
    const ufo::UfoFont* main = nullptr;
    FontInfo info;
    Converted converted;
    std::set<std::string, std::less<>> decomposed;
    std::vector<std::pair<unsigned, model::Location>> instances;

    // The other sources drawn in the default master's glyph order.
    void draw_masters(const Build& built) {
        for (const auto& g : built.glyphs) vb.order.push_back(g.name);
        const bool synthesized = main->layers.empty() || !main->layers.front().find(".notdef");
        vb.drawn.resize(vb.sources.size());
        vb.present.resize(vb.sources.size());
        // The other masters are drawn side by side; a fault is the first master's, as when
        // they were drawn one after the other.
        std::vector<std::exception_ptr> faults(vb.sources.size());
        const unsigned workers = loop_workers();
        threads::parallel_for(vb.sources.size(), [&](std::size_t s) {
            set_loop_workers(workers);
            try {
                draw_master(built, s, synthesized);
            } catch (...) {
                faults[s] = std::current_exception();
            }
        }, {.workers = static_cast<unsigned>(std::min<std::size_t>(vb.sources.size(), 8))});
        for (const auto& f : faults)
            if (f) std::rethrow_exception(f);
    }

    void draw_master(const Build& built, std::size_t s, bool synthesized) {
        if (s == vb.default_source) {
            vb.drawn[s] = built.glyphs;
            vb.present[s] = built.present;
            return;
        }
        StageTimes ignored;
        Build other{*vb.sources[s].ufo, ignored, info, {}, {}, {}, {}, {}, {}};
        other.source_layer = vb.sources[s].layer;
        other.forced_order = &vb.order;
        other.converted = &converted[s];
        other.synthesized_notdef = synthesized;
        other.decomposed = &decomposed;
        other.outlines(other.glyph_order());
        vb.drawn[s] = std::move(other.glyphs);
        vb.present[s] = std::move(other.present);
    }

    // The variation tables but STAT, which waits for the layout tables: they may have their own.
    std::vector<cff::SfntTable> made;

    void make_tables(const Build& built) {
        draw_masters(built);
        vb.tuples.assign(vb.order.size(), {});
        vb.advance_deltas.assign(vb.order.size(), {});
        // Glyphs are varied side by side; a fault is the first glyph's in the glyph order.
        VarBuild::Models models;
        std::vector<std::exception_ptr> faults(vb.order.size());
        parallel_for(vb.order.size(), [&](std::size_t gi) {
            try {
                vb.glyph_variations(gi, built.advances, models);
            } catch (...) {
                faults[gi] = std::current_exception();
            }
        });
        for (const auto& f : faults)
            if (f) std::rethrow_exception(f);
        made.push_back({cff::make_tag("fvar"), fvar_table(vb.axes, instances, 256)});
        if (auto avar = avar_table(vb.axes)) made.push_back({cff::make_tag("avar"), std::move(*avar)});
        made.push_back({cff::make_tag("gvar"), vb.gvar()});
        made.push_back({cff::make_tag("HVAR"), vb.hvar()});
        if (auto mvar = mvar_table(vb.axes, vb.sources)) made.push_back({cff::make_tag("MVAR"), std::move(*mvar)});
    }

    void add_tables(std::vector<cff::SfntTable>& tables) {
        for (auto& t : made) tables.push_back(std::move(t));
        // The axes alone describe the style when the feature code has no STAT of its own.
        if (std::none_of(tables.begin(), tables.end(), [](const cff::SfntTable& t) { return t.tag == cff::make_tag("STAT"); }))
            tables.push_back({cff::make_tag("STAT"), stat_table(vb.axes, 256)});
    }
};

}  // namespace

Bytes build_variable(const ufo::Designspace* doc, const UfoLookup& source_ufo, StageTimes& times, Clock::time_point t0,
                     const BuildRequest& request) {
    if (doc->axes.empty() || doc->sources.empty())
        throw Error{.kind = Error::Kind::designspace_empty};
    // An instance the reader left out, at a value that is not a number, is not built in silence.
    if (!doc->left_instances.empty())
        throw Error{.kind = Error::Kind::instance_not_a_number, .values = {doc->left_instances.front()}};
    VariableFont vf;
    VarBuild& vb = vf.vb;
    vb.axes = var_axes(*doc);
    {
        std::vector<model::Axis> axes;
        for (const auto& a : vb.axes) axes.push_back(a.axis);
        std::vector<InstanceValue> values;
        for (const auto& inst : doc->instances) {
            const std::string name = inst.name.value_or(inst.stylename.value_or(""));
            for (const auto& dim : inst.location)
                for (const auto& a : doc->axes)
                    if (a.name == dim.name) {
                        if (dim.user_value) values.push_back({name, a.tag, *dim.user_value, false});
                        else if (dim.xvalue) values.push_back({name, a.tag, *dim.xvalue, true});
                    }
        }
        if (auto fault = design_space_error(axes, values)) throw *fault;
    }
    vb.sources = var_sources(*doc, vb.axes, source_ufo);
    times.read = seconds_since(t0);
    vb.default_source = default_source(vb.sources);

    // A fault of the build names the UFO its record is in, by the designspace's file name: the
    // master's it names, else the default master's, whose tables the font's are.
    auto source_file = [&](std::string_view master) -> std::string {
        for (const auto& src : doc->sources)
            if (src.name.value_or(src.filename) == master) return src.filename;
        return {};
    };
    const std::string default_file = source_file(vb.sources[vb.default_source].name);
    try {
        vf.main = vb.sources[vb.default_source].ufo;
        vf.info = read_info(vf.main->info, &vf.main->lib);
        const std::vector<std::string> names = all_glyph_names(vb.sources);
        vf.converted.resize(vb.sources.size());

        std::vector<std::pair<unsigned, std::string>> extra_names;
        instance_names(*doc, vb.axes, extra_names, vf.instances);
        // The variable font's own naming, when its default master carries one, in place of the
        // names made from that master's (an empty text leaves the name out).
        for (const auto& [id, text] : vf.info.tables.variable_names)
            if (id < 256) extra_names.emplace_back(id, text);
        vf.decomposed = decomposed_glyphs(vb.sources, names);
        Build b{*vf.main, times, {}, {}, {}, {}, {}, {}, {}};
        // The warnings of the code are in the default master's UFO, whose code is compiled.
        std::vector<Error> warned;
        b.request = with_warnings(request, warned);
        b.decomposed = &vf.decomposed;
        b.variable_code = [&](const std::vector<TtGlyph>& glyphs) { return rules_code(*doc, vb.axes, glyphs); };
        b.converted = &vf.converted[vb.default_source];
        b.extra_names = extra_names;
        for (const auto& a : vb.axes) b.fea_axes.push_back(fea::Axis{a.axis.tag, a.axis.min, a.axis.default_, a.axis.max, a.axis.map});
        b.kern_masters = kern_masters(vb.sources, b.fea_axes);
        // Every glyph is converted in all the sources, then the other masters drawn and the
        // variations computed, on the outlines' thread while the layout tables are compiled.
        b.before_outlines = [&] { convert_all(vb.sources, names, QUADRATIC_MAX_ERROR_EM * vf.info.upm, vf.converted); };
        b.after_glyph_table = [&](const Build& built) { vf.make_tables(built); };
        b.variation_tables = [&](Build&, std::vector<cff::SfntTable>& tables) { vf.add_tables(tables); };
        Bytes out = b.run();
        for (Error& warning : warned) {
            warning.file = default_file;
            note_warning(*request.warnings, std::move(warning));
        }
        // What the tables were made from is freed side by side: the other masters' drawings and
        // the converted outlines.
        std::jthread freeing([drawn = std::move(vb.drawn), tuples = std::move(vb.tuples)] {});
        vf.converted = {};
        return out;
    } catch (Error& e) {
        if (e.file.empty()) e.file = e.master.empty() ? default_file : source_file(e.master);
        throw;
    }
}

Bytes build_variable_file(const std::string& path, StageTimes& times, const BuildRequest& request) {
    auto t0 = Clock::now();
    auto doc = ufo::read_designspace(path);
    if (!doc) throw Error{.kind = Error::Kind::read, .read = std::move(doc.error())};
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // Each UFO with the layers its sources draw from, the UFOs read side by side; a failure
    // is the one of the first source that names a UFO which cannot be read, as when they were
    // read one after the other.
    std::vector<std::string> files;
    std::map<std::string, ufo::ReadOptions, std::less<>> wanted;
    for (const auto& src : doc->sources) {
        auto [at, added] = wanted.try_emplace(src.filename);
        if (added) {
            files.push_back(src.filename);
            at->second.layers.emplace();
        }
        if (src.layer) at->second.layers->insert(*src.layer);
    }
    std::vector<std::optional<std::expected<ufo::UfoFont, files::ReadError>>> read(files.size());
    if (!doc->axes.empty())
        threads::parallel_for(files.size(), [&](std::size_t i) {
            read[i] = ufo::read_ufo((folder / files[i]).string(), wanted[files[i]]);
            if (*read[i]) (*read[i])->include_folder = std::filesystem::absolute(folder / files[i]).lexically_normal().parent_path().string();
        },
                              {.workers = static_cast<unsigned>(std::min<std::size_t>(files.size(), 16))});
    std::map<std::string, const ufo::UfoFont*, std::less<>> ufos;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (read[i] && *read[i]) ufos.emplace(files[i], &**read[i]);
    Bytes out;
    std::vector<Error> warned;
    try {
        out = build_variable(&*doc, [&](const std::string& filename) -> const ufo::UfoFont& {
            if (auto it = ufos.find(filename); it != ufos.end()) return *it->second;
            const auto i = static_cast<std::size_t>(std::find(files.begin(), files.end(), filename) - files.begin());
            Error e{.kind = Error::Kind::unreadable_source, .name = filename};
            if (i < files.size() && read[i] && !*read[i]) e.read = read[i]->error();
            throw e;
        }, times, t0, with_warnings(request, warned));
    } catch (Error& e) {
        // The UFO the record is in, beside the designspace; else the designspace itself.
        e.file = e.file.empty() ? path : (folder / e.file).string();
        throw;
    }
    for (Error& warning : warned) {
        warning.file = warning.file.empty() ? path : (folder / warning.file).string();
        note_warning(*request.warnings, std::move(warning));
    }
    // The sources are freed side by side too.
    threads::parallel_for(read.size(), [&](std::size_t i) { read[i].reset(); },
                          {.workers = static_cast<unsigned>(std::min<std::size_t>(read.size(), 8))});
    return out;
}

}  // namespace quillery::compile::detail
