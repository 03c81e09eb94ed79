// The compile entry points: from the font model to a binary or one line of text, through UFO
// sources made in memory.
#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>

#include "core/align/align.h"
#include "core/color/color.h"
#include "core/compile/compile.h"
#include "core/compile/detail.h"
#include "core/features/features.h"
#include "core/interp/interp.h"
#include "core/lang/lang.h"
#include "core/model/board.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/poster.h"
#include "core/model/scan.h"
#include "core/model/tables.h"
#include "core/sfnt/sfnt.h"
#include "core/ufo/ufo.h"

namespace quillery::compile {

namespace {

std::optional<Error> cycle_message(const model::Font& font) {
    auto cycle = font.component_cycle();
    if (!cycle) return std::nullopt;
    return Error{.kind = Error::Kind::component_cycle, .glyph = cycle->empty() ? std::string() : cycle->front(), .values = *cycle};
}

Error no_master_text() { return Error{.kind = Error::Kind::no_master}; }

}  // namespace

std::string internal_error_message(bool english, std::string_view cause) {
    return fmt::format(fmt::runtime(lang::tr(english, "le compilateur s'est arrêté sur une erreur interne : {}",
                                             "the compiler stopped on an internal error: {}")),
                       cause.empty() ? "?" : cause);
}

namespace {

// The sources made in memory (what the UFO export would write and reading it would give
// back), then built; a refusal turned into its message.
Result build_in_memory(const model::Font& font, const BuildRequest& request) {
    // A token of the feature code that cannot be made code is named in both languages.
    const std::string code = font.auto_features ? features::regenerated(font) : font.features;
    if (!features::expand_tokens(font, code)) return std::unexpected(Error::worded(features::build_code(font, code).error()));
    // The glyphs whose ink the sources could not merge are said whether or not the build goes on.
    std::vector<std::string> unmerged;
    auto sources = ufo::sources_for_build(font, request.warnings ? &unmerged : nullptr);
    if (!sources) return std::unexpected(Error::worded(std::move(sources.error())));
    detail::note_unmerged(request.warnings, unmerged);
    // A fault in the font's own code, or a warning, is placed in the source's piece of it, where
    // its source keeps the code in pieces; the tokens made plain keep every line where it was.
    const auto in_source_piece = [&](const Error& e) -> std::optional<Error> {
        auto place = features::source_place(font, code, e.line);
        if (!place || e.values.empty()) return std::nullopt;
        using Kind = model::FeaturePiece::Kind;
        return Error{.kind = Error::Kind::source_feature_code, .line = place->line, .name = place->name,
                     .values = {place->kind == Kind::class_ ? "class" : place->kind == Kind::prefix ? "prefix" : "feature",
                                e.values.front(), e.values.size() > 1 ? e.values[1] : e.values.front()}};
    };
    std::vector<Error> warned;
    auto built = build_sources(*sources, nullptr, detail::with_warnings(request, warned));
    for (Error& w : warned) {
        if (w.kind == Error::Kind::feature_code) {
            if (auto placed = in_source_piece(w)) w = std::move(*placed);
            else w.kind = Error::Kind::font_feature_code;
        }
        detail::note_warning(*request.warnings, std::move(w));
    }
    if (built) return std::move(*built);
    Error& e = built.error();
    if (e.kind == Error::Kind::feature_code) {
        if (auto placed = in_source_piece(e)) return std::unexpected(std::move(*placed));
        auto plain = features::expand_tokens(font, font.features);
        if (auto fault = features::syntax_error(plain ? *plain : font.features))
            return std::unexpected(feature_syntax_error(*fault));
        e.kind = Error::Kind::font_feature_code;
    } else if (e.kind == Error::Kind::internal_cause) {
        e.kind = Error::Kind::internal;
        if (e.detail.empty()) e.detail = "?";
    }
    return std::unexpected(std::move(e));
}

}  // namespace

Result compile(const model::Font& font, const BuildRequest& request) {
    if (auto m = cycle_message(font)) return std::unexpected(*m);
    if (font.masters.empty()) return std::unexpected(no_master_text());
    if (!font.axes.empty() && font.masters.size() >= 2) {
        std::vector<detail::InstanceValue> values;
        for (const auto& inst : font.instances)
            for (const auto& [tag, v] : inst.location) values.push_back({inst.name, tag, v, false});
        if (auto fault = detail::design_space_error(font.axes, values)) return std::unexpected(std::move(*fault));
        auto issues = interp::glyph_issues(font);
        if (!issues.empty()) {
            Error e{.kind = Error::Kind::not_interpolable_glyphs, .glyph = issues.front().first,
                    .values = {std::to_string(issues.size())}};
            for (std::size_t i = 0; i < issues.size() && i < 8; ++i) {
                const model::Glyph* g = font.glyph(issues[i].first);
                const auto english = g ? interp::glyph_issue_in(font, *g, false) : std::nullopt;
                e.values.insert(e.values.end(), {issues[i].first, issues[i].second, english.value_or(issues[i].second)});
            }
            return std::unexpected(std::move(e));
        }
        // Without a master at the default every value there would be zero, and two masters at
        // one location leave no way to choose between them: both are refused, not guessed.
        if (!interp::has_default_master(font)) return std::unexpected(Error{.kind = Error::Kind::no_default_master});
        if (auto same = interp::same_location_masters(font))
            return std::unexpected(
                Error{.kind = Error::Kind::same_location, .master = same->second, .values = {same->first, same->second}});
        return build_ttf(font, request);
    }
    return build_ttf(single_master(font, font.masters.front().id), request);
}

Result build_ttf(const model::Font& font, const BuildRequest& request) {
    // Smart components are drawn in first: their outlines vary by their own axes.
    if (std::optional<model::Font> drawn = interp::smart_drawn(font)) return build_ttf(*drawn, request);
    std::optional<model::Font> resolved = align::resolved(font);
    return build_aligned_ttf(resolved ? *resolved : font, request);
}

namespace {

// The font under the names its binary `bytes` gives the glyphs (their production names), for
// the tables that find glyphs by name once the binary is made; `order` is the build's glyph
// order, the glyphs' own names by glyph id. `own`, when given, gets each name given back.
model::Font named_as_binary(model::Font font, const Bytes& bytes, const std::vector<std::string>& order,
                            std::unordered_map<std::string, std::string>* own = nullptr) {
    auto reader = sfnt::Reader::open(bytes);
    if (!reader || order.size() != reader->glyph_count()) return font;
    std::unordered_map<std::string, std::string> binary;
    for (std::size_t i = 0; i < order.size(); ++i) binary.emplace(order[i], reader->glyph_name(static_cast<std::uint32_t>(i)));
    auto rename = [&](std::string& name) {
        if (auto it = binary.find(name); it != binary.end() && !it->second.empty()) {
            if (own) own->emplace(it->second, name);
            name = it->second;
        }
    };
    for (auto& g : font.glyphs) {
        rename(g.name);
        for (auto& layer : g.color_layers) rename(layer.glyph);
    }
    font.reindex();
    return font;
}

}  // namespace

Result build_aligned_ttf(const model::Font& source, const BuildRequest& request) {
    if (std::ranges::none_of(source.glyphs, [](const model::Glyph& g) { return !g.color_layers.empty(); }))
        return build_from_sources(source, request);
    // Glyphs used only as colour layers are compiled too, so that COLR can name them.
    model::Font copy = source;
    for (const auto& name : color::layer_glyphs(copy))
        if (model::Glyph* g = copy.glyph(name)) g->export_ = true;
    // The colour tables find the glyphs by the build's order: the caller's list when it asks.
    std::vector<std::string> own_order;
    BuildRequest ordered = request;
    if (!ordered.glyph_order) ordered.glyph_order = &own_order;
    const std::vector<std::string>& order = *ordered.glyph_order;
    auto built = build_from_sources(copy, ordered);
    if (!built) return built;
    std::unordered_map<std::string, std::string> own;
    std::vector<color::PastPalettes> past;
    auto with_colour = color::add_tables(*built, named_as_binary(std::move(copy), *built, order, &own), &past);
    // Each layer written in the text colour, said by the designer's names for its glyphs.
    auto own_name = [&](const std::string& name) {
        auto it = own.find(name);
        return it != own.end() ? it->second : name;
    };
    if (with_colour && request.warnings)
        for (const color::PastPalettes& p : past) {
            Error e;
            e.kind = Error::Kind::colour_past_palettes;
            e.table = "COLR";
            e.glyph = own_name(p.glyph);
            e.name = own_name(p.layer);
            e.values = {std::to_string(p.index)};
            request.warnings->push_back(std::move(e));
        }
    return detail::worded_result(std::move(with_colour));
}

namespace {

// The font with each glyph's layers cut down to the one under `id`: the other masters'
// drawings are never copied. The bindings list every member, so that a member added to the
// font or to a glyph stops the build here until it is copied too.
model::Font with_one_layer(const model::Font& font, const std::string& id) {
    const auto& [format, info, axes, masters, instances, glyphs, groups, features, rules, fixes, scans, auto_features, feature_writers,
                 classes_from_anchors, cross, modules, liquid, spacing, liquid_masters, posters, boards, palettes, include_folder,
                 name_index, char_index, load_notes, import_report, feature_origin] = font;
    model::Font out;
    out.format = format, out.info = info, out.axes = axes, out.masters = masters, out.instances = instances;
    out.groups = groups, out.features = features, out.rules = rules, out.fixes = fixes, out.scans = scans;
    out.auto_features = auto_features, out.feature_writers = feature_writers, out.classes_from_anchors = classes_from_anchors;
    out.cross = cross, out.modules = modules, out.liquid = liquid, out.spacing = spacing;
    out.liquid_masters = liquid_masters, out.posters = posters, out.boards = boards, out.palettes = palettes;
    out.include_folder = include_folder;
    out.name_index = name_index, out.char_index = char_index, out.load_notes = load_notes, out.import_report = import_report;
    out.feature_origin = feature_origin;
    out.glyphs.reserve(glyphs.size());
    for (const model::Glyph& g : glyphs) {
        const auto& [name, unicodes, layers, export_, mark, note, glyph_modules, glyph_liquid, liquid_base, color_layers, stated,
                     production, smart] = g;
        model::Glyph& copy = out.glyphs.emplace_back();
        copy.name = name, copy.unicodes = unicodes, copy.export_ = export_, copy.mark = mark, copy.note = note;
        copy.modules = glyph_modules, copy.liquid = glyph_liquid, copy.liquid_base = liquid_base, copy.color_layers = color_layers;
        copy.stated = stated, copy.production = production, copy.smart = smart;
        if (auto it = layers.find(id); it != layers.end()) copy.layers.emplace(it->first, it->second);
    }
    return out;
}

}  // namespace

model::Font single_master(const model::Font& font, std::string_view master_id) {
    if (std::optional<model::Font> drawn = interp::smart_drawn(font)) return single_master(*drawn, master_id);
    const model::Master* wanted = font.master(master_id);
    const model::Master* kept_master = wanted ? wanted : font.masters.empty() ? nullptr : &font.masters.front();
    // Rules copy whole layer sets from glyph to glyph, which commutes with keeping one layer
    // of each: the layers are cut first and the rules applied to what is left.
    model::Font copy = kept_master ? with_one_layer(font, kept_master->id) : font;
    copy.cross.reset();
    if (wanted) copy.apply_rules(wanted->location);
    std::vector<model::Master> kept;
    for (const auto& m : copy.masters)
        if (m.id == master_id) kept.push_back(m);
    if (kept.empty() && !font.masters.empty()) kept.push_back(font.masters.front());
    copy.masters = std::move(kept);
    copy.axes.clear();
    copy.instances.clear();
    if (!copy.masters.empty()) copy.masters.front().location.clear();
    copy.reindex();
    return copy;
}

model::Font aligned_master(const model::Font& font, std::string_view master_id) {
    // The reduced font is a copy of our own: its components are aligned in place.
    model::Font single = single_master(font, master_id);
    align::resolve_all(single);
    return single;
}

Result compile_master(const model::Font& font, std::string_view master_id, const BuildRequest& request) {
    if (font.masters.empty()) return std::unexpected(no_master_text());
    return build_aligned_ttf(aligned_master(font, master_id), request);
}

Result compile_instance(const model::Font& font, const model::Location& location, std::string_view name,
                        const BuildRequest& request) {
    if (font.masters.empty()) return std::unexpected(no_master_text());
    model::Instance instance;
    instance.name = std::string(name);
    instance.location = location;
    auto made = instance_font(font, instance);
    if (!made) return std::unexpected(std::move(made.error()));
    detail::note_unmerged(request.warnings, merge_overlaps(*made, false));
    return build_aligned_ttf(*made, request);
}

namespace {

// A source that gives composites the anchors of their components has them worked out in each
// master before an instance is interpolated, as the variable font works them out in each
// master: the anchor then interpolates as a whole and is rounded once, where working it out in
// the instance would add a component's offset and its anchor, each rounded. A glyph whose
// masters would take different anchors, or that has intermediate layers, is left to the
// instance's own working out, so that it still interpolates.
void propagate_in_masters(model::Font& font) {
    if (!font.info.tables->propagate_anchors.value_or(false) || font.masters.size() < 2) return;
    std::vector<std::vector<std::vector<model::Anchor>>> per_master;
    for (const auto& m : font.masters) per_master.push_back(align::propagated_anchors(font, m.id));
    auto names = [](const std::vector<model::Anchor>& anchors) {
        std::vector<std::string> out;
        for (const auto& a : anchors) out.push_back(a.name);
        std::ranges::sort(out);
        return out;
    };
    for (std::size_t gi = 0; gi < font.glyphs.size(); ++gi) {
        model::Glyph& glyph = font.glyphs[gi];
        if (!interp::brace_layers(glyph.layers).empty()) continue;
        std::optional<std::vector<std::string>> shared;
        bool same = true, adds = false;
        for (std::size_t k = 0; k < font.masters.size() && same; ++k) {
            auto layer = glyph.layers.find(font.masters[k].id);
            if (layer == glyph.layers.end()) continue;
            const auto these = names(per_master[k][gi]);
            adds = adds || these.size() != layer->second.anchors.size();
            if (!shared) shared = these;
            else same = *shared == these;
        }
        if (!same || !adds) continue;
        for (std::size_t k = 0; k < font.masters.size(); ++k)
            if (auto layer = glyph.layers.find(font.masters[k].id); layer != glyph.layers.end())
                layer->second.anchors = std::move(per_master[k][gi]);
    }
}

}  // namespace

namespace {

// The feature code with the code of each block of feature `tag` (between the line that opens it
// and the line that closes it) replaced by `code`, as an instance states it for its binary.
std::string with_feature_replaced(const std::string& features, std::string_view tag, std::string_view code) {
    const std::string open = "feature " + std::string(tag) + " {\n", close = "} " + std::string(tag) + ";";
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = features.find(open); at != std::string::npos; at = features.find(open, at + 1)) {
        if (at < from || (at > 0 && features[at - 1] != '\n' && features[at - 1] != ' ' && features[at - 1] != '\t')) continue;
        const std::size_t body = at + open.size();
        // The closing line: a newline, spaces or tabs, and "} tag;".
        std::size_t end = std::string::npos;
        for (std::size_t c = features.find(close, body); c != std::string::npos; c = features.find(close, c + 1)) {
            std::size_t line = c;
            while (line > body && (features[line - 1] == ' ' || features[line - 1] == '\t')) --line;
            if (line > body && features[line - 1] == '\n') {
                end = line - 1;
                break;
            }
        }
        if (end == std::string::npos) break;
        out.append(features, from, body - from);
        out += code;
        if (code.empty() || code.back() != '\n') out += '\n';
        from = end;
        at = end;
    }
    out.append(features, from, std::string::npos);
    return out;
}

}  // namespace

