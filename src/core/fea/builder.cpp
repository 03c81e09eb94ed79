// The semantic pass over the tree: every rule becomes entries of lookups, in the order and
// grouping that the feature-file syntax defines, then the tables are made from them.
#include "core/fea/builder.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/fea/variation.h"
#include "core/lang/lang.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace quillery::fea {

// Compiles a parsed feature file into font tables. Builder first gathers the mark classes, then
// walks the statements in source order; each rule resolves its glyphs and goes into the lookup
// that get_lookup finds or opens for the current type and flags, and that lookup is listed under
// the current feature and language systems. This running state makes statement order significant.
// Errors are collected rather than thrown, and the output phase starts only if there are none. It
// then builds aalt, names, STAT and BASE, packs the variation store, and writes GPOS, GSUB and
// GDEF, in an order that later steps depend on.
std::vector<uint8_t> make_layout_table(const std::vector<std::unique_ptr<LookupB>>& lookups, bool gpos,
                                       const FeatureLists& features,
                                       const std::map<std::pair<std::string, std::string>, std::string>& required,
                                       const FeatureVariations& variations,
                                       const std::function<std::optional<uint32_t>(otl::Graph&, const std::string&)>& params,
                                       const GlyphMap& glyphs, Words& error);

namespace {

// The glyphs of one statement and the anchor they share; a class may be made of several.
struct MarkClassDef {
    Seq glyphs;
    Anchor anchor;
};
// The union lists a glyph once, where it first appeared. The number of definitions also serves
// add_marks as a sign that the class was added completely.
struct MarkClass {
    std::vector<MarkClassDef> defs;
    Seq all;
    GlyphTable<bool> member;  // the glyphs of `all`
};

// A class may repeat glyphs (a class-to-class substitution pairs them by position), so a
// class built from classes can double at every level: a few lines would ask for billions
// of entries. No real class comes near this bound.
constexpr std::size_t max_class_glyphs = std::size_t{1} << 18;

bool is_upper(const std::string& s) { return s.size() == 1 && s[0] >= 'A' && s[0] <= 'Z'; }
bool is_lower(const std::string& s) { return s.size() == 1 && s[0] >= 'a' && s[0] <= 'z'; }
// Three digits at most keep a range within a thousand names and its ends within what stoi can
// read.
bool is_digits(const std::string& s) {
    if (s.empty() || s.size() > 3) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Tags are compared as four characters, so a shorter one is filled with spaces and a longer one
// cut; "abc" becomes "abc" and one space.
std::string pad_tag(std::string_view t) {
    std::string s(t.substr(0, 4));
    while (s.size() < 4) s.push_back(' ');
    return s;
}

// Numbers of the source are doubles of any size; outside the target type they stop at its limits.
template <typename T>
T saturate(double v) {
    // Converting a double that does not fit is undefined, hence the tests before the cast. For 16
    // unsigned bits, 70000 gives 65535, −3 gives 0 and 12.9 gives 12.
    if (std::isnan(v)) return T{0};
    if (v <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (v >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

// Spreads the entries over a contiguous range of sizes: 11 → −1 and 13 → 2 give start 11, end 13
// and deltas −1, 0, 2. The entries must not be empty, which value and anchor check before calling.
otl::Device to_device(const Device& d) {
    otl::Device out;
    int lo = 65535, hi = 0;
    for (auto [size, delta] : d.entries) {
        lo = std::min(lo, size);
        hi = std::max(hi, size);
    }
    out.start = lo;
    out.end = hi;
    out.deltas.assign(static_cast<std::size_t>(hi - lo + 1), 0);
    for (auto [size, delta] : d.entries) out.deltas[static_cast<std::size_t>(size - lo)] = delta;
    return out;
}

// The statements of one axis of a BASE block.
struct BaseAxis {
    // Pointers into the document, which must outlive them; null means that the statement was not
    // given.
    const Stmt* tags = nullptr;
    const Stmt* scripts = nullptr;
    std::vector<const Stmt*> minmax;
};

// The statements of a STAT block, read and checked.
struct StatBlock {
    struct Axis {
        std::string tag;
        uint16_t ordering = 0;
        const Stmt* st = nullptr;
    };
    std::vector<Axis> axes;
    // At most one of these two is set: read_stat refuses a second fallback name in either form.
    const Stmt* elided = nullptr;
    std::optional<uint16_t> elided_id;
    std::vector<const Stmt*> values;

    // The position among the DesignAxis statements is also the axis index written into the axis
    // values; −1 when the tag is not declared.
    int axis_index(const std::string& tag) const {
        for (std::size_t i = 0; i < axes.size(); ++i)
            if (axes[i].tag == tag) return static_cast<int>(i);
        return -1;
    }
};

// Lookups are owned by lookups_, while features, names and contextual rules point to them. The
// pointers stay valid when that vector grows or is rebuilt, because each lookup has its own
// allocation. The document, glyph map, axes and output are held by reference and must outlive the
// builder.
class Builder {
public:
    Builder(const Document& doc, const GlyphMap& glyphs, BuildOutput& out, const std::vector<Axis>& axes)
        : doc_(doc), glyphs_(glyphs), out_(out), axes_(axes) {
        if (!axes.empty()) {
            std::vector<std::string> tags;
            for (auto& a : axes) tags.push_back(pad_tag(a.tag));
            // The store exists only for a font with axes; variable returns before touching it when
            // there are none.
            store_.emplace(std::move(tags));
        }
    }

    void run() {
        // Done ahead of the statements so that a positioning rule may name a mark class that is
        // defined, or extended, further down.
        collect_mark_classes(doc_.statements);
        // Class definitions are written into the innermost scope, so one must exist before the
        // first statement.
        scopes_.emplace_back();
        for (const Stmt& st : doc_.statements) statement(st);
    }

    void finish(bool validate_only, const std::vector<uint16_t>& existing_names);

private:
    const Document& doc_;
    const GlyphMap& glyphs_;
    BuildOutput& out_;

    std::vector<std::map<std::string, Seq, std::less<>>> scopes_;
    std::map<std::string, MarkClass, std::less<>> mark_classes_;
    // Names in the order in which they were first defined, which the map does not keep.
    std::vector<std::string> mark_class_order_;

    std::vector<std::pair<std::string, std::string>> default_langsys_;
    bool seen_non_dflt_ = false;
    // Where a new lookup is listed. A feature starts with the declared defaults, and a script or
    // language statement narrows this to one pair.
    std::vector<std::pair<std::string, std::string>> language_systems_;
    std::string script_;
    // Copied into a lookup when it is created; a change makes the next rule open another lookup.
    uint16_t lookupflag_ = 0;
    std::optional<uint16_t> filter_set_;
    bool in_feature_ = false;
    std::string feature_;
    // Empty outside a named block. Inside one it makes get_lookup refuse a second lookup.
    std::string lookup_name_;
    bool lookup_extension_ = false;
    // The lookup that the next rule may join. Setting it to null ends the grouping, which is done
    // wherever a block, script, language or reference separates rules.
    LookupB* cur_ = nullptr;
    // In creation order, except that build_aalt puts its own lookups in front.
    std::vector<std::unique_ptr<LookupB>> lookups_;
    // The value is null for a lookup that is declared but has no rule so far.
    std::map<std::string, LookupB*, std::less<>> named_;
    std::set<std::string, std::less<>> declared_;  // named lookups, also empty ones
    // Declared before features_, whose lists take their memory from it, so it is also destroyed
    // after them.
    Arena lists_arena_;
    FeatureLists features_{&lists_arena_};
    // The lists of features_ that a new lookup of the current language systems joins, found
    // once per change of language systems rather than once per lookup (a feature often has a
    // dozen systems). Stale whenever language_systems_, feature_ or features_ change.
    std::vector<std::pmr::vector<LookupB*>*> targets_;
    bool targets_stale_ = true;
    // The required feature of a script and language pair; language refuses a second one.
    std::map<std::pair<std::string, std::string>, std::string> required_;
    std::vector<std::pair<Span, std::string>> aalt_features_;
    // Alternates as they are met: aalt's own rules first, then the named features. Kept as
    // (glyph, alternate) pairs, repeats and all; build_aalt groups them by glyph.
    struct Alternates {
        std::vector<std::pair<G, G>> pairs;
        void add(G g, G alt) { pairs.emplace_back(g, alt); }
    };
    Alternates aalt_alternates_;
    bool has_aalt_ = false;
    bool aalt_extension_ = false;  // a block of aalt says useExtension

    // Numbered from 1, because a zero high byte in the lookup flag means no mark attachment class.
    // Equal sets share a number whatever the order in which their glyphs were written.
    std::map<std::set<G>, uint16_t> mark_attach_ids_;
    std::map<G, uint16_t> mark_attach_;
    // Numbered from 0, as positions in the list of mark glyph sets that build_gdef writes.
    std::map<std::set<G>, uint16_t> filter_sets_;

    std::map<G, uint16_t> glyph_class_defs_;
    std::map<G, std::set<int>> attach_points_;
    // A caret at a position, which a variation device moves when it is given as a variable value.
    struct Caret {
        int value = 0;
        std::optional<otl::Device> device;
    };
    std::map<G, std::vector<Caret>> caret_coords_;
    std::map<G, std::vector<int>> caret_points_;

    std::optional<std::array<double, 4>> size_params_;
    // Names wait here until the source has been read, since free IDs can be chosen only when the
    // IDs already in use are known. The tag and key decide how build_names finds the ID.
    struct PendingName {
        std::string tag;  // empty for numeric ids
        std::string key;  // cvParameters entry
        uint16_t id = 0;
        NameEntry entry;
    };
    std::vector<PendingName> names_;
    std::set<std::string> feature_names_tags_;
    std::set<std::string> cv_tags_;
    // How many ParamUILabelNameID blocks a feature has had so far; it numbers their keys.
    std::map<std::string, int> cv_named_params_;
    std::map<std::string, std::vector<uint32_t>> cv_chars_;
    std::map<std::string, uint16_t> feature_name_ids_;
    std::map<std::pair<std::string, std::string>, uint16_t> cv_name_ids_;
    // These point to the block in the document; a later non-empty block of the same kind takes the
    // place of an earlier one.
    const Stmt* stat_ = nullptr;
    const Stmt* base_ = nullptr;
    const std::vector<Axis>& axes_;
    std::optional<var::StoreBuilder> store_;
    // Source and offset of values already reported, because one value is read again for each glyph
    // or lookup it applies to.
    std::set<std::pair<uint16_t, uint32_t>> var_errors_;
    // The model of each list of user locations a variable value was given at (in the order of
    // its masters), with its supports past the default's: made once per list.
    struct VarModel {
        std::optional<var::Model> model;
        std::vector<var::Region> supports;
        std::optional<std::vector<std::size_t>> regions;  // their places in the store, once a value is stored
    };
    std::map<std::vector<std::vector<double>>, VarModel> var_models_;
    // The model of the last list of locations met (`var_last_flat_`, end when none yet), and
    // the room of the value being read, kept from value to value.
    std::map<std::vector<std::vector<double>>, VarModel>::iterator var_last_ = var_models_.end();
    std::vector<double> var_last_flat_, var_flat_, var_values_;
    std::vector<int> var_rounded_;
    std::vector<std::string> var_tags_;
    FeatureVariations variations_;
    // The glyphs of the rule being built, kept from rule to rule so that their room is reused
    // (rules do not nest).
    std::vector<Seq> rule_prefix_, rule_input_, rule_suffix_, rule_repl_;
    std::vector<std::pair<G, G>> rule_mapping_;

    // Pairs each glyph of `from` with `to(i)` in input order into `out`: a glyph given twice
    // keeps its first place and takes its last replacement.
    template <class To>
    static void pair_up(const Seq& from, To to, std::vector<std::pair<G, G>>& out) {
        // With a, b, a paired with x, y, z the result is a → z, b → y. Up to 16 glyphs a linear
        // search does; longer lists use a table by glyph so that the cost stays linear.
        out.clear();
        if (from.size() <= 16) {
            for (std::size_t i = 0; i < from.size(); ++i) {
                auto it = std::find_if(out.begin(), out.end(), [&](auto& p) { return p.first == from[i]; });
                if (it != out.end()) it->second = to(i);
                else out.emplace_back(from[i], to(i));
            }
            return;
        }
        GlyphTable<std::uint32_t> place;  // glyph → its place in `out`, plus one
        for (std::size_t i = 0; i < from.size(); ++i) {
            std::uint32_t& at = place[from[i]];
            // Zero means not seen yet, which is why places are stored plus one.
            if (at != 0) {
                out[at - 1].second = to(i);
            } else {
                out.emplace_back(from[i], to(i));
                at = static_cast<std::uint32_t>(out.size());
            }
        }
    }

    // Recording an error does not stop the walk, so one build can report several; build tests the
    // list before it goes on to the output.
    void error(Span span, Words text) { out_.errors.push_back(make_diagnostic(doc_, span, std::move(text))); }
    void warning(Span span, Words text) {
        out_.warnings.push_back(make_diagnostic(doc_, span, std::move(text), Level::warning));
    }

    // ---- Glyphs ----

    void collect_mark_classes(const Stmts& list) {
        // Descends into feature and lookup blocks, as a mark class defined there is visible to the
        // whole document.
        for (const Stmt& st : list) {
            if (st.kind == StmtKind::mark_class) {
                auto glyphs = resolve(*st.glyphs, false);
                if (!glyphs) continue;
                // Further statements with the same name extend the class instead of replacing it.
                auto [it, fresh] = mark_classes_.try_emplace(st.name);
                if (fresh) mark_class_order_.push_back(st.name);
                MarkClass& mc = it->second;
                // A glyph of an earlier definition of the class is an error; the union keeps
                // the order in which glyphs first appear. Looked up by glyph id, so a class
                // defined in many statements stays linear in its size.
                for (G g : *glyphs) {
                    if (mc.member[g]) {
                        error(st.glyphs->span, msg("le glyphe « {} » est déjà dans la classe de marques @{}",
                                                   "glyph \"{}\" is already defined in mark class @{}", glyphs_.name(g), st.name));
                    }
                }
                // A second pass on purpose: had the first loop marked glyphs as it went, a glyph
                // repeated inside one statement would be reported as belonging to an earlier one.
                for (G g : *glyphs) {
                    bool& seen = mc.member[g];
                    if (!seen) {
                        seen = true;
                        mc.all.push_back(g);
                    }
                }
                mc.defs.push_back({*glyphs, st.anchors[0]});
            } else if (st.kind == StmtKind::feature || st.kind == StmtKind::lookup_block) {
                collect_mark_classes(st.body);
            }
        }
    }

    bool class_too_large(Span span) {
        // Returns false in all cases, so that resolve_into can report and fail in one statement.
        error(span, msg("classe de glyphes trop grande : plus de {} glyphes", "glyph class too large: more than {} glyphs",
                        max_class_glyphs));
        return false;
    }

    // Reports an unknown name at the given place, so callers only need to note the failure.
    std::optional<G> glyph(std::string_view name, Span span) {
        auto id = glyphs_.find(name);
        if (!id) {
            error(span, msg("le glyphe « {} » n’est pas dans la fonte", "glyph \"{}\" is not in the font", name));
            return std::nullopt;
        }
        return id;
    }

    // Strips what the two names share at both ends and counts through the part that differs. From
    // A.sc to C.sc the tail is ".sc" and the differing part runs from A to C, giving A.sc, B.sc,
    // C.sc.
    bool range(const GlyphItem& item, Seq& out) {
        const std::string_view a = item.a, b = item.b;
        auto bad = [&](Words text) {
            error(item.span, std::move(text));
            return false;
        };
        if (a.size() != b.size())
            return bad(msg("intervalle invalide : « {} » et « {} » doivent avoir la même longueur",
                           "bad range: \"{}\" and \"{}\" should have the same length", a, b));
        std::size_t pre = 0;
        while (pre < a.size() && a[pre] == b[pre]) ++pre;
        // Limited to what the common prefix left over, so that the two parts cannot overlap in
        // names with repeated letters.
        std::size_t suf = 0;
        while (suf < a.size() - pre && a[a.size() - 1 - suf] == b[b.size() - 1 - suf]) ++suf;
        const std::string ra(a.substr(pre, a.size() - pre - suf)), rb(b.substr(pre, b.size() - pre - suf));
        const std::string head(a.substr(0, pre)), tail(a.substr(a.size() - suf));
        // Both parts have the same length here, so comparing them as text gives their order. Equal
        // names leave two empty parts and are refused as well.
        if (ra >= rb) return bad(words("le début de l’intervalle doit précéder sa fin", "start of range must be smaller than its end"));
        std::vector<std::string> names;
        if ((is_upper(ra) && is_upper(rb)) || (is_lower(ra) && is_lower(rb))) {
            for (char c = ra[0]; c <= rb[0]; ++c) names.push_back(head + c + tail);
        } else if (is_digits(ra) && is_digits(rb) && ra.size() == rb.size()) {
            const int lo = std::stoi(ra), hi = std::stoi(rb);
            for (int i = lo; i <= hi; ++i) {
                // The width keeps leading zeros: from 08 to 11 the names contain 08, 09, 10, 11.
                std::string num = fmt::format("{:0{}d}", i, ra.size());
                names.push_back(head + num + tail);
            }
        } else {
            return bad(msg("intervalle invalide : « {}-{} »", "bad range: \"{}-{}\"", a, b));
        }
        bool good = true;
        // Goes on after a missing glyph, so that all the gaps of the range are reported together.
        for (auto& n : names) {
            auto id = glyph(n, item.span);
            if (id) out.push_back(*id);
            else good = false;
        }
        return good;
    }

    // Glyph classes hide a mark class of the same name. The pointer leads into the builder's own
    // maps and is meant for immediate use, as defining the class again replaces the contents.
    const Seq* find_class(std::string_view name) const {
        for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
            auto f = it->find(name);
            if (f != it->end()) return &f->second;
        }
        auto m = mark_classes_.find(name);
        if (m != mark_classes_.end()) return &m->second.all;
        return nullptr;
    }

    // Without report_classes an unknown class fails silently, as in the early pass over mark
    // classes; an unknown glyph is still reported.
    std::optional<Seq> resolve(const GlyphExpr& e, bool report_classes = true) {
        Seq out;
        if (!resolve_into(e, out, report_classes)) return std::nullopt;
        return out;
    }

    // The glyphs of `e` into `out` (emptied first, its room kept); false (and `out` empty) on error.
    bool resolve_into(const GlyphExpr& e, Seq& out, bool report_classes = true) {
        out.clear();
        bool good = true;
        for (const GlyphItem& item : e.items) {
            switch (item.kind) {
            case GlyphItem::Kind::glyph: {
                auto id = glyph(item.a, item.span);
                if (id) out.push_back(*id);
                else good = false;
                break;
            }
            case GlyphItem::Kind::cid: {
                // CIDs are looked up as names with five digits, so 34 becomes cid00034.
                auto id = glyph(fmt::format("cid{:05d}", item.cid_a), item.span);
                if (id) out.push_back(*id);
                else good = false;
                break;
            }
            case GlyphItem::Kind::cid_range: {
                // The order of the ends is tested first, because the unsigned subtraction would
                // wrap round for a reversed range.
                if (item.cid_a > item.cid_b || item.cid_b - item.cid_a > 65535) {
                    error(item.span, words("le début de l’intervalle doit précéder sa fin", "start of range must be smaller than its end"));
                    good = false;
                    break;
                }
                for (uint32_t c = item.cid_a; c <= item.cid_b; ++c) {
                    auto id = glyph(fmt::format("cid{:05d}", c), item.span);
                    if (id) out.push_back(*id);
                    else good = false;
                }
                break;
            }
            case GlyphItem::Kind::range:
                if (!range(item, out)) good = false;
                break;
            case GlyphItem::Kind::cls: {
                const Seq* c = find_class(item.a);
                if (!c) {
                    if (report_classes)
                        error(item.span, msg("classe de glyphes @{} inconnue", "unknown glyph class @{}", item.a));
                    good = false;
                } else if (out.size() + c->size() > max_class_glyphs) {
                    // Tested before the copy, so a class built from large classes never grows past
                    // the bound even for a moment.
                    out.clear();
                    return class_too_large(item.span);
                } else {
                    out.insert(out.end(), c->begin(), c->end());
                }
                break;
            }
            }
            // Ranges and single glyphs append without a test of their own, so the size is checked
            // again after each item.
            if (out.size() > max_class_glyphs) {
                out.clear();
                return class_too_large(item.span);
            }
        }
        if (!good) out.clear();
        return good;
    }

    // One list per expression; the lists `out` already holds are refilled in place.
    bool resolve_all(const GlyphExprs& list, std::vector<Seq>& out) {
        bool good = true;
        // Resizing keeps the storage of the lists that remain. All expressions are resolved even
        // after a failure, so that their errors appear together.
        out.resize(list.size());
        for (std::size_t i = 0; i < list.size(); ++i)
            if (!resolve_into(list[i], out[i])) good = false;
        return good;
    }

    // ---- Values and anchors ----

    // <NULL> is an empty value record (format 0), in a pair as well: the side written <NULL>
    // takes value format 0, like a side without a record. A missing one is no value at all.
    std::optional<otl::Value> value(const std::optional<ValueRecord>& v, bool pair_context, bool vertical) {
        if (v && v->is_null) return pair_context ? std::nullopt : std::optional<otl::Value>(otl::Value{});
        if (!v) {
            if (!pair_context) return std::nullopt;
            otl::Value z;
            // The format bits follow the order of the four fields: 1 and 2 for x and y placement,
            // 4 and 8 for x and y advance. A side without a record thus gets a zero advance along
            // the writing direction.
            z.format = vertical ? 8 : 4;
            return z;
        }
        otl::Value out;
        const int vals[4] = {v->x_placement, v->y_placement, v->x_advance, v->y_advance};
        for (int i = 0; i < 4; ++i) {
            const bool has_device = v->devices[i] && !v->devices[i]->entries.empty();
            if (v->vars[i]) {
                // A variable value is written even when its default is zero.
                out.format |= static_cast<uint16_t>(1u << i);
                std::optional<otl::Device> dev;
                // Passes on whether a device table was written too, since the two cannot be
                // combined and variable reports it.
                out.v[i] = variable(*v->vars[i], has_device, dev);
                if (dev) {
                    // The device bits lie four places above the value bits: an x advance is 4 and
                    // its device 0x40.
                    out.format |= static_cast<uint16_t>(0x10u << i);
                    out.dev[i] = std::move(dev);
                }
                continue;
            }
            // A zero field stays out of the format, so a record of 0, 0, −20, 0 has format 4.
            if (vals[i] != 0) {
                out.format |= static_cast<uint16_t>(1u << i);
                out.v[i] = vals[i];
            }
            if (has_device) {
                out.format |= static_cast<uint16_t>(0x10u << i);
                out.dev[i] = to_device(*v->devices[i]);
            }
        }
        // A pair record made of zeros still keeps one advance field, which tells it from a null
        // record with format 0.
        if (pair_context && out.format == 0) out.format = v->vertical ? 8 : 4;
        return out;
    }

    // A null anchor gives an empty result, which is not the same as an anchor at 0, 0. Cursive
    // rules store both ends and use it for a side without a connection.
    AnchorOpt anchor(const Anchor& a) {
        if (a.is_null) return std::nullopt;
        otl::Anchor out;
        out.x = a.x;
        out.y = a.y;
        out.point = a.contour_point;
        const bool x_device = a.x_device && !a.x_device->entries.empty();
        const bool y_device = a.y_device && !a.y_device->entries.empty();
        if (x_device) out.dx = to_device(*a.x_device);
        if (y_device) out.dy = to_device(*a.y_device);
        // Runs after the static coordinates and devices have been set, because a variable value
        // replaces both: the coordinate takes the value at the default location and the device its
        // index in the store.
        if (a.x_var) out.x = variable(*a.x_var, x_device, out.dx);
        if (a.y_var) out.y = variable(*a.y_var, y_device, out.dy);
        // Variation devices replace a contour point, which only hints at a static position.
        if ((a.x_var && out.dx) || (a.y_var && out.dy)) out.point.reset();
        return out;
    }

    // ---- Variable values ----

    void error_once(Span span, Words text) {
        // The pair is inserted first and the error added only if it was new.
        if (var_errors_.insert({span.source, span.begin}).second) error(span, std::move(text));
    }

    // The default value of `s`; when it varies, `device` becomes the index of its deltas in the
    // variation store (provisional until the store is packed).
    int variable(const VarScalar& s, bool has_device, std::optional<otl::Device>& device) {
        // Stages: complete each location with the axis defaults, drop repeats, find the default
        // value, get the model for that list of locations, then store the rounded deltas. Each
        // failure is reported and gives 0 without a device, and a reported error keeps the tables
        // from being written.
        if (has_device) {
            error_once(s.span, words("une valeur ne peut avoir à la fois un device et une valeur variable",
                                       "a value cannot have both a device table and a variable value"));
            return 0;
        }
        if (axes_.empty()) {
            error_once(s.span, words("valeur variable dans une fonte sans axes", "variable value in a font without axes"));
            return 0;
        }
        // Full user locations, in axis order, one after the other in `flat`; a location given
        // twice keeps its last value. The lists are kept from value to value: a font's values
        // are given at a few lists of locations, mostly the same one.
        const std::size_t dims = axes_.size();
        // The padded tags are the same for all values, so they are made at the first one.
        if (var_tags_.size() != dims) {
            var_tags_.clear();
            for (auto& a : axes_) var_tags_.push_back(pad_tag(a.tag));
        }
        std::vector<double>& flat = var_flat_;
        std::vector<double>& values = var_values_;
        flat.clear();
        values.clear();
        for (auto& [loc, value] : s.masters) {
            const std::size_t at = flat.size();
            // A master names only the axes it moves. With defaults of 400 and 100, a master that
            // sets just the first axis to 700 is stored as 700, 100.
            for (auto& a : axes_) flat.push_back(a.default_value);
            for (auto& [tag, user] : loc) {
                auto it = std::find(var_tags_.begin(), var_tags_.end(), tag);
                if (it == var_tags_.end()) {
                    error_once(s.span, msg("axe « {} » inconnu de la fonte", "the font has no axis \"{}\"", trim(tag)));
                    return 0;
                }
                flat[at + static_cast<std::size_t>(it - var_tags_.begin())] = user;
            }
            // Steps through the earlier locations one block of coordinates at a time. On a match
            // the value is overwritten there and the block just added is dropped, which keeps flat
            // and values in step.
            std::size_t found = 0;
            while (found < at && !std::equal(flat.begin() + static_cast<std::ptrdiff_t>(found),
                                             flat.begin() + static_cast<std::ptrdiff_t>(found + dims),
                                             flat.begin() + static_cast<std::ptrdiff_t>(at)))
                found += dims;
            if (found < at) {
                values[found / dims] = value;
                flat.resize(at);
            } else {
                values.push_back(value);
            }
        }
        // One master must sit exactly at the default of all axes: its value is written as the
        // static number and the deltas are relative to it.
        std::size_t def = 0;
        const std::size_t count = values.size();
        auto is_default = [&](std::size_t k) {
            for (std::size_t i = 0; i < dims; ++i)
                if (!(flat[k * dims + i] == axes_[i].default_value)) return false;
            return true;
        };
        while (def < count && !is_default(def)) ++def;
        if (def == count) {
            error_once(s.span, words("la valeur à l’emplacement par défaut manque", "the value at the default location is missing"));
            return 0;
        }
        const int default_value = static_cast<int>(values[def]);
        // The same value everywhere needs no device and leaves nothing in the store.
        if (std::all_of(values.begin(), values.end(), [&](double v) { return v == values[0]; })) return default_value;
        // Values mostly use the locations of the value before them; comparing the flat list avoids
        // building the nested key for the map.
        if (var_last_ == var_models_.end() || var_last_flat_ != flat) {
            std::vector<std::vector<double>> locations(count);
            for (std::size_t k = 0; k < count; ++k)
                locations[k].assign(flat.begin() + static_cast<std::ptrdiff_t>(k * dims),
                                    flat.begin() + static_cast<std::ptrdiff_t>((k + 1) * dims));
            auto cached = var_models_.find(locations);
            if (cached == var_models_.end()) {
                std::vector<var::Location> normalized;
                for (auto& full : locations) {
                    var::Location l;
                    for (std::size_t i = 0; i < dims; ++i) l.emplace_back(var_tags_[i], var::normalize(axes_[i], full[i]));
                    // Sorted by tag so that the locations handed to the model do not depend on the
                    // order of the axes in the font.
                    std::sort(l.begin(), l.end());
                    normalized.push_back(std::move(l));
                }
                VarModel made{var::Model::make(normalized), {}};
                // The first support belongs to the default and has no delta to store. round_deltas
                // skips the first delta likewise, so regions and deltas match one to one.
                if (made.model) made.supports.assign(made.model->supports().begin() + 1, made.model->supports().end());
                cached = var_models_.emplace(std::move(locations), std::move(made)).first;
            }
            var_last_ = cached;
            var_last_flat_ = flat;
        }
        const auto cached = var_last_;
        const std::optional<var::Model>& model = cached->second.model;
        if (!model) {
            error_once(s.span, words("deux emplacements de cette valeur se confondent dans les limites des axes",
                                       "two locations of this value fall on the same point within the axes' limits"));
            return 0;
        }
        if (!round_deltas(s, model->deltas(values))) return 0;
        otl::Device d;
        d.variation = true;
        VarModel& stored = cached->second;
        // The regions enter the store with the first value that has passed the rounding check, so
        // a list whose values all fail adds nothing.
        if (!stored.regions) stored.regions = store_->regions(stored.supports);
        d.var_index = store_->store(*stored.regions, var_rounded_);
        device = d;
        return default_value;
    }

    // The deltas of a variable value past the default's, rounded into `var_rounded_`; false,
    // with the error said, for one past 16 bits: the store holds deltas in 16 bits, and its
    // long form is one the sanitizers reject.
    bool round_deltas(const VarScalar& s, const std::vector<double>& deltas) {
        var_rounded_.clear();
        // Starts after the default's entry, whose value is already in the lookup itself.
        for (std::size_t i = 1; i < deltas.size(); ++i) {
            const double d = std::round(deltas[i]);
            // Written as a negated range test so that NaN is refused too.
            if (!(d >= -32768.0 && d <= 32767.0)) {
                error_once(s.span, msg("l’écart de variation {} de cette valeur ne tient pas dans 16 bits (de −32768 à 32767)",
                                       "the variation delta {} of this value does not fit in 16 bits (−32768 to 32767)", d));
                return false;
            }
            var_rounded_.push_back(static_cast<int>(d));
        }
        return true;
    }

    // ---- Lookups ----

    // A contextual rule over one input class whose inline lookup is `sub`, its lists made in
    // place (a braced list would copy each of them once more).
    static ChainRule inline_rule(const std::vector<Seq>& prefix, Seq input, const std::vector<Seq>& suffix, LookupB* sub) {
        ChainRule r;
        r.prefix = prefix;
        r.glyphs.push_back(std::move(input));
        r.suffix = suffix;
        r.lookups.emplace_back(1, sub);
        r.inline_lookups = true;
        return r;
    }

    // Whether `list` holds `l` alone (compared in place of a list made for the comparison).
    static bool is_only(const std::vector<LookupB*>& list, const LookupB* l) { return list.size() == 1 && list[0] == l; }

    // Only creates the lookup. It neither becomes the current one nor joins a feature, which is
    // left to get_lookup; that difference is what chained_lookup uses.
    LookupB* new_lookup(bool gpos, int type, Span span) {
        auto l = std::make_unique<LookupB>();
        l->gpos = gpos;
        l->type = type;
        l->flag = lookupflag_;
        l->filter_set = filter_set_;
        l->extension = lookup_extension_;
        l->span = span;
        // Opens the first segment at once, since the rules write to the last one without checking.
        // Types stored as rules or pairs begin with empty lists.
        if (!gpos && type <= 3) l->segments.emplace_back();
        else if (!gpos && type == 4) l->lig_segments.emplace_back();
        else if (gpos && type == 3) l->cursive_segs.emplace_back();
        else if (gpos && type >= 4 && type <= 6) l->mark_segs.emplace_back();
        lookups_.push_back(std::move(l));
        return lookups_.back().get();
    }

    void add_to_feature(LookupB* l) {
        if (targets_stale_) {
            targets_.clear();
            // Indexing creates the list of a language system that has none yet, so the feature
            // then exists there.
            for (auto& [script, lang] : language_systems_) targets_.push_back(&features_[FeatureKey{script, lang, feature_}]);
            targets_stale_ = false;
        }
        // The pointers lead into features_, hence the need to mark them stale whenever that map is
        // swapped.
        for (auto* list : targets_) {
            if (list->empty()) list->reserve(8);
            list->push_back(l);
        }
    }

    // Consecutive rules share a lookup as long as table, type, flags and filter set agree. Null
    // means that an error was reported, and callers drop the rule.
    LookupB* get_lookup(bool gpos, int type, Span span) {
        if (cur_ && cur_->gpos == gpos && cur_->type == type && cur_->flag == lookupflag_ && cur_->filter_set == filter_set_)
            return cur_;
        // A named lookup is referred to as one object, so it cannot be split when the type or the
        // flags change.
        if (!lookup_name_.empty() && cur_) {
            error(span, words("dans un bloc lookup nommé, toutes les règles doivent avoir le même type et les mêmes drapeaux",
                                "within a named lookup block, all rules must be of the same lookup type and flag"));
            return nullptr;
        }
        cur_ = new_lookup(gpos, type, span);
        if (!lookup_name_.empty()) named_[lookup_name_] = cur_;
        // A lookup made in a standalone block stays out of all features until a reference lists
        // it.
        if (in_feature_) add_to_feature(cur_);
        return cur_;
    }

    // For lookups reached through a contextual rule. Leaving the current lookup alone lets the
    // next contextual rule join the same chain, and staying out of the feature keeps the
    // substitution from applying without its context.
    LookupB* chained_lookup(bool gpos, int type, Span span) { return new_lookup(gpos, type, span); }

    std::vector<std::pair<std::string, std::string>> default_systems() const {
        // Without any languagesystem statement, rules are listed under the default script and
        // language.
        if (default_langsys_.empty()) return {{"DFLT", "dflt"}};
        return default_langsys_;
    }

    // ---- Statements ----

    void statement(const Stmt& st) {
        switch (st.kind) {
        case StmtKind::language_system: language_system(st); break;
        case StmtKind::class_def: {
            auto s = resolve(*st.glyphs);
            // A class that fails to resolve is still defined, as empty, so that its uses do not
            // each report an unknown class.
            scopes_.back()[st.name] = s ? std::move(*s) : Seq{};
            break;
        }
        // Already read by collect_mark_classes.
        case StmtKind::mark_class: break;
        case StmtKind::feature: feature(st); break;
        case StmtKind::lookup_block: lookup_block(st); break;
        case StmtKind::lookup_ref: lookup_ref(st); break;
        case StmtKind::lookupflag: set_lookupflag(st); break;
        case StmtKind::script: set_script(st); break;
        case StmtKind::language: set_language(st); break;
        case StmtKind::subtable: subtable(st); break;
        case StmtKind::feature_ref:
            if (feature_ != "aalt") error(st.span, words("les références de features ne sont permises que dans « feature aalt »",
                                                            "feature references are only allowed inside \"feature aalt\""));
            else aalt_features_.emplace_back(st.span, st.name);
            break;
        case StmtKind::sub: substitution(st); break;
        case StmtKind::pos: position(st); break;
        case StmtKind::ignore_sub:
        case StmtKind::ignore_pos: ignore(st); break;
        case StmtKind::size_parameters:
            if (feature_ != "size") {
                error(st.span, msg("« parameters » n’est pas permis dans « feature {} »",
                                   "parameters statements are not allowed within \"feature {}\"", feature_));
                break;
            }
            size_params_ = std::array<double, 4>{st.numbers[0], st.numbers[1], st.numbers[2], st.numbers[3]};
            // The size feature has no lookups, so its empty lists must be created for it to exist
            // at all.
            for (auto& [script, lang] : language_systems_) features_[FeatureKey{script, lang, feature_}];
            break;
        case StmtKind::size_menu_name:
        case StmtKind::feature_names:
            // The names of one feature are queued under its tag, without a key, and will share one
            // ID.
            for (auto& e : st.names) names_.push_back({feature_, "", 0, e});
            feature_names_tags_.insert(feature_);
            break;
        case StmtKind::cv_parameters: cv_parameters(st); break;
        case StmtKind::table: table(st); break;
        case StmtKind::table_field: break;
        case StmtKind::condition_set: condition_set(st); break;
        case StmtKind::variation: variation(st); break;
        }
    }

    // Enforces the order of declarations: the default pair first, then other languages of the DFLT
    // script, then the other scripts. A refused statement is not recorded.
    void language_system(const Stmt& st) {
        const std::pair<std::string, std::string> key{st.name, st.name2};
        if (key.first == "DFLT" && key.second == "dflt" && !default_langsys_.empty()) {
            error(st.span, words("« languagesystem DFLT dflt » doit être le premier des languagesystem",
                                   "if \"languagesystem DFLT dflt\" is present, it must be the first of the languagesystem statements"));
            return;
        }
        if (key.first == "DFLT") {
            if (seen_non_dflt_) {
                error(st.span, words("les languagesystem du script « DFLT » doivent précéder tous les autres",
                                       "languagesystems using the \"DFLT\" script tag must precede all other languagesystems"));
                return;
            }
        } else {
            seen_non_dflt_ = true;
        }
        if (std::find(default_langsys_.begin(), default_langsys_.end(), key) != default_langsys_.end()) {
            error(st.span, msg("« languagesystem {} {} » est déjà donné", "\"languagesystem {} {}\" has already been specified",
                               trim(key.first), trim(key.second)));
            return;
        }
        default_langsys_.push_back(key);
    }

    static std::string trim(std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }

    void feature(const Stmt& st) {
        // The block is built into lists of its own and then joined to the earlier ones, so a
        // feature may be written in several blocks without the language statements of one
        // affecting the lookups of another.
        auto added = feature_body(st);
        // Language systems new to the feature move over as they are; the others (a feature
        // written in several blocks) gain the lookups of this block.
        features_.merge(added);
        // After the merge, added holds just the keys that were present before; their lookups go
        // after the existing ones, in source order.
        for (auto& [key, list] : added) {
            auto& dest = features_[key];
            dest.insert(dest.end(), list.begin(), list.end());
        }
    }

    void condition_set(const Stmt& st) {
        if (axes_.empty()) {
            error(st.span, words("jeu de conditions dans une fonte sans axes", "condition set in a font without axes"));
            return;
        }
        if (std::any_of(variations_.sets.begin(), variations_.sets.end(), [&](auto& s) { return s.name == st.name; })) {
            error(st.span, msg("jeu de conditions « {} » déjà défini", "condition set \"{}\" is already defined", st.name));
            return;
        }
        FeatureVariations::Set set;
        set.name = st.name;
        std::vector<std::pair<std::string, FeatureVariations::Condition>> by_tag;
        for (auto& c : st.locations) {
            // The index stored is the axis's position in the font, while the ends of the range are
            // stored as normalized coordinates.
            auto it = std::find_if(axes_.begin(), axes_.end(), [&](const Axis& a) { return pad_tag(a.tag) == c.tag; });
            if (it == axes_.end()) {
                error(c.span, msg("axe « {} » inconnu de la fonte", "the font has no axis \"{}\"", trim(c.tag)));
                return;
            }
            by_tag.push_back({c.tag, {static_cast<uint16_t>(it - axes_.begin()), var::normalize(*it, c.values[0]),
                                      var::normalize(*it, c.values[1])}});
        }
        // Puts the conditions in tag order, however the statement listed them.
        std::sort(by_tag.begin(), by_tag.end(), [](auto& a, auto& b) { return a.first < b.first; });
        for (auto& [tag, c] : by_tag) set.conditions.push_back(c);
        variations_.sets.push_back(std::move(set));
    }

    void variation(const Stmt& st) {
        std::optional<std::size_t> set;
        // The set must be defined before the variation block that names it, as both are handled in
        // source order.
        for (std::size_t i = 0; i < variations_.sets.size(); ++i)
            if (variations_.sets[i].name == st.name2) set = i;
        if (!set) {
            if (axes_.empty()) error(st.span, words("variation dans une fonte sans axes", "variation block in a font without axes"));
            else error(st.span, msg("jeu de conditions « {} » non défini", "undefined condition set \"{}\"", st.name2));
            return;
        }
        for (auto& [key, list] : feature_body(st)) {
            // Indexing is enough: it makes an empty entry when the feature has no plain block.
            features_[key];  // the feature exists for the variation to replace
            auto& per_set = variations_.lookups[key];
            // Several blocks for one feature and condition set add up in a single entry instead of
            // creating competing ones.
            auto it = std::find_if(per_set.begin(), per_set.end(), [&](auto& e) { return e.first == *set; });
            if (it == per_set.end()) it = per_set.insert(per_set.end(), {*set, {}});
            it->second.insert(it->second.end(), list.begin(), list.end());
        }
    }

    // The rules of a feature or variation block, by language system.
    FeatureLists feature_body(const Stmt& st) {
        // Sets the running state to that of a fresh feature, runs the body and clears the state
        // again. The reset at the end matters as much as the one at the start, since standalone
        // lookup blocks read the same fields.
        language_systems_ = default_systems();
        targets_stale_ = true;
        script_ = "DFLT";
        cur_ = nullptr;
        in_feature_ = true;
        feature_ = st.name;
        lookupflag_ = 0;
        filter_set_.reset();
        if (st.name == "aalt") {
            has_aalt_ = true;
            aalt_extension_ = aalt_extension_ || st.use_extension;
        }
        // "feature TAG useExtension": every lookup of the block is an extension lookup.
        lookup_extension_ = st.use_extension;
        // The features so far are set aside, so language sees only lookups of this block when it
        // copies or removes those of the default language.
        auto saved = std::move(features_);
        // A moved-from map has no guaranteed contents, so it is emptied explicitly.
        features_.clear();
        for (const Stmt& s : st.body) statement(s);
        auto added = std::move(features_);
        features_ = std::move(saved);
        in_feature_ = false;
        feature_.clear();
        language_systems_.clear();
        targets_stale_ = true;
        cur_ = nullptr;
        lookupflag_ = 0;
        filter_set_.reset();
        lookup_extension_ = false;
        return added;
    }

    // Runs the body with the lookup's name set, which makes get_lookup register the first lookup
    // it opens and refuse another. It can stand alone or inside a feature.
    void lookup_block(const Stmt& st) {
        if (declared_.count(st.name)) {
            error(st.span, msg("le lookup « {} » est déjà défini", "lookup \"{}\" has already been defined", st.name));
            return;
        }
        if (feature_ == "aalt") {
            error(st.span, words("un bloc lookup ne peut être placé dans « feature aalt » ; placez-le dehors et appelez-le",
                                   "lookup blocks cannot be placed inside 'aalt' features; move it out, and then refer to it with a lookup statement"));
            return;
        }
        declared_.insert(st.name);
        lookup_name_ = st.name;
        // Stays null until the first rule; lookup_ref then passes over an empty lookup without an
        // error.
        named_[st.name] = nullptr;
        cur_ = nullptr;
        // A lookup block in an extension feature is an extension lookup too.
        const bool outer_extension = lookup_extension_;
        lookup_extension_ = st.use_extension || outer_extension;
        // Inside a feature the flags carry into the block and out of it again; a standalone block
        // starts and ends with none.
        if (!in_feature_) {
            lookupflag_ = 0;
            filter_set_.reset();
        }
        for (const Stmt& s : st.body) statement(s);
        lookup_name_.clear();
        lookup_extension_ = outer_extension;
        cur_ = nullptr;
        if (!in_feature_) {
            lookupflag_ = 0;
            filter_set_.reset();
        }
    }

    void lookup_ref(const Stmt& st) {
        if (!declared_.count(st.name)) {
            error(st.span, msg("lookup « {} » inconnu", "unknown lookup \"{}\"", st.name));
            return;
        }
        // Ends the grouping, so that rules after the reference open a new lookup and keep their
        // place behind the one referred to.
        cur_ = nullptr;
        LookupB* l = named_[st.name];
        if (l) add_to_feature(l);
    }

    // Replaces the flags as a whole: what the statement does not mention is switched off. The low
    // byte holds the flag bits and the high byte the mark attachment class, so flag 8 with class 2
    // gives 0x0208.
    void set_lookupflag(const Stmt& st) {
        uint16_t value = st.flags & 0xFF;
        if (st.mark_attach) {
            auto glyphs = resolve(*st.mark_attach);
            if (glyphs) {
                std::set<G> set(glyphs->begin(), glyphs->end());
                auto it = mark_attach_ids_.find(set);
                uint16_t id;
                if (it != mark_attach_ids_.end()) {
                    id = it->second;
                } else {
                    id = static_cast<uint16_t>(mark_attach_ids_.size() + 1);
                    mark_attach_ids_[set] = id;
                    // Runs for a set seen for the first time. The classes go into one class
                    // definition in GDEF, so a glyph can belong to just one of them.
                    for (G g : set) {
                        if (mark_attach_.count(g))
                            error(st.mark_attach->span, msg("le glyphe {} a déjà un MarkAttachmentType",
                                                            "glyph {} already has been assigned a MarkAttachmentType", glyphs_.name(g)));
                        mark_attach_[g] = id;
                    }
                }
                // The number has to fit the high byte of the flag.
                if (id > 255) error(st.span, words("trop de classes MarkAttachmentType", "too many MarkAttachmentType classes"));
                value = static_cast<uint16_t>(value | (id << 8));
            }
        }
        if (st.mark_filter) {
            auto glyphs = resolve(*st.mark_filter);
            if (glyphs) {
                std::set<G> set(glyphs->begin(), glyphs->end());
                auto it = filter_sets_.find(set);
                uint16_t id;
                if (it != filter_sets_.end()) id = it->second;
                else {
                    id = static_cast<uint16_t>(filter_sets_.size());
                    filter_sets_[set] = id;
                }
                // This bit says that the lookup carries a filtering set; its number travels beside
                // the flags in filter_set_.
                value |= 0x10;
                filter_set_ = id;
            }
        } else {
            // A filter set lasts only until the next lookupflag statement that does not repeat it.
            filter_set_.reset();
        }
        lookupflag_ = value;
    }

    void set_script(const Stmt& st) {
        if (feature_ == "aalt" || feature_ == "size") {
            error(st.span, msg("« script » n’est pas permis dans « feature {} »", "script statements are not allowed within \"feature {}\"", trim(feature_)));
            return;
        }
        if (!in_feature_) {
            error(st.span, words("« script » n’est pas permis dans un bloc lookup autonome",
                                   "script statements are not allowed within standalone lookup blocks"));
            return;
        }
        // The feature already works for this script and its default language alone, so the
        // statement changes nothing and even the flags stay.
        if (language_systems_.size() == 1 && language_systems_[0] == std::make_pair(st.name, std::string("dflt"))) return;
        cur_ = nullptr;
        script_ = st.name;
        // A new script starts without flags; a language statement keeps them.
        lookupflag_ = 0;
        filter_set_.reset();
        language(st, "dflt", true, false);
    }

    void set_language(const Stmt& st) {
        if (feature_ == "aalt" || feature_ == "size") {
            error(st.span, msg("« language » n’est pas permis dans « feature {} »", "language statements are not allowed within \"feature {}\"", trim(feature_)));
            return;
        }
        if (!in_feature_) {
            error(st.span, words("« language » n’est pas permis dans un bloc lookup autonome",
                                   "language statements are not allowed within standalone lookup blocks"));
            return;
        }
        language(st, st.name2, st.include_dflt, st.required);
    }

    // Makes one script and language pair the target of the rules that follow, and settles whether
    // it starts with the lookups given so far for the script's default language.
    void language(const Stmt& st, const std::string& lang, bool include_dflt, bool required) {
        cur_ = nullptr;
        FeatureKey key{script_, lang, feature_};
        auto dflt = features_.find(FeatureKey{script_, "dflt", feature_});
        if ((lang == "dflt" || include_dflt) && dflt != features_.end() && !dflt->second.empty()) {
            // Copied first because key may be the default language itself, and a list must not be
            // assigned from its own elements.
            std::vector<LookupB*> copy(dflt->second.begin(), dflt->second.end());
            features_[key].assign(copy.begin(), copy.end());
        } else {
            // Lookups of the default language were added to every declared language system;
            // take them out, but keep what an earlier statement for this language added.
            std::vector<LookupB*> kept;
            for (LookupB* l : features_[key])
                if (dflt == features_.end() || std::find(dflt->second.begin(), dflt->second.end(), l) == dflt->second.end())
                    kept.push_back(l);
            features_[key].assign(kept.begin(), kept.end());
        }
        // From here on new lookups go to this pair alone, no longer to the declared defaults.
        language_systems_ = {{script_, lang}};
        targets_stale_ = true;
        if (required) {
            auto k = std::make_pair(script_, lang);
            if (required_.count(k)) {
                error(st.span, msg("la langue {} (script {}) a déjà la feature requise {}",
                                   "language {} (script {}) has already specified feature {} as its required feature",
                                   trim(lang), trim(script_), trim(required_[k])));
                return;
            }
            required_[k] = feature_;
        }
    }

    void subtable(const Stmt& st) {
        // Before the first rule there is nothing to split.
        if (!cur_) return;
        // One switch for both tables: positioning types are shifted by 10, so 6 is a contextual
        // substitution and 18 a contextual positioning.
        switch (cur_->gpos ? cur_->type + 10 : cur_->type) {
        case 1:
        case 2:
        case 3: cur_->segments.emplace_back(); break;
        case 4: cur_->lig_segments.emplace_back(); break;
        case 6:
        // Contextual rules mark the break with an entry in the rule list. Code that merges rules
        // or reuses inline lookups stops at it.
        case 18: cur_->rules.push_back(ChainRule{{}, {}, {}, {}, true}); break;
        case 12: cur_->class_pairs.push_back(ClassPair{{}, {}, {}, {}, true}); break;
        case 13:
            // A break repeated, or given before any cursive rule, would leave an empty segment.
            if (!cur_->cursive_segs.back().empty()) cur_->cursive_segs.emplace_back();
            break;
        case 14:
        case 15:
        case 16: cur_->mark_segs.emplace_back(); break;
        // Accepted without effect for reverse substitutions.
        case 8: break;
        default:
            warning(st.span, words("« subtable » n’est pas pris en charge pour ce type de lookup",
                                     "unsupported \"subtable\" statement for lookup type"));
        }
    }

    // ---- Substitutions ----

    void substitution(const Stmt& st) {
        std::vector<Seq>& prefix = rule_prefix_;
        std::vector<Seq>& input = rule_input_;
        std::vector<Seq>& suffix = rule_suffix_;
        std::vector<Seq>& repl = rule_repl_;
        bool good = resolve_all(st.prefix, prefix);
        // The call stands before the test of good, so each part is resolved and its errors
        // reported even when an earlier one failed.
        good = resolve_all(st.input, input) && good;
        good = resolve_all(st.suffix, suffix) && good;
        good = resolve_all(st.replacement, repl) && good;
        if (!good) return;
        // Marked input makes the rule contextual even when nothing stands before or after it.
        const bool force = st.has_marks;
        if (!context_fits(st, prefix, input, suffix, force || st.sub_kind == SubKind::chain || st.sub_kind == SubKind::reverse, false))
            return;
        switch (st.sub_kind) {
        case SubKind::single: {
            const Seq& from = input[0];
            const Seq& to = repl[0];
            // The replacement is one glyph for the whole class, or a class of equal size paired by
            // position.
            if (to.size() != 1 && from.size() != to.size()) {
                error(st.span, msg("une classe de {} éléments est attendue après « by », elle en a {}",
                                   "expected a glyph class with {} elements after \"by\", but found a glyph class with {} elements",
                                   from.size(), repl[0].size()));
                return;
            }
            auto& mapping = rule_mapping_;
            pair_up(from, [&](std::size_t i) { return to.size() == 1 ? to[0] : to[i]; }, mapping);
            add_single_subst(st, prefix, suffix, mapping, force);
            break;
        }
        case SubKind::multiple: multiple_substitution(st, prefix, input, suffix, repl, force); break;
        case SubKind::alternate: {
            if (input[0].size() != 1) {
                error(st.span, words("un seul glyphe attendu avant « from »", "expected a single glyph before \"from\""));
                return;
            }
            add_alternate_subst(st, prefix, input[0][0], suffix, repl[0]);
            break;
        }
        case SubKind::ligature: {
            if (repl[0].size() != 1) {
                error(st.span, words("un seul glyphe est attendu après « by » dans une ligature",
                                       "expected a single glyph after \"by\" in a ligature substitution"));
                return;
            }
            add_ligature_subst(st, prefix, input, suffix, repl[0][0], force);
            break;
        }
        case SubKind::reverse: {
            Seq to = repl[0];
            // One replacement glyph is repeated for the whole input class, so the pairing below
            // can go by position.
            if (to.size() == 1) to.assign(input[0].size(), to[0]);
            if (to.size() != input[0].size()) {
                error(st.span, msg("une classe de {} éléments est attendue après « by », elle en a {}",
                                   "expected a glyph class with {} elements after \"by\", but found a glyph class with {} elements",
                                   input[0].size(), repl[0].size()));
                return;
            }
            // Tested before get_lookup, so a refused rule does not open a lookup.
            if (input[0].empty()) {
                error(st.span, words("classe de glyphes vide dans la substitution", "empty glyph class in substitution"));
                return;
            }
            LookupB* l = get_lookup(false, 8, st.span);
            if (!l) return;
            ReverseRule r{prefix, suffix, {}};
            pair_up(input[0], [&](std::size_t i) { return to[i]; }, r.mapping);
            l->reverse_rules.push_back(std::move(r));
            break;
        }
        case SubKind::chain: add_chain(st, false, prefix, input, suffix, &st.lookups); break;
        }
    }

    // A multiple substitution, or a single one read as one, over each glyph of its input.
    void multiple_substitution(const Stmt& st, const std::vector<Seq>& prefix, const std::vector<Seq>& input,
                               const std::vector<Seq>& suffix, const std::vector<Seq>& repl, bool force) {
        const Seq& from = input[0];
        // A single substitution written as a multiple one pairs its classes by position, so the
        // sizes must agree unless the replacement is one glyph.
        if (st.single_as_multiple && repl[0].size() != 1 && from.size() != repl[0].size()) {
            error(st.span, msg("une classe de {} éléments est attendue après « by », elle en a {}",
                               "expected a glyph class with {} elements after \"by\", but found a glyph class with {} elements",
                               from.size(), repl[0].size()));
            return;
        }
        if (from.empty()) {
            error(st.span, words("classe de glyphes vide dans la substitution", "empty glyph class in substitution"));
            return;
        }
        for (auto& r : repl) {
            if (r.empty()) {
                error(st.span, words("classe vide dans le remplacement", "empty class in replacement"));
                return;
            }
            if (r.size() != 1 && r.size() != from.size()) {
                error(st.span, msg("une classe de 1 ou {} éléments est attendue après « by », elle en a {}",
                                   "expected a glyph class with 1 or {} elements after \"by\", but found a glyph class with {} elements",
                                   from.size(), r.size()));
                return;
            }
        }
        std::set<G> seen;
        for (std::size_t i = 0; i < from.size(); ++i) {
            // A glyph repeated in the input keeps its first replacement; without the test the
            // second one would be reported as a conflict.
            if (!seen.insert(from[i]).second) continue;
            Seq out;
            // Builds the sequence for one input glyph: for a, b replaced by the class a.x, b.x and
            // then dot, b gives b.x dot.
            for (auto& r : repl) out.push_back(r.size() == 1 ? r[0] : r[i]);
            add_multiple_subst(st, prefix, from[i], suffix, out, force);
        }
    }

    // A context as long as the font has glyphs is refused by the sanitizers of browsers and
    // systems, whatever the format of its subtable: refused here, before anything is written.
    bool context_fits(const Stmt& st, const std::vector<Seq>& prefix, const std::vector<Seq>& input,
                      const std::vector<Seq>& suffix, bool contextual, bool gpos) {
        // A plain rule has no context to limit. For the others each part is compared with the
        // glyph count by itself; the lengths are not added up.
        if (!contextual && prefix.empty() && suffix.empty()) return true;
        const std::size_t limit = glyphs_.size();
        struct Part {
            const std::vector<Seq>* glyphs;
            const char* fr;
            const char* en;
        };
        const Part parts[] = {{&prefix, "précédents", "backtrack"}, {&input, "d’entrée", "input"}, {&suffix, "suivants", "lookahead"}};
        for (const Part& p : parts) {
            if (p.glyphs->size() < limit) continue;
            const char* table = gpos ? "GPOS" : "GSUB";
            error(st.span, {fmt::format("contextual rule with {} {} glyphs: the {} table takes fewer than the font's {} glyphs",
                                        p.glyphs->size(), p.en, table, limit),
                            fmt::format("règle contextuelle de {} glyphes {} : la table {} en prend moins que les {} glyphes de la fonte",
                                        p.glyphs->size(), p.fr, table, limit)});
            return false;
        }
        return true;
    }

    // An empty class in a context could match no glyph, so the rule is refused as soon as one is
    // found.
    bool check_nonempty(const Stmt& st, const std::vector<Seq>& a, const std::vector<Seq>& b, const std::vector<Seq>& c,
                        bool positioning) {
        for (auto* list : {&a, &b, &c})
            for (auto& s : *list)
                if (s.empty()) {
                    error(st.span, positioning ? words("classe de glyphes vide dans une règle de position contextuelle",
                                                         "empty glyph class in contextual positioning rule")
                                               : words("classe de glyphes vide dans une substitution contextuelle",
                                                         "empty glyph class in contextual substitution"));
                    return false;
                }
        return true;
    }

    // Adds a contextual rule that calls named lookups. Without a list of lookups, as for ignore,
    // the rule matches and does nothing, which keeps later rules of the same lookup from applying
    // at that place.
    void add_chain(const Stmt& st, bool gpos, const std::vector<Seq>& prefix, const std::vector<Seq>& input,
                   const std::vector<Seq>& suffix, const std::pmr::vector<std::vector<LookupName>>* lookups) {
        if (!check_nonempty(st, prefix, input, suffix, gpos)) return;
        LookupB* l = get_lookup(gpos, gpos ? 8 : 6, st.span);
        if (!l) return;
        ChainRule rule{prefix, input, suffix, {}, false};
        if (lookups) {
            for (auto& list : *lookups) {
                std::vector<LookupB*> found;
                for (auto& name : list) {
                    if (!declared_.count(name.name)) {
                        error(name.span, msg("lookup « {} » inconnu", "unknown lookup \"{}\"", name.name));
                        continue;
                    }
                    // Null for a lookup declared without rules; the entry keeps its place in the
                    // list.
                    found.push_back(named_[name.name]);
                }
                rule.lookups.push_back(std::move(found));
            }
        }
        // A rule that differs from the previous one only in its single input glyph joins it.
        if (!l->rules.empty() && rule.glyphs.size() == 1 && !rule.lookups.empty() && !rule.lookups[0].empty()) {
            // Joining requires the same context and the very same lookups, and looks at the last
            // rule alone: since the first matching rule applies, merging with an older one could
            // overtake a rule between them.
            ChainRule& last = l->rules.back();
            if (!last.is_break && last.prefix == rule.prefix && last.suffix == rule.suffix && last.glyphs.size() == 1 &&
                last.lookups == rule.lookups) {
                for (G g : rule.glyphs[0])
                    if (std::find(last.glyphs[0].begin(), last.glyphs[0].end(), g) == last.glyphs[0].end())
                        last.glyphs[0].push_back(g);
                return;
            }
        }
        l->rules.push_back(std::move(rule));
    }

    void add_single_subst(const Stmt& st, const std::vector<Seq>& prefix, const std::vector<Seq>& suffix,
                          const std::vector<std::pair<G, G>>& mapping, bool force) {
        // Inside aalt the pairs are only collected; build_aalt makes the lookups when all features
        // are known.
        if (feature_ == "aalt") {
            for (auto& [a, b] : mapping) aalt_alternates_.add(a, b);
            return;
        }
        if (!prefix.empty() || !suffix.empty() || force) {
            if (mapping.empty() || !check_nonempty(st, prefix, {}, suffix, false)) {
                if (mapping.empty()) error(st.span, words("classe de glyphes vide dans une substitution contextuelle",
                                                            "empty glyph class in contextual substitution"));
                return;
            }
            // The context goes to a chaining lookup and the replacement to an inline lookup of
            // single substitutions, shared between rules where they agree.
            LookupB* chain = get_lookup(false, 6, st.span);
            if (!chain) return;
            LookupB* sub = nullptr;
            // Goes from the newest rule back to the last break and does not stop at a hit, so the
            // earliest lookup that fits is the one used.
            for (auto it = chain->rules.rbegin(); it != chain->rules.rend(); ++it) {
                if (it->is_break) break;
                if (!it->inline_lookups || it->lookups.size() != 1 || it->lookups[0].size() != 1) continue;
                LookupB* cand = it->lookups[0][0];
                if (!cand || cand->gpos || cand->type != 1 || it->glyphs.size() != 1) continue;
                // A lookup that already maps a glyph the same way can take the rule too.
                bool clash = false;
                for (auto& [a, b] : mapping) {
                    auto it = cand->seen.find(a);
                    // The same glyph with another replacement would change what an earlier rule
                    // does.
                    if (it != cand->seen.end() && !(it->second.size() == 1 && it->second[0] == b)) clash = true;
                }
                if (!clash) sub = cand;
            }
            if (!sub) sub = chained_lookup(false, 1, st.span);
            // The chosen lookup either lacks the glyph or maps it to the same replacement already,
            // as the clash test ensured.
            for (auto& [a, b] : mapping) {
                if (!sub->seen.count(a)) sub->segments.back().emplace_back(a, Replacement(b));
                else
                    for (auto& seg : sub->segments)
                        for (auto& e : seg)
                            if (e.first == a) e.second = Replacement(b);
                sub->seen[a] = Replacement(b);
            }
            Seq keys;
            for (auto& [a, b] : mapping) keys.push_back(a);
            // Consecutive rules with the same context and lookup become one rule over a class.
            if (!chain->rules.empty()) {
                ChainRule& last = chain->rules.back();
                if (!last.is_break && last.prefix == prefix && last.suffix == suffix && last.glyphs.size() == 1 &&
                    last.lookups.size() == 1 && is_only(last.lookups[0], sub)) {
                    for (G k : keys)
                        if (std::find(last.glyphs[0].begin(), last.glyphs[0].end(), k) == last.glyphs[0].end())
                            last.glyphs[0].push_back(k);
                    return;
                }
            }
            chain->rules.push_back(inline_rule(prefix, std::move(keys), suffix, sub));
            return;
        }
        LookupB* l = get_lookup(false, 1, st.span);
        if (!l) return;
        // Repeating a substitution is harmless and skipped. A different replacement for the same
        // glyph is an error that names the one already set.
        for (auto& [a, b] : mapping) {
            auto it = l->seen.find(a);
            if (it != l->seen.end()) {
                if (it->second[0] != b)
                    error(st.span, msg("une règle remplace déjà le glyphe « {} » par « {} »",
                                       "already defined rule for replacing glyph \"{}\" by \"{}\"", glyphs_.name(a), glyphs_.name(it->second[0])));
                continue;
            }
            l->seen[a] = Replacement(b);
            l->segments.back().emplace_back(a, Replacement(b));
        }
    }

    // The inline lookup of the chain's last rule, when a rule with the same context could
    // join it: consecutive per-glyph rules then become one rule over a class.
    static LookupB* mergeable_inline(LookupB* chain, const std::vector<Seq>& prefix, const std::vector<Seq>& suffix,
                                     int type, G glyph) {
        // Looks at the last rule only. Its lookup must be inline, of the wanted type, and must not
        // contain the glyph, because alternates for one glyph are given once.
        if (chain->rules.empty()) return nullptr;
        const ChainRule& last = chain->rules.back();
        if (last.is_break || last.prefix != prefix || last.suffix != suffix || last.glyphs.size() != 1 ||
            last.lookups.size() != 1 || last.lookups[0].size() != 1)
            return nullptr;
        LookupB* l = last.lookups[0][0];
        if (!last.inline_lookups || !l || l->gpos || l->type != type || l->seen.count(glyph)) return nullptr;
        return l;
    }

    // The earliest inline multiple substitution of the chain since its last subtable break
    // that can take `glyph` -> `repl` too: one that does not replace the glyph otherwise.
    static LookupB* chainable_multiple(LookupB* chain, G glyph, const Seq& repl) {
        // No early exit on a match: the walk goes backward, so the last one assigned is the
        // earliest in the chain.
        LookupB* found = nullptr;
        for (auto it = chain->rules.rbegin(); it != chain->rules.rend(); ++it) {
            if (it->is_break) break;
            if (!it->inline_lookups || it->lookups.size() != 1 || it->lookups[0].size() != 1) continue;
            LookupB* cand = it->lookups[0][0];
            if (!cand || cand->gpos || cand->type != 2) continue;
            auto seen = cand->seen.find(glyph);
            if (seen == cand->seen.end() || seen->second == repl) found = cand;
        }
        return found;
    }

    static void push_or_merge(LookupB* chain, const std::vector<Seq>& prefix, const std::vector<Seq>& suffix, LookupB* sub,
                              G glyph) {
        // Merges with the last rule alone, for the order of the rules decides which one applies.
        // The lookup must be the same object, not just an equal one.
        if (!chain->rules.empty()) {
            ChainRule& last = chain->rules.back();
            if (!last.is_break && last.prefix == prefix && last.suffix == suffix && last.glyphs.size() == 1 &&
                last.lookups.size() == 1 && is_only(last.lookups[0], sub)) {
                if (std::find(last.glyphs[0].begin(), last.glyphs[0].end(), glyph) == last.glyphs[0].end())
                    last.glyphs[0].push_back(glyph);
                return;
            }
        }
        chain->rules.push_back(inline_rule(prefix, Seq{glyph}, suffix, sub));
    }

    void add_multiple_subst(const Stmt& st, const std::vector<Seq>& prefix, G glyph, const std::vector<Seq>& suffix,
                            const Seq& repl, bool force) {
        // In context, the rule goes to the chain and the replacement to an inline lookup;
        // otherwise both are one entry of a plain lookup.
        if (!prefix.empty() || !suffix.empty() || force) {
            LookupB* chain = get_lookup(false, 6, st.span);
            if (!chain) return;
            LookupB* sub = chainable_multiple(chain, glyph, repl);
            if (!sub) sub = chained_lookup(false, 2, st.span);
            // A reused lookup may hold this very replacement already; then only the context is
            // new.
            if (!sub->seen.count(glyph)) {
                sub->seen[glyph] = repl;
                sub->segments.back().emplace_back(glyph, repl);
            }
            push_or_merge(chain, prefix, suffix, sub, glyph);
            return;
        }
        LookupB* l = get_lookup(false, 2, st.span);
        if (!l) return;
        auto it = l->seen.find(glyph);
        // The same replacement twice is accepted, another one is refused.
        if (it != l->seen.end()) {
            if (it->second != repl)
                error(st.span, msg("une substitution est déjà définie pour le glyphe « {} »",
                                   "already defined substitution for glyph \"{}\"", glyphs_.name(glyph)));
            return;
        }
        l->seen[glyph] = repl;
        l->segments.back().emplace_back(glyph, repl);
    }

    void add_alternate_subst(const Stmt& st, const std::vector<Seq>& prefix, G glyph, const std::vector<Seq>& suffix,
                             const Seq& repl) {
        if (feature_ == "aalt") {
            for (G r : repl) aalt_alternates_.add(glyph, r);
            return;
        }
        LookupB* l;
        if (!prefix.empty() || !suffix.empty()) {
            LookupB* chain = get_lookup(false, 6, st.span);
            if (!chain) return;
            // The lookup is found before the rule is added, because push_or_merge compares it with
            // the one of the last rule.
            l = mergeable_inline(chain, prefix, suffix, 3, glyph);
            if (!l) l = chained_lookup(false, 3, st.span);
            push_or_merge(chain, prefix, suffix, l, glyph);
        } else {
            l = get_lookup(false, 3, st.span);
            if (!l) return;
        }
        // In a plain lookup a glyph gets its alternates in a single rule; even an identical second
        // list is refused.
        if (l->seen.count(glyph)) {
            error(st.span, msg("des variantes sont déjà définies pour le glyphe « {} »", "already defined alternates for glyph \"{}\"",
                               glyphs_.name(glyph)));
            return;
        }
        l->seen[glyph] = repl;
        l->segments.back().emplace_back(glyph, repl);
    }

    // Calls f with each combination, the last position changing fastest: classes a b and c d give
    // ac, ad, bc, bd. It gives up silently above a million combinations, so a caller that must
    // report this counts them itself.
    template <typename F>
    static void for_each_sequence(const std::vector<Seq>& input, F&& f) {
        std::size_t total = 1;
        for (auto& s : input) {
            // An empty class counts as one here; the loop below returns when there is one.
            total *= std::max<std::size_t>(s.size(), 1);
            if (total > 1000000) return;
        }
        Seq seq(input.size());
        std::vector<std::size_t> at(input.size(), 0);
        for (auto& s : input)
            if (s.empty()) return;
        for (;;) {
            for (std::size_t i = 0; i < input.size(); ++i) seq[i] = input[i][at[i]];
            f(seq);
            std::size_t k = input.size();
            while (k > 0) {
                --k;
                // Works like an odometer: a position that runs out goes back to its start and the
                // one before it moves on; when the first runs out, all combinations are done.
                if (++at[k] < input[k].size()) break;
                at[k] = 0;
                if (k == 0) return;
            }
            if (input.empty()) return;
        }
    }

    // Expands the input classes into glyph sequences and maps each to the ligature, in a plain
    // lookup or in an inline one behind a contextual rule.
    void add_ligature_subst(const Stmt& st, const std::vector<Seq>& prefix, const std::vector<Seq>& input,
                            const std::vector<Seq>& suffix, G lig, bool force) {
        LookupB* l = nullptr;
        if (!prefix.empty() || !suffix.empty() || force) {
            LookupB* chain = get_lookup(false, 6, st.span);
            if (!chain) return;
            // Reuse an inline ligature lookup of this chain that no ligature here contradicts.
            for (auto it = chain->rules.rbegin(); it != chain->rules.rend(); ++it) {
                if (it->is_break) break;
                if (!it->inline_lookups || it->lookups.size() != 1 || it->lookups[0].size() != 1) continue;
                LookupB* cand = it->lookups[0][0];
                if (!cand || cand->gpos || cand->type != 4) continue;
                bool clash = false;
                // A lookup conflicts when it already turns one of these sequences into another
                // glyph. The search runs back to the last break and keeps the earliest lookup
                // without a conflict.
                for_each_sequence(input, [&](const Seq& seq) {
                    auto f = cand->lig_index.find(seq);
                    if (f != cand->lig_index.end() && cand->lig_segments[f->second.first][f->second.second].second != lig)
                        clash = true;
                });
                if (!clash) l = cand;
            }
            if (!l) l = chained_lookup(false, 4, st.span);
            // The rule keeps the input classes as they are, with the ligature lookup called at the
            // first input position.
            chain->rules.push_back(ChainRule{prefix, input, suffix, {{l}}, false, true});
        } else {
            // A ligature right after single substitutions of the same lookup joins them: the
            // singles become one-glyph ligatures, so that the longest sequence wins as in the
            // peer compilers.
            if (cur_ && !cur_->gpos && cur_->type == 1 && cur_->flag == lookupflag_ && cur_->filter_set == filter_set_)
                singles_to_ligatures(*cur_);
            // After the conversion the current lookup has type 4, so this call returns that same
            // lookup instead of opening another.
            l = get_lookup(false, 4, st.span);
            if (!l) return;
        }
        for (auto& s : input)
            if (s.empty()) {
                error(st.span, words("classe de glyphes vide dans la substitution", "empty glyph class in substitution"));
                return;
            }
        // Every sequence of the classes' glyphs, in the order the classes list them.
        std::size_t total = 1;
        for (auto& s : input) {
            total *= s.size();
            if (total > 1000000) {
                error(st.span, words("trop de combinaisons de glyphes dans la ligature", "too many glyph combinations in the ligature"));
                return;
            }
        }
        for_each_sequence(input, [&](const Seq& seq) {
            // The index gives the segment and the position inside it. A sequence met again, even
            // from before a subtable break, has its ligature replaced where it stands, so the last
            // rule wins.
            auto [it, fresh] = l->lig_index.try_emplace(seq, l->lig_segments.size() - 1, l->lig_segments.back().size());
            if (fresh) l->lig_segments.back().emplace_back(seq, lig);
            else l->lig_segments[it->second.first][it->second.second].second = lig;
        });
    }

    // Keeps the segment boundaries, so subtable breaks given before the conversion still hold. The
    // old maps are cleared because the lookup is now read through its ligature lists.
    static void singles_to_ligatures(LookupB& l) {
        l.type = 4;
        l.lig_segments.clear();
        l.lig_index.clear();
        for (auto& seg : l.segments) {
            l.lig_segments.emplace_back();
            for (auto& [g, out] : seg) {
                // Taken before the entry is pushed, when the size is the place it will get.
                l.lig_index[Seq{g}] = {l.lig_segments.size() - 1, l.lig_segments.back().size()};
                l.lig_segments.back().emplace_back(Seq{g}, out.front());
            }
        }
        l.segments = {{}};
        l.seen.clear();
    }

    // An ignore rule counts as contextual even without anything around its input, so the size
    // check applies to it as well.
    void ignore(const Stmt& st) {
        std::vector<Seq>& prefix = rule_prefix_;
        std::vector<Seq>& input = rule_input_;
        std::vector<Seq>& suffix = rule_suffix_;
        bool good = resolve_all(st.prefix, prefix);
        good = resolve_all(st.input, input) && good;
        good = resolve_all(st.suffix, suffix) && good;
        if (!good) return;
        if (!context_fits(st, prefix, input, suffix, true, st.kind == StmtKind::ignore_pos)) return;
        add_chain(st, st.kind == StmtKind::ignore_pos, prefix, input, suffix, nullptr);
    }

    // ---- Positioning ----

    bool vertical() const { return feature_ == "vkrn" || feature_ == "vpal" || feature_ == "vhal" || feature_ == "valt"; }

    // The index finds a glyph's value without searching the list. The same value again is
    // accepted, another one is an error.
    bool add_pos_value(LookupB* l, G g, const otl::Value& v, Span span) {
        auto it = l->single_index.find(g);
        if (it != l->single_index.end()) {
            if (!(l->single_pos[it->second].second == v)) {
                error(span, msg("une autre position est déjà définie pour le glyphe « {} »",
                                "already defined different position for glyph \"{}\"", glyphs_.name(g)));
                return false;
            }
            return true;
        }
        l->single_index[g] = l->single_pos.size();
        l->single_pos.emplace_back(g, v);
        return true;
    }

    // The test that goes with add_pos_value: true when adding would not fail.
    static bool can_add(const LookupB* l, G g, const otl::Value& v) {
        auto it = l->single_index.find(g);
        return it == l->single_index.end() || l->single_pos[it->second].second == v;
    }

    // A single positioning with context: its values go to lookups of their own (one per value
    // that the lookups made so far for the chain cannot take), called from the chain's rule.
    void chained_single_position(const Stmt& st, const std::vector<Seq>& prefix, const std::vector<Seq>& input,
                                 const std::vector<Seq>& suffix, bool vert) {
        if (input.empty() || !check_nonempty(st, prefix, {}, suffix, true)) return;
        LookupB* chain = get_lookup(true, 8, st.span);
        if (!chain) return;
        // Inline lookups that may take more values, in rule order; a null entry stands for a
        // subtable break.
        std::vector<LookupB*> targets;
        std::vector<int> break_positions;
        for (auto& r : chain->rules) {
            if (r.is_break) {
                targets.push_back(nullptr);
                break_positions.push_back(static_cast<int>(targets.size()) - 1);
                continue;
            }
            // Only lookups made for inline values take more: a named lookup stays as written.
            if (!r.inline_lookups) continue;
            // Takes lookups from rules with one slot for each input position, so that a slot's
            // lookup belongs to one position.
            for (auto& list : r.lookups)
                if (list.size() == 1 && r.glyphs.size() == r.lookups.size()) targets.push_back(list[0]);
        }
        std::vector<std::vector<LookupB*>> subs;
        for (std::size_t i = 0; i < input.size(); ++i) {
            auto v = value(st.values[i], false, vert);
            if (!v) {
                // A position without a value keeps an empty slot, which keeps the slots aligned
                // with the input positions.
                subs.emplace_back();
                continue;
            }
            LookupB* found = nullptr;
            // From the newest back to the last break, remembering the earliest lookup that takes
            // the value for the whole class. A glyph given −10 by one rule and −20 by the next
            // therefore needs two lookups.
            for (int k = static_cast<int>(targets.size()) - 1; k >= 0; --k) {
                LookupB* t = targets[static_cast<std::size_t>(k)];
                if (!t) break;
                if (t->gpos && t->type == 1 &&
                    std::all_of(input[i].begin(), input[i].end(), [&](G g) { return can_add(t, g, *v); }))
                    found = t;
            }
            if (!found) {
                found = chained_lookup(true, 1, st.span);
                // Makes the new lookup available to the remaining positions of this same rule.
                targets.push_back(found);
            }
            for (G g : input[i]) add_pos_value(found, g, *v, st.span);
            subs.push_back({found});
        }
        chain->rules.push_back(ChainRule{prefix, input, suffix, subs, false, true});
    }

    // Marks on the components of ligatures, each component with its anchors.
    void mark_ligature_position(const Stmt& st, const Seq& target) {
        LookupB* l = get_lookup(true, 5, st.span);
        if (!l) return;
        if (target.empty()) {
            error(st.span, words("classe de glyphes vide dans une règle de position", "empty glyph class in positioning rule"));
            return;
        }
        // One map per ligature component, from mark class to anchor; a class that a component does
        // not name has no entry there.
        std::vector<std::map<std::string, AnchorOpt>> comps;
        for (auto& comp : st.components) {
            if (!add_marks(st, l, comp)) return;
            std::map<std::string, AnchorOpt> anchors;
            for (auto& part : comp) anchors[part.mark_class] = anchor(part.anchor);
            comps.push_back(std::move(anchors));
        }
        // All the target glyphs get the same components. A later rule for a glyph in the same
        // segment replaces them as a whole.
        for (G g : target) l->mark_segs.back().ligatures[g] = comps;
    }

    // Resolves the rule's parts, checks the mark classes it names and hands over by kind. An input
    // or target that is empty is reported in the branch concerned, as the message depends on the
    // kind.
    void position(const Stmt& st) {
        std::vector<Seq>& prefix = rule_prefix_;
        std::vector<Seq>& input = rule_input_;
        std::vector<Seq>& suffix = rule_suffix_;
        bool good = resolve_all(st.prefix, prefix);
        good = resolve_all(st.input, input) && good;
        good = resolve_all(st.suffix, suffix) && good;
        std::optional<Seq> target;
        if (st.glyphs) {
            target = resolve(*st.glyphs);
            if (!target) good = false;
        }
        // Checked here for all components, since add_marks looks classes up with at, which throws
        // for an unknown name.
        for (auto& comp : st.components)
            for (auto& part : comp)
                if (!mark_classes_.count(part.mark_class)) {
                    error(part.class_span, msg("classe de marques @{} inconnue", "unknown mark class @{}", part.mark_class));
                    good = false;
                }
        if (!good) return;
        if (!context_fits(st, prefix, input, suffix, st.has_marks || st.pos_kind == PosKind::chain, true)) return;
        const bool vert = vertical();
        switch (st.pos_kind) {
        case PosKind::single: {
            if (!prefix.empty() || !suffix.empty() || st.has_marks) {
                chained_single_position(st, prefix, input, suffix, vert);
                return;
            }
            LookupB* l = get_lookup(true, 1, st.span);
            if (!l) return;
            for (std::size_t i = 0; i < input.size(); ++i) {
                if (input[i].empty()) {
                    error(st.span, words("classe de glyphes vide dans une règle de position", "empty glyph class in positioning rule"));
                    return;
                }
                auto v = value(st.values[i], false, vert);
                // No record for this position means nothing to store; a null record does give an
                // empty value.
                if (!v) continue;
                for (G g : input[i])
                    if (!add_pos_value(l, g, *v, st.span)) return;
            }
            break;
        }
        case PosKind::pair: {
            if (input[0].empty() || input[1].empty()) {
                error(st.span, words("classe de glyphes vide dans une règle de position", "empty glyph class in positioning rule"));
                return;
            }
            LookupB* l = get_lookup(true, 2, st.span);
            if (!l) return;
            auto v1 = value(st.values[0], true, vert);
            // The second side stays empty when it was not written, whereas a missing first side
            // still gets a zero advance.
            auto v2 = st.values[1] ? value(st.values[1], true, vert) : std::nullopt;
            auto specific = [&](G a, G b) {
                // The first value given for a pair of glyphs stands; later ones are passed over
                // without an error.
                if (l->glyph_pair_seen.insert({a, b}).second) l->glyph_pairs.push_back({{a, b}, {v1, v2}});
            };
            // An enumerated rule is written out as single pairs: A, B against V, W gives four.
            // Otherwise a pair involving a class is kept as one class pair.
            if (st.enumerated) {
                for (G a : input[0])
                    for (G b : input[1]) specific(a, b);
            } else if (st.input[0].single_glyph() && st.input[1].single_glyph()) {
                specific(input[0][0], input[1][0]);
            } else {
                l->class_pairs.push_back(ClassPair{input[0], input[1], v1, v2, false});
            }
            break;
        }
        case PosKind::cursive: {
            if (target->empty()) {
                error(st.span, words("classe de glyphes vide dans une règle de position", "empty glyph class in positioning rule"));
                return;
            }
            LookupB* l = get_lookup(true, 3, st.span);
            if (!l) return;
            const std::pair<AnchorOpt, AnchorOpt> ends{anchor(st.anchors[0]), anchor(st.anchors[1])};
            for (G g : *target) {
                // A glyph given before is updated in the segment that holds it, even across a
                // subtable break; a new one goes to the last segment.
                auto seg = std::find_if(l->cursive_segs.begin(), l->cursive_segs.end(), [&](auto& s) { return s.contains(g); });
                (seg == l->cursive_segs.end() ? l->cursive_segs.back() : *seg)[g] = ends;
            }
            break;
        }
        case PosKind::mark_base:
        case PosKind::mark_mark: {
            // Both kinds store their targets as bases of the segment; the lookup type alone tells
            // base glyphs from marks.
            const int type = st.pos_kind == PosKind::mark_base ? 4 : 6;
            LookupB* l = get_lookup(true, type, st.span);
            if (!l) return;
            if (!add_marks(st, l, st.components[0])) return;
            if (target->empty()) {
                error(st.span, words("classe de glyphes vide dans une règle de position", "empty glyph class in positioning rule"));
                return;
            }
            for (auto& part : st.components[0])
                for (G g : *target) l->mark_segs.back().bases[g][part.mark_class] = anchor(part.anchor);
            break;
        }
        case PosKind::mark_lig: mark_ligature_position(st, *target); break;
        case PosKind::chain: add_chain(st, true, prefix, input, suffix, &st.lookups); break;
        }
    }

    // Copies the glyphs of the named mark classes, with their anchors, into the current segment.
    // Each segment holds its marks by itself, so after a subtable break they are added again.
    bool add_marks(const Stmt& st, LookupB* l, const std::vector<MarkPart>& parts) {
        LookupB::MarkSeg& seg = l->mark_segs.back();
        for (auto& part : parts) {
            const MarkClass& mc = mark_classes_.at(part.mark_class);
            // Added whole before: every glyph is there under this class, nothing would change.
            if (auto done = seg.complete.find(part.mark_class); done != seg.complete.end() && done->second == mc.defs.size())
                continue;
            for (auto& def : mc.defs)
                for (G g : def.glyphs) {
                    auto it = seg.marks.find(g);
                    if (it == seg.marks.end()) {
                        // The first anchor met for a glyph in its class is kept.
                        seg.marks[g] = {part.mark_class, anchor(def.anchor)};
                    } else if (it->second.first != part.mark_class) {
                        // A segment stores one class per mark, so a glyph cannot belong to two
                        // classes used together in it.
                        error(st.span, msg("le glyphe {} ne peut être à la fois dans @{} et dans @{}",
                                           "glyph {} cannot be in both @{} and @{}", glyphs_.name(g), it->second.first, part.mark_class));
                        return false;
                    }
                }
            seg.complete[part.mark_class] = mc.defs.size();
        }
        return true;
    }

    // ---- cvParameters and tables ----

    void cv_parameters(const Stmt& st) {
        for (auto& sub : st.body) {
            if (sub.name == "Character") {
                cv_chars_[feature_].push_back(saturate<uint32_t>(sub.numbers[0]));
                continue;
            }
            std::string key = sub.name;
            // The first labelled parameter gets the key ParamUILabelNameID_0, the next one ends in
            // _1. The counter moves after all names of the block, so translations of one label
            // share a key and hence an ID.
            if (key == "ParamUILabelNameID") key += "_" + std::to_string(cv_named_params_[feature_]);
            for (auto& e : sub.names) {
                cv_tags_.insert(feature_);
                names_.push_back({feature_, key, 0, e});
            }
            if (sub.name == "ParamUILabelNameID") cv_named_params_[feature_]++;
        }
    }

    void glyph_class_def(const Stmt& f) {
        for (std::size_t i = 0; i < f.glyph_classes.size(); ++i) {
            // A field left out of the statement; an empty pair of brackets is a given, empty
            // class.
            if (f.glyph_classes[i].items.empty() && !f.glyph_classes[i].bracketed) continue;
            auto s = resolve(f.glyph_classes[i]);
            if (!s) continue;
            for (G g : *s) {
                auto it = glyph_class_defs_.find(g);
                // Classes are numbered by their place in the statement, from 1: base, ligature,
                // mark, component. Class 0 means unclassified in GDEF and needs no entry.
                const uint16_t c = static_cast<uint16_t>(i + 1);
                if (it != glyph_class_defs_.end() && it->second != c) {
                    error(f.span, msg("le glyphe {} a été placé dans une autre classe", "glyph {} was assigned to a different class",
                                      glyphs_.name(g)));
                    continue;
                }
                glyph_class_defs_[g] = c;
            }
        }
    }

    // One field of the OS/2 block, as the compiled table holds it: whole numbers that fit the
    // field (the optical sizes in twentieths of a point), else refused as the peer refuses them.
    // The family class is read and left without effect, as the peer leaves it.
    void os2_field(const Stmt& f) {
        auto& m = out_.compiled.metrics;
        std::string key = f.name;
        std::transform(key.begin(), key.end(), key.begin(), ::tolower);
        if (key == "familyclass") return;
        static const std::map<std::string, std::pair<double, double>, std::less<>> ranges = {
            {"fstype", {0, 65535}},        {"winascent", {0, 65535}},      {"windescent", {0, 65535}},
            {"weightclass", {0, 65535}},   {"widthclass", {0, 65535}},     {"typoascender", {-32768, 32767}},
            {"typodescender", {-32768, 32767}}, {"typolinegap", {-32768, 32767}}, {"xheight", {-32768, 32767}},
            {"capheight", {-32768, 32767}}, {"loweropsize", {0, 3276}},    {"upperopsize", {0, 3276}},
            {"panose", {0, 255}},          {"unicoderange", {0, 122}},     {"codepagerange", {0, 65535}}};
        // Fields missing from the table, such as the vendor, are not checked as numbers. One bad
        // number drops the whole field, before anything is stored.
        if (auto r = ranges.find(key); r != ranges.end())
            for (double d : f.numbers) {
                if (d != std::floor(d)) {
                    error(f.span, msg("{} : nombre entier attendu, et non {}", "{}: expected a whole number, not {}", f.name, d));
                    return;
                }
                // The limit for the optical sizes follows from the twentieths: 3276 × 20 = 65520
                // still fits 16 bits, 3277 × 20 = 65540 does not.
                if (d < r->second.first || d > r->second.second) {
                    error(f.span, msg("{} : la valeur {} ne tient pas dans la table OS/2 (de {} à {})",
                                      "{}: the value {} does not fit the OS/2 table ({} to {})", f.name, d, r->second.first,
                                      r->second.second));
                    return;
                }
            }
        if (key == "panose") {
            // A second panose statement replaces the first, while the range lists below grow with
            // each statement.
            m.os2_panose.clear();
            for (double d : f.numbers) m.os2_panose.push_back(static_cast<uint8_t>(d));
        } else if (key == "vendor") {
            m.os2_vendor = f.words[0];
        } else if (key == "unicoderange") {
            for (double d : f.numbers) m.os2_unicode_ranges.push_back(static_cast<int>(d));
        } else if (key == "codepagerange") {
            for (double d : f.numbers) m.os2_code_pages.push_back(static_cast<int>(d));
        } else {
            m.os2[key] = static_cast<int64_t>(f.numbers[0]);
        }
    }

    // Handles a table block field by field, by table name. Metrics go straight to the output; GDEF
    // data, names, STAT and BASE are kept for finish.
    void table(const Stmt& st) {
        for (const Stmt& f : st.body) {
            if (st.name == "GDEF") {
                if (f.name == "GlyphClassDef") glyph_class_def(f);
                else {
                    auto s = resolve(*f.glyphs);
                    if (!s) continue;
                    std::vector<int> nums;
                    for (double d : f.numbers) nums.push_back(saturate<int>(d));
                    std::vector<Caret> carets;
                    if (f.name == "LigatureCaretByPos")
                        for (std::size_t i = 0; i < nums.size(); ++i) {
                            Caret c{nums[i], std::nullopt};
                            // The static number is replaced by the value at the default location,
                            // and the caret takes the device that moves it.
                            if (i < f.number_vars.size() && f.number_vars[i]) c.value = variable(*f.number_vars[i], false, c.device);
                            carets.push_back(std::move(c));
                        }
                    // Attachment points of several statements for a glyph are united. For carets
                    // the first statement that names the glyph counts and later ones are ignored.
                    for (G g : *s) {
                        if (f.name == "Attach") attach_points_[g].insert(nums.begin(), nums.end());
                        else if (f.name == "LigatureCaretByPos") caret_coords_.try_emplace(g, carets);
                        else caret_points_.try_emplace(g, nums);
                    }
                }
            } else if (st.name == "name") {
                NameEntry e = f.names[0];
                // Tag and key are left empty, which tells build_names to use the numeric ID as
                // given.
                names_.push_back({"", "", saturate<uint16_t>(f.numbers[0]), e});
            } else if (st.name == "head") {
                out_.compiled.metrics.font_revision = f.numbers[0];
            } else if (st.name == "hhea") {
                std::string key = f.name;
                // Keys are stored in lower case, so the spelling used in the source does not
                // matter.
                std::transform(key.begin(), key.end(), key.begin(), ::tolower);
                out_.compiled.metrics.hhea[key] = saturate<int32_t>(f.numbers[0]);
            } else if (st.name == "vhea") {
                std::string key = f.name;
                std::transform(key.begin(), key.end(), key.begin(), ::tolower);
                out_.compiled.metrics.vhea[key] = saturate<int32_t>(f.numbers[0]);
            } else if (st.name == "vmtx") {
                auto s = resolve(*f.glyphs);
                if (!s) continue;
                for (G g : *s) {
                    if (f.name == "VertOriginY") out_.compiled.metrics.vmtx_vert_origin_y[g] = saturate<int16_t>(f.numbers[0]);
                    else out_.compiled.metrics.vmtx_vert_advance_y[g] = saturate<int16_t>(f.numbers[0]);
                }
            } else if (st.name == "OS/2") {
                os2_field(f);
            } else if (st.name == "STAT") {
                stat_ = &st;
            } else if (st.name == "BASE") {
                base_ = &st;
            }
        }
    }

    // Points the variation devices of every lookup at their packed places.
    void remap_variations(const std::unordered_map<uint32_t, uint32_t>& map) {
        // Replaces the provisional index by the packed one. It must run exactly once per device,
        // as a second pass would look up an index that is already final.
        auto dev = [&](std::optional<otl::Device>& d) {
            if (d && d->variation) d->var_index = map.at(d->var_index);
        };
        auto value = [&](std::optional<otl::Value>& v) {
            if (v)
                for (auto& d : v->dev) dev(d);
        };
        auto anchor = [&](AnchorOpt& a) {
            if (a) {
                dev(a->dx);
                dev(a->dy);
            }
        };
        for (auto& [g, carets] : caret_coords_)
            for (auto& c : carets) dev(c.device);
        // Inline lookups of contextual rules are in this list as well, so going through the rules
        // is not needed, and would visit their devices twice.
        for (auto& l : lookups_) {
            if (!l->gpos) continue;
            for (auto& [g, v] : l->single_pos)
                for (auto& d : v.dev) dev(d);
            for (auto& p : l->class_pairs) {
                value(p.v1);
                value(p.v2);
            }
            for (auto& [pair, values] : l->glyph_pairs) {
                value(values.first);
                value(values.second);
            }
            for (auto& seg : l->cursive_segs)
                for (auto& [g, ends] : seg) {
                    anchor(ends.first);
                    anchor(ends.second);
                }
            for (auto& seg : l->mark_segs) {
                for (auto& [g, m] : seg.marks) anchor(m.second);
                for (auto& [g, anchors] : seg.bases)
                    for (auto& [c, a] : anchors) anchor(a);
                for (auto& [g, comps] : seg.ligatures)
                    for (auto& comp : comps)
                        for (auto& [c, a] : comp) anchor(a);
            }
        }
    }

public:
    // Bytes of the packed store. finish fills this before build_gdef, which embeds it in GDEF.
    std::vector<uint8_t> var_store_;
    // ---- Output ----
    void build_aalt();
    void build_names(const std::vector<uint16_t>& existing);
    std::optional<uint32_t> feature_params(otl::Graph& g, const std::string& tag);
    void build_gdef();
    // GDEF's parts: the glyph classes, given or read from the mark lookups, and the caret list.
    std::map<G, uint16_t> gdef_glyph_classes() const;
    std::optional<uint32_t> ligature_caret_list(otl::Graph& graph) const;
    void build_base();
    // An axis's script records, checked against its baselines and its MinMax records, by name.
    std::optional<std::vector<const Stmt*>> base_scripts(const BaseAxis& a, const char* axis_name);
    void build_stat();
    std::optional<StatBlock> read_stat();
    // Names given in the STAT block take one new ID each, after the highest one in use.
    uint16_t add_stat_names(const std::vector<NameEntry>& entries);
    std::vector<uint16_t> used_name_ids_;
};

void Builder::build_aalt() {
    // Nothing was asked of aalt, so any lists it has are left as they are.
    if (aalt_features_.empty() && aalt_alternates_.pairs.empty()) return;
    Alternates alternates = aalt_alternates_;
    std::vector<std::pair<Span, std::string>> list = aalt_features_;
    // aalt itself is read last, for lookups it refers to directly; the warning below leaves it
    // out.
    list.emplace_back(Span{}, "aalt");
    for (auto& [span, name] : list) {
        bool found = false;
        // A lookup serves every language system of its feature; its alternates are read once.
        std::set<const LookupB*> read;
        // The keys are ordered by feature first: the feature's language systems are together.
        for (auto it = features_.lower_bound(FeatureKey{0, 0, pack_tag(name)}); it != features_.end() && it->first.feature == pack_tag(name); ++it) {
            const auto& lookups = it->second;
            found = true;
            auto collect = [&](const LookupB* l) {
                // Passes over positioning lookups, lookups declared without rules, and those
                // already read for another language system.
                if (!l || l->gpos || !read.insert(l).second) return;
                if (l->type == 4) {
                    // Single substitutions that joined a ligature lookup stay alternates.
                    for (auto& seg : l->lig_segments)
                        for (auto& [seq, lig] : seg)
                            if (seq.size() == 1) alternates.add(seq[0], lig);
                    return;
                }
                if (l->type != 1 && l->type != 3) return;
                for (auto& seg : l->segments)
                    for (auto& [g, r] : seg)
                        for (G x : r) alternates.add(g, x);
            };
            for (LookupB* l : lookups) {
                collect(l);
                // Inline substitutions of contextual rules offer their alternates as well.
                if (!l->gpos && l->type == 6)
                    for (auto& rule : l->rules)
                        for (auto& list : rule.lookups)
                            for (LookupB* sub : list) collect(sub);
            }
        }
        // A feature named that the code does not define offers no alternates: it is passed over
        // with a warning, as the peer compiler passes it over.
        if (!found && name != "aalt")
            warning(span, msg("la feature {} n’est pas définie", "feature {} has not been defined", trim(name)));
    }
    // By glyph, each glyph's alternates once each, in glyph order whatever the order they were
    // met in (aalt's own rules, then the features it names), as the peer compiler gives them:
    // the first alternate of a glyph is the one of the lowest glyph identifier.
    auto& pairs = alternates.pairs;
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    std::vector<std::pair<G, G>> single;
    std::vector<std::pair<G, Replacement>> multi;
    Seq alts;
    // The pairs are sorted, so one glyph's alternates lie together. A glyph with one alternate
    // becomes a single substitution, a glyph with several an alternate one.
    for (std::size_t i = 0; i < pairs.size();) {
        const G g = pairs[i].first;
        alts.clear();
        for (; i < pairs.size() && pairs[i].first == g; ++i) alts.push_back(pairs[i].second);
        if (alts.size() == 1) single.emplace_back(g, alts[0]);
        else multi.emplace_back(g, Replacement(alts));
    }
    // The features named offered no alternates, so no lookup is made.
    if (single.empty() && multi.empty()) return;
    // The old aalt lists go, since what they pointed to has been gathered and the new lookups take
    // their place.
    for (auto it = features_.begin(); it != features_.end();) {
        if (it->first.feature == pack_tag("aalt")) it = features_.erase(it);
        else ++it;
    }
    // The earlier lookups are set aside so that aalt's come first in the list. Moving the owning
    // pointers does not move the lookups, so features and rules still point to the right ones.
    auto old = std::move(lookups_);
    lookups_.clear();
    // Puts the builder into the state of an aalt block by hand, so that get_lookup lists the new
    // lookups under aalt for the default language systems.
    language_systems_ = default_systems();
    targets_stale_ = true;
    feature_ = "aalt";
    in_feature_ = true;
    lookup_extension_ = aalt_extension_;
    lookupflag_ = 0;
    filter_set_.reset();
    cur_ = nullptr;
    if (!single.empty()) {
        LookupB* l = get_lookup(false, 1, Span{});
        for (auto& [g, r] : single) {
            l->segments.back().emplace_back(g, Replacement(r));
            l->seen[g] = Replacement(r);
        }
    }
    if (!multi.empty()) {
        // Differs in type from the lookup above, so get_lookup opens a second one rather than
        // joining it.
        LookupB* l = get_lookup(false, 3, Span{});
        for (auto& [g, r] : multi) {
            l->segments.back().emplace_back(g, r);
            l->seen[g] = r;
        }
    }
    in_feature_ = false;
    lookup_extension_ = false;
    feature_.clear();
    cur_ = nullptr;
    for (auto& l : old) lookups_.push_back(std::move(l));
}

// Turns the pending names into records. It must run before STAT and the feature parameters are
// built, since both use the IDs chosen here.
void Builder::build_names(const std::vector<uint16_t>& existing) {
    auto& names = out_.compiled.names;
    used_name_ids_ = existing;
    // The lowest free ID from 256 up, as the IDs below are reserved by the name table; 0 if there
    // is none.
    auto free_id = [&]() -> uint16_t {
        for (uint16_t id = 256; id < 32767; ++id)
            if (std::find(used_name_ids_.begin(), used_name_ids_.end(), id) == used_name_ids_.end()) return id;
        return 0;
    };
    for (auto& p : names_) {
        uint16_t id = p.id;
        // Three cases: a tag alone is a feature's name, a tag with a key is a cvParameters entry,
        // and without a tag the ID given in the source stands. In the first two the first entry
        // picks the ID and the translations after it reuse it.
        if (!p.tag.empty() && p.key.empty()) {
            auto it = feature_name_ids_.find(p.tag);
            if (it == feature_name_ids_.end()) it = feature_name_ids_.emplace(p.tag, free_id()).first;
            id = it->second;
        } else if (!p.tag.empty()) {
            auto k = std::make_pair(p.tag, p.key);
            auto it = cv_name_ids_.find(k);
            if (it == cv_name_ids_.end()) it = cv_name_ids_.emplace(k, free_id()).first;
            id = it->second;
        }
        NameRecord r;
        r.platform_id = p.entry.platform_id;
        r.encoding_id = p.entry.encoding_id;
        r.language_id = p.entry.language_id;
        r.name_id = id;
        r.text = p.entry.text;
        r.stored = p.entry.stored;
        // Platform, encoding, language and ID identify a record; a later name for the same four
        // replaces the text.
        auto same = std::find_if(names.begin(), names.end(), [&](const NameRecord& o) {
            return o.platform_id == r.platform_id && o.encoding_id == r.encoding_id && o.language_id == r.language_id &&
                   o.name_id == r.name_id;
        });
        if (same != names.end()) *same = r;
        else names.push_back(r);
        // Recorded at once, so that the next call of free_id goes past it.
        used_name_ids_.push_back(id);
    }
}

// Builds the parameter block that belongs to a feature tag, or nothing for a feature without one.
// It relies on the IDs chosen by build_names.
std::optional<uint32_t> Builder::feature_params(otl::Graph& g, const std::string& tag) {
    otl::Writer w;
    // Sizes are stored in tenths of a point: 10.5 becomes 105. Rounding matters, as a product just
    // below the whole number would be cut to the one before.
    auto deci = [](double v) { return static_cast<unsigned>(std::lround(v * 10.0)); };
    if (tag == "size") {
        if (!size_params_) return std::nullopt;
        auto& p = *size_params_;
        w.u16(deci(p[0]));
        w.u16(static_cast<unsigned>(p[1]));
        auto it = feature_name_ids_.find("size");
        w.u16(it != feature_name_ids_.end() ? it->second : 0);
        w.u16(deci(p[2]));
        w.u16(deci(p[3]));
        return g.add(w.take());
    }
    if (feature_names_tags_.count(tag)) {
        auto it = feature_name_ids_.find(tag);
        if (it == feature_name_ids_.end()) return std::nullopt;
        // A version of zero, then the ID under which the feature's names were stored.
        w.u16(0);
        w.u16(it->second);
        return g.add(w.take());
    }
    if (cv_tags_.count(tag)) {
        auto id = [&](const std::string& key) -> unsigned {
            auto it = cv_name_ids_.find({tag, key});
            return it == cv_name_ids_.end() ? 0xFFFF : it->second;
        };
        w.u16(0);
        w.u16(id("FeatUILabelNameID"));
        w.u16(id("FeatUITooltipTextNameID"));
        w.u16(id("SampleTextNameID"));
        w.u16(static_cast<unsigned>(cv_named_params_[tag]));
        w.u16(id("ParamUILabelNameID_0"));
        auto& chars = cv_chars_[tag];
        w.u16(static_cast<unsigned>(chars.size()));
        // Characters take three bytes each, enough for the whole Unicode range.
        for (uint32_t c : chars) w.u24(c);
        return g.add(w.take());
    }
    return std::nullopt;
}

std::map<G, uint16_t> Builder::gdef_glyph_classes() const {
    std::map<G, uint16_t> classes;
    // Classes given in the source are used alone. Only without them are classes read from the mark
    // lookups, where marks are written after bases and win within a segment.
    if (!glyph_class_defs_.empty()) {
        classes = glyph_class_defs_;
    } else {
        for (auto& l : lookups_) {
            if (!l->gpos) continue;
            for (auto& seg : l->mark_segs) {
                if (l->type == 4) {
                    for (auto& [g, _] : seg.bases) classes[g] = 1;
                    for (auto& [g, _] : seg.marks) classes[g] = 3;
                } else if (l->type == 5) {
                    for (auto& [g, _] : seg.ligatures) classes[g] = 2;
                    for (auto& [g, _] : seg.marks) classes[g] = 3;
                } else if (l->type == 6) {
                    for (auto& [g, _] : seg.bases) classes[g] = 3;
                    for (auto& [g, _] : seg.marks) classes[g] = 3;
                }
            }
        }
        // Comes last, so a glyph of a mark class counts as a mark whatever the lookups said, even
        // if no rule uses the class.
        for (auto& [name, mc] : mark_classes_)
            for (G g : mc.all) classes[g] = 3;
    }
    return classes;
}

std::optional<uint32_t> Builder::ligature_caret_list(otl::Graph& graph) const {
    // (format, value, device): a coordinate (1, or 3 with its variation device) or a point (2).
    std::map<G, std::vector<std::tuple<int, int, const std::optional<otl::Device>*>>> lig;
    for (auto& [g, v] : caret_coords_) {
        std::vector<const Caret*> s;
        // Sorts pointers rather than copies, because the list built from them keeps the address of
        // each device until it is written.
        for (const Caret& c : v) s.push_back(&c);
        std::stable_sort(s.begin(), s.end(), [](const Caret* a, const Caret* b) { return a->value < b->value; });
        for (const Caret* c : s) lig[g].emplace_back(c->device ? 3 : 1, c->value, &c->device);
    }
    // Carets given by contour point follow those given by position, sorted among themselves.
    for (auto& [g, v] : caret_points_) {
        auto s = v;
        std::sort(s.begin(), s.end());
        for (int x : s) lig[g].emplace_back(2, x, nullptr);
    }
    if (lig.empty()) return std::nullopt;
    otl::Writer w;
    Seq glyphs;
    // The map runs in glyph order, so the coverage and the offsets written below, taken from the
    // same map, correspond by position.
    for (auto& [g, _] : lig) glyphs.push_back(g);
    w.off16(otl::coverage(graph, glyphs));
    w.u16(static_cast<unsigned>(glyphs.size()));
    for (auto& [g, list] : lig) {
        otl::Writer lw;
        lw.u16(static_cast<unsigned>(list.size()));
        for (auto [fmt_, v, device] : list) {
            otl::Writer c;
            c.u16(static_cast<unsigned>(fmt_));
            if (fmt_ == 2) c.u16(static_cast<unsigned>(v));
            else c.i16(v);
            if (fmt_ == 3) c.off16(otl::device(graph, *device));
            lw.off16(graph.add(c.take()));
        }
        w.off16(graph.add(lw.take()));
    }
    return graph.add(w.take());
}

void Builder::build_gdef() {
    const std::map<G, uint16_t> classes = gdef_glyph_classes();
    otl::Graph graph;
    std::optional<uint32_t> class_def, attach, carets, mark_attach, sets;
    if (!classes.empty()) class_def = otl::class_def(graph, classes);
    if (!attach_points_.empty()) {
        otl::Writer w;
        Seq glyphs;
        // Coverage and records come from the same ordered map, which keeps the two in step.
        for (auto& [g, _] : attach_points_) glyphs.push_back(g);
        w.off16(otl::coverage(graph, glyphs));
        w.u16(static_cast<unsigned>(glyphs.size()));
        for (auto& [g, points] : attach_points_) {
            otl::Writer p;
            p.u16(static_cast<unsigned>(points.size()));
            for (int v : points) p.u16(static_cast<unsigned>(v));
            w.off16(graph.add(p.take()));
        }
        attach = graph.add(w.take());
    }
    carets = ligature_caret_list(graph);
    if (!mark_attach_.empty()) mark_attach = otl::class_def(graph, mark_attach_);
    if (!filter_sets_.empty()) {
        std::vector<std::pair<uint16_t, const std::set<G>*>> ordered;
        for (auto& [set, id] : filter_sets_) ordered.emplace_back(id, &set);
        // The map is ordered by the contents of the sets, but lookups refer to a set by number, so
        // the list must be written in the order of the IDs.
        std::sort(ordered.begin(), ordered.end());
        otl::Writer w;
        w.u16(1);
        w.u16(static_cast<unsigned>(ordered.size()));
        for (auto& [id, set] : ordered) w.off32(otl::coverage(graph, Seq(set->begin(), set->end())));
        sets = graph.add(w.take());
    }
    std::optional<uint32_t> store;
    if (!var_store_.empty()) store = graph.add(otl::Obj{var_store_, {}});
    // With nothing to say the table is left out altogether.
    if (!class_def && !attach && !carets && !mark_attach && !sets && !store) return;
    otl::Writer w;
    w.u16(1);
    // The minor version follows from the contents: 3 with a variation store, 2 with mark glyph
    // sets, otherwise 0.
    w.u16(store ? 3 : sets ? 2 : 0);
    w.off16(class_def);
    w.off16(attach);
    w.off16(carets);
    w.off16(mark_attach);
    // A store implies version 3, whose header has the field for mark sets in front of it, so that
    // offset is written even when there are none.
    if (sets || store) w.off16(sets);
    if (store) w.off32(store);
    auto bytes = graph.serialize(graph.add(w.take()));
    if (!bytes) {
        out_.internal_failure = true;
        out_.errors.push_back(make_diagnostic(doc_, Span{}, words("la table GDEF déborde", "the GDEF table overflows")));
        return;
    }
    out_.compiled.tables["GDEF"] = std::move(*bytes);
}

// The order is fixed by what each step reads: aalt needs all features, STAT numbers its names
// after those of build_names, the lookups need their final variation indices before they are
// written, and GDEF takes in the packed store.
void Builder::finish(bool validate_only, const std::vector<uint16_t>& existing_names) {
    build_aalt();
    if (!out_.errors.empty()) return;
    build_names(existing_names);
    if (stat_) build_stat();
    if (base_) build_base();
    // Validation ends here, once the steps that can report mistakes in the source have run.
    if (validate_only || !out_.errors.empty()) return;
    if (store_ && !store_->empty()) {
        auto packed = store_->finish();
        // Packing renumbers the stored deltas, so the devices must be updated before the layout
        // tables and GDEF are written.
        remap_variations(packed.map);
        var_store_ = std::move(packed.bytes);
    }
    for (bool gpos : {true, false}) {
        Words err;
        auto params = [this](otl::Graph& g, const std::string& tag) { return feature_params(g, tag); };
        auto bytes = make_layout_table(lookups_, gpos, features_, required_, variations_, params, glyphs_, err);
        // The message is filled when the table could not be made; this counts as an internal
        // failure, as no statement is to blame.
        if (!err.en.empty()) {
            out_.internal_failure = true;
            out_.errors.push_back(make_diagnostic(doc_, Span{}, err));
            return;
        }
        if (!bytes.empty()) out_.compiled.tables[gpos ? "GPOS" : "GSUB"] = std::move(bytes);
    }
    build_gdef();
    // The name table requires its records in this order.
    std::sort(out_.compiled.names.begin(), out_.compiled.names.end(), [](const NameRecord& a, const NameRecord& b) {
        return std::tie(a.platform_id, a.encoding_id, a.language_id, a.name_id) <
               std::tie(b.platform_id, b.encoding_id, b.language_id, b.name_id);
    });
}

// Returns the script records sorted by tag, or nothing after reporting the first problem.
// build_base relies on these checks and does not repeat them.
std::optional<std::vector<const Stmt*>> Builder::base_scripts(const BaseAxis& a, const char* axis_name) {
    if (!a.tags || !a.scripts) {
        // Picks a statement that exists, to place the error. The list of MinMax records is not
        // empty when the other two are missing, because build_base passes over an axis without any
        // statement.
        const Stmt* any = a.tags ? a.tags : a.scripts ? a.scripts : a.minmax.front();
        error(any->span, msg("{} demande à la fois BaseTagList et BaseScriptList", "{} needs both BaseTagList and BaseScriptList",
                             axis_name));
        return std::nullopt;
    }
    const auto& tags = a.tags->words;
    std::vector<const Stmt*> scripts;
    for (const Stmt& rec : a.scripts->base_scripts) {
        // Coordinates are matched with the baselines by position, so there must be one for each.
        if (rec.numbers.size() != tags.size()) {
            error(rec.span, msg("le script « {} » donne {} coordonnées pour {} lignes de base",
                                "script \"{}\" gives {} coordinates for {} baselines", rec.name, rec.numbers.size(), tags.size()));
            return std::nullopt;
        }
        if (std::find(tags.begin(), tags.end(), rec.name2) == tags.end()) {
            error(rec.span, msg("la ligne de base « {} » n’est pas dans BaseTagList", "baseline \"{}\" is not in BaseTagList",
                                rec.name2));
            return std::nullopt;
        }
        for (const Stmt* other : scripts)
            if (other->name == rec.name) {
                error(rec.span, msg("script « {} » déjà donné", "script \"{}\" is already given", rec.name));
                return std::nullopt;
            }
        scripts.push_back(&rec);
    }
    // Script records are written in tag order, whatever the order in the source.
    std::sort(scripts.begin(), scripts.end(), [](const Stmt* x, const Stmt* y) { return x->name < y->name; });
    for (const Stmt* m : a.minmax) {
        if (std::none_of(scripts.begin(), scripts.end(), [&](const Stmt* s) { return s->name == m->words[0]; })) {
            error(m->span, msg("le script « {} » n’est pas dans BaseScriptList", "script \"{}\" is not in BaseScriptList",
                               m->words[0]));
            return std::nullopt;
        }
        for (const Stmt* other : a.minmax) {
            // Compares with earlier records only, so a repeat is reported where it occurs the
            // second time.
            if (other == m) break;
            if (other->words == m->words) {
                error(m->span, msg("MinMax déjà donné pour le script « {} » et la langue « {} »",
                                   "MinMax is already given for script \"{}\" and language \"{}\"", m->words[0], m->words[1]));
                return std::nullopt;
            }
        }
    }
    return scripts;
}

void Builder::build_base() {
    BaseAxis axes[2];  // horizontal, vertical
    for (const Stmt& f : base_->body) {
        // The part of the name before the dot tells the axis and the part after it the kind:
        // VertAxis.BaseTagList gives the vertical axis and its tag list.
        const bool vertical = f.name.rfind("VertAxis.", 0) == 0;
        BaseAxis& a = axes[vertical ? 1 : 0];
        const std::string_view what = std::string_view(f.name).substr(f.name.find('.') + 1);
        if (what == "BaseTagList") a.tags = &f;
        else if (what == "BaseScriptList") a.scripts = &f;
        else a.minmax.push_back(&f);
    }
    otl::Graph graph;
    auto coord = [&](int v) {
        otl::Writer w;
        w.u16(1);
        w.i16(v);
        return graph.add(w.take());
    };
    auto minmax = [&](const Stmt& f) {
        otl::Writer w;
        w.off16(coord(saturate<int>(f.numbers[0])));
        w.off16(coord(saturate<int>(f.numbers[1])));
        // No feature-specific extremes: their count is zero.
        w.u16(0);
        return graph.add(w.take());
    };
    std::optional<uint32_t> axis_offsets[2];
    for (int ai = 0; ai < 2; ++ai) {
        BaseAxis& a = axes[ai];
        // An axis without statements keeps an empty offset.
        if (!a.tags && !a.scripts && a.minmax.empty()) continue;
        auto checked = base_scripts(a, ai == 0 ? "HorizAxis" : "VertAxis");
        if (!checked) return;
        const auto& tags = a.tags->words;
        const std::vector<const Stmt*>& scripts = *checked;
        otl::Writer tag_list;
        tag_list.u16(static_cast<unsigned>(tags.size()));
        for (auto& t : tags) tag_list.tag(t);
        otl::Writer script_list;
        script_list.u16(static_cast<unsigned>(scripts.size()));
        for (const Stmt* rec : scripts) {
            otl::Writer values;
            // The default baseline is written as its place in the tag list; base_scripts has made
            // sure that it is there.
            values.u16(static_cast<unsigned>(std::find(tags.begin(), tags.end(), rec->name2) - tags.begin()));
            values.u16(static_cast<unsigned>(rec->numbers.size()));
            for (double v : rec->numbers) values.off16(coord(saturate<int>(v)));
            std::optional<uint32_t> default_minmax;
            std::vector<const Stmt*> langs;
            // The record for dflt goes into the script's default slot; the others become language
            // records, sorted by tag below.
            for (const Stmt* m : a.minmax) {
                if (m->words[0] != rec->name) continue;
                if (m->words[1] == "dflt") default_minmax = minmax(*m);
                else langs.push_back(m);
            }
            std::sort(langs.begin(), langs.end(), [](const Stmt* x, const Stmt* y) { return x->words[1] < y->words[1]; });
            otl::Writer script;
            script.off16(graph.add(values.take()));
            script.off16(default_minmax);
            script.u16(static_cast<unsigned>(langs.size()));
            for (const Stmt* m : langs) {
                script.tag(m->words[1]);
                script.off16(minmax(*m));
            }
            script_list.tag(rec->name);
            script_list.off16(graph.add(script.take()));
        }
        otl::Writer axis;
        axis.off16(graph.add(tag_list.take()));
        axis.off16(graph.add(script_list.take()));
        axis_offsets[ai] = graph.add(axis.take());
    }
    otl::Writer w;
    w.u16(1);
    w.u16(0);
    w.off16(axis_offsets[0]);
    w.off16(axis_offsets[1]);
    auto bytes = graph.serialize(graph.add(w.take()));
    if (!bytes) {
        out_.internal_failure = true;
        error(base_->span, words("la table BASE déborde", "the BASE table overflows"));
        return;
    }
    out_.compiled.tables["BASE"] = std::move(*bytes);
}

// Gives one new ID to all entries, which are translations of one name. With 258 the highest in the
// records and 260 among the IDs taken, the new one is 261; the start at 255 makes 256 the lowest
// possible.
uint16_t Builder::add_stat_names(const std::vector<NameEntry>& entries) {
    auto& names = out_.compiled.names;
    // As the peer tools do: after the highest ID of the names and of the IDs taken so far.
    int top = 255;
    for (auto& r : names) top = std::max<int>(top, r.name_id);
    for (uint16_t id : used_name_ids_) top = std::max<int>(top, id);
    const auto id = static_cast<uint16_t>(std::min(top + 1, 32767));
    for (auto& e : entries) {
        NameRecord r;
        r.platform_id = e.platform_id;
        r.encoding_id = e.encoding_id;
        r.language_id = e.language_id;
        r.name_id = id;
        r.text = e.text;
        r.stored = e.stored;
        names.push_back(r);
    }
    used_name_ids_.push_back(id);
    return id;
}

// Reads and checks the block before any name is added, so that a refused block leaves no names
// behind.
std::optional<StatBlock> Builder::read_stat() {
    const auto& names = out_.compiled.names;
    StatBlock b;
    for (const Stmt& f : stat_->body) {
        if (f.name == "DesignAxis") {
            for (auto& a : b.axes)
                if (a.tag == f.words[0]) {
                    error(f.span, msg("DesignAxis déjà défini pour « {} »", "DesignAxis already defined for tag \"{}\"", f.words[0]));
                    return std::nullopt;
                }
            b.axes.push_back({f.words[0], saturate<uint16_t>(f.numbers[0]), &f});
        } else if (f.name == "ElidedFallbackName" || f.name == "ElidedFallbackNameID") {
            if (b.elided || b.elided_id) {
                error(f.span, msg("{} est déjà donné", "{} is already set", f.name));
                return std::nullopt;
            }
            if (f.name == "ElidedFallbackName") b.elided = &f;
            else {
                b.elided_id = saturate<uint16_t>(f.numbers[0]);
                // Searches the names this build has produced, so build_names must have run before.
                bool found = std::any_of(names.begin(), names.end(), [&](auto& r) { return r.name_id == *b.elided_id; });
                if (!found) {
                    error(f.span, msg("ElidedFallbackNameID {} désigne un nom absent de la table name",
                                      "ElidedFallbackNameID {} points to a nameID that does not exist in the \"name\" table", *b.elided_id));
                    return std::nullopt;
                }
            }
        } else if (f.name == "AxisValue") {
            b.values.push_back(&f);
        }
    }
    if (b.axes.empty()) {
        error(stat_->span, words("DesignAxis manquant dans la table STAT", "DesignAxes not defined"));
        return std::nullopt;
    }
    // Done after the loop so that an axis value may stand before the DesignAxis it refers to.
    for (auto* v : b.values)
        for (auto& loc : v->locations)
            if (b.axis_index(loc.tag) < 0) {
                error(loc.span, msg("l’axe « {} » n’a pas de DesignAxis", "axis \"{}\" has no DesignAxis", loc.tag));
                return std::nullopt;
            }
    return b;
}

void Builder::build_stat() {
    auto block = read_stat();
    if (!block) return;
    const auto& axes = block->axes;
    const auto& values = block->values;
    // Without a fallback name, ID 2 is used, the subfamily name. The order of the calls to
    // add_stat_names decides the IDs: this one first, then each axis followed by its own values,
    // then the values on several axes.
    const uint16_t elided_name = block->elided ? add_stat_names(block->elided->names) : block->elided_id.value_or(2);
    struct Value {
        std::vector<uint8_t> bytes;
    };
    std::vector<Value> single_axis, multi_axis;
    // Signed 16.16 fixed point: 1.5 becomes 98304.
    auto fixed = [](otl::Writer& w, double v) { w.u32(static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536.0)))); };
    std::vector<uint16_t> axis_name_ids;
    for (std::size_t ai = 0; ai < axes.size(); ++ai) {
        axis_name_ids.push_back(add_stat_names(axes[ai].st->names));
        for (auto* v : values) {
            if (v->locations.size() != 1 || v->locations[0].tag != axes[ai].tag) continue;
            const auto& loc = v->locations[0];
            otl::Writer w;
            // The count of numbers picks the format: one is a plain value (1), two a value with
            // its linked one (3), three a nominal value with its range (2).
            const unsigned format = loc.values.size() == 1 ? 1 : loc.values.size() == 2 ? 3 : 2;
            w.u16(format);
            w.u16(static_cast<unsigned>(ai));
            w.u16(saturate<unsigned>(v->numbers.empty() ? 0 : v->numbers[0]));
            w.u16(add_stat_names(v->names));
            for (double x : loc.values) fixed(w, x);
            single_axis.push_back({w.bytes()});
        }
    }
    // A value at several axes at once takes format 4 and is written after the single ones got
    // their IDs, though it comes before them in the table.
    for (auto* v : values) {
        if (v->locations.size() < 2) continue;
        otl::Writer w;
        w.u16(4);
        w.u16(static_cast<unsigned>(v->locations.size()));
        w.u16(saturate<unsigned>(v->numbers.empty() ? 0 : v->numbers[0]));
        w.u16(add_stat_names(v->names));
        std::vector<std::pair<int, double>> recs;
        for (auto& loc : v->locations) recs.emplace_back(block->axis_index(loc.tag), loc.values[0]);
        // Records go in axis order, whatever the order in the statement.
        std::stable_sort(recs.begin(), recs.end(), [](auto& a, auto& b) { return a.first < b.first; });
        for (auto [i, x] : recs) {
            w.u16(static_cast<unsigned>(i));
            fixed(w, x);
        }
        multi_axis.push_back({w.bytes()});
    }
    std::vector<Value> all = multi_axis;
    all.insert(all.end(), single_axis.begin(), single_axis.end());
    otl::Writer w;
    w.u16(1);
    // Format 4 exists from version 1.2 on; without it the table stays at 1.1.
    w.u16(multi_axis.empty() ? 1 : 2);
    w.u16(8);
    w.u16(static_cast<unsigned>(axes.size()));
    // The header takes 20 bytes and an axis record 8, so with two axes the value offsets begin at
    // byte 36.
    const uint32_t header = 20, axes_size = static_cast<uint32_t>(8 * axes.size());
    w.u32(axes.empty() ? 0 : header);
    w.u16(static_cast<unsigned>(all.size()));
    w.u32(all.empty() ? 0 : header + axes_size);
    w.u16(elided_name);
    for (std::size_t i = 0; i < axes.size(); ++i) {
        w.tag(axes[i].tag);
        w.u16(axis_name_ids[i]);
        w.u16(axes[i].ordering);
    }
    // Offsets count from the start of the offset array itself, so the first value lies right
    // behind it: with three values, at 6.
    uint32_t offset = static_cast<uint32_t>(2 * all.size());
    for (auto& v : all) {
        w.u16(offset);
        offset += static_cast<uint32_t>(v.bytes.size());
    }
    for (auto& v : all) w.append(v.bytes);
    out_.compiled.tables["STAT"] = w.take_bytes();
}

}  // namespace

// The builder writes into out while it runs. With errors from the first pass the output phase is
// skipped, and the caller gets the diagnostics without the tables.
BuildOutput build(const Document& doc, const GlyphMap& glyphs, bool validate_only,
                  const std::vector<uint16_t>& existing_names, const std::vector<Axis>& axes) {
    BuildOutput out;
    Builder b(doc, glyphs, out, axes);
    b.run();
    if (out.errors.empty()) b.finish(validate_only, existing_names);
    return out;
}

}  // namespace quillery::fea