std::expected<model::Font, Error> instance_font(const model::Font& font, const model::Instance& instance) {
    if (font.masters.empty()) return std::unexpected(no_master_text());
    if (!interp::has_default_master(font)) return std::unexpected(Error{.kind = Error::Kind::no_default_master});
    if (auto same = interp::same_location_masters(font))
        return std::unexpected(
            Error{.kind = Error::Kind::same_location, .master = same->second, .values = {same->first, same->second}});
    // Smart components drawn in each master before the instance interpolates them.
    if (std::optional<model::Font> drawn = interp::smart_drawn(font)) return instance_font(*drawn, instance);
    // Each master's components placed first, as the variable font places them: a component
    // that one master places by hand interpolates from the offsets the others align.
    std::optional<model::Font> resolved = align::resolved(font);
    if (font.info.tables->propagate_anchors.value_or(false)) {
        if (!resolved) resolved = font;
        propagate_in_masters(*resolved);
    }
    // Masters that state the caret unevenly: each master's own caret, stated or derived, is
    // interpolated, as the variable font varies it, where one value left out would otherwise
    // leave the instance to derive the whole slope from its own angle.
    if (detail::states_caret_unevenly(font)) {
        if (!resolved) resolved = font;
        detail::state_derived_carets(*resolved);
    }
    auto made = interp::checked_instance(resolved ? *resolved : font, instance.location, instance.name);
    if (!made) return std::unexpected(Error::worded(std::move(made.error())));
    if (!instance.family.empty()) made->info.family = instance.family;
    if (instance.panose) made->info.tables->panose = instance.panose;
    if (instance.fixed_pitch) made->info.tables->fixed_pitch = instance.fixed_pitch;
    if (instance.production_names) made->info.tables->production_names = instance.production_names;
    if (!made->masters.empty())
        model::LineMetrics::each([&](const char*, std::optional<double> model::LineMetrics::* field) {
            if (instance.metrics.*field) made->masters.front().declared.*field = instance.metrics.*field;
        });
    for (const auto& [tag, code] : instance.replaced_features) made->features = with_feature_replaced(made->features, tag, code);
    // The style linking the source states for the instance goes with its binary.
    if (instance.linking_stated && !made->masters.empty()) {
        model::Instance linked = instance;
        linked.name = made->masters.front().name;
        linked.location.clear();
        made->instances = {std::move(linked)};
    }
    align::resolve_all(*made);
    round_placements(*made);
    return std::move(*made);
}

Result compile_instance(const model::Font& font, const model::Instance& instance, const BuildRequest& request) {
    auto made = instance_font(font, instance);
    if (!made) return std::unexpected(std::move(made.error()));
    detail::note_unmerged(request.warnings, merge_overlaps(*made, false));
    return build_aligned_ttf(*made, request);
}

std::vector<OpenContours> open_contour_glyphs(const std::vector<model::Glyph>& glyphs) {
    std::vector<OpenContours> out;
    for (const auto& g : glyphs) {
        if (!g.export_) continue;
        std::size_t count = 0;
        for (const auto& [key, layer] : g.layers) {
            if (layer.ink) continue;
            for (const auto& c : layer.contours) {
                if (c.closed || c.ink) continue;
                auto on = std::count_if(c.nodes.begin(), c.nodes.end(), [](const model::Node& n) { return model::is_on_curve(n.kind); });
                if (on >= 2) ++count;
            }
        }
        if (count > 0) out.push_back({g.name, count});
    }
    return out;
}

std::size_t cmap4_words(const model::Font& font) {
    std::vector<std::pair<std::uint32_t, std::size_t>> pairs;
    std::size_t index = 0;
    for (const auto& g : font.glyphs) {
        if (!g.export_ || g.name == ".notdef") continue;
        ++index;
        for (auto cp : g.unicodes)
            if (cp < 0x10000) pairs.emplace_back(cp, index);
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end(), [](auto& a, auto& b) { return a.first == b.first; }), pairs.end());
    std::size_t words = 0;
    for (std::size_t i = 0; i < pairs.size();) {
        std::size_t run = 1;
        while (i + run < pairs.size() && pairs[i + run].first == pairs[i + run - 1].first + 1 &&
               pairs[i + run].second == pairs[i + run - 1].second + 1)
            ++run;
        words += std::min<std::size_t>(run, 4);
        i += run;
    }
    return words;
}

Result build_from_sources(const model::Font& font, const BuildRequest& request) {
    if (auto m = cycle_message(font)) return std::unexpected(*m);
    if (font.masters.empty()) return std::unexpected(no_master_text());
    if (std::none_of(font.glyphs.begin(), font.glyphs.end(), [](const model::Glyph& g) { return g.export_; }))
        return std::unexpected(Error{.kind = Error::Kind::no_exported_glyph});
    if (cmap4_words(font) > 32000) return std::unexpected(Error{.kind = Error::Kind::bmp_too_large, .table = "cmap"});

    try {
        return build_in_memory(font, request);
    } catch (const std::exception& e) {
        return std::unexpected(internal_error(e.what()));
    } catch (...) {
        return std::unexpected(internal_error("?"));
    }
}

}  // namespace quillery::compile
