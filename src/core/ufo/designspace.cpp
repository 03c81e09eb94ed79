// Designspace documents: reading formats 4 and 5 (what the import uses), writing 4.1.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/lang/lang.h"
#include "core/files/files.h"
#include "core/ufo/detail.h"

namespace quillery::ufo {

namespace {

using detail::attr_number;
using detail::attr_text;

// The reader holds every number of the document at single precision.
std::optional<double> single(std::optional<double> v) {
    // An absent value passes straight through, so callers can still tell "not given" from "given
    // but unusable".
    if (!v) return v;
    // The round trip through float rounds to the nearest single: 0.1 becomes 0.10000000149011612,
    // while 400 and 62.5 stay as they are. A value too large for a float, such as 1e39, ends up
    // infinite, which is why the callers test for a finite number after this call and not before
    // it.
    return static_cast<double>(static_cast<float>(*v));
}

// A value of a location or a bound of a condition: none when the attribute is absent or is not
// a finite number at single precision, its text kept in `unreadable` in that last case.
std::optional<double> stated_value(const pugi::xml_node& node, const char* name, std::optional<std::string>& unreadable) {
    const auto a = node.attribute(name);
    // Returning here leaves `unreadable` untouched: an empty result with no text in `unreadable`
    // means the attribute was left out, and callers rely on that difference.
    if (!a) return std::nullopt;
    const std::optional<double> v = single(attr_number(node, name));
    if (v && std::isfinite(*v)) return v;
    // The first unreadable text wins when several calls share one `unreadable`: with minimum="a"
    // and maximum="b", the text kept is "a".
    if (!unreadable) unreadable = std::string(a.value());
    return std::nullopt;
}

// The refusal of an axis's value `text` that is not a number, naming the axis and the attribute
// (`said`: "map input").
files::ReadError axis_value_refused(std::string_view text, std::string_view axis, std::string_view said) {
    files::ReadError e = detail::refused(detail::Fault::axis_value_not_number, std::string(text));
    // `name` carries the axis and `within` the attribute, while the text quoted is the value
    // exactly as the document writes it.
    e.name = std::string(axis);
    e.within = std::string(said);
    return e;
}

// A number of an axis or of its map: none when the attribute is absent; one that is not a finite
// number at single precision is refused.
std::expected<std::optional<double>, files::ReadError> axis_number(const pugi::xml_node& node, const char* name,
                                                                   std::string_view axis, std::string_view said) {
    const auto a = node.attribute(name);
    // This is a success that holds an empty optional, not an error. Callers therefore look twice:
    // first whether the call failed, then whether there is a value.
    if (!a) return std::nullopt;
    const std::optional<double> v = single(attr_number(node, name));
    if (v && std::isfinite(*v)) return v;
    // Unlike `stated_value`, which notes the text and goes on, this ends the reading: the error
    // travels through `read_axis` and `parse_designspace`, and no document is returned.
    return std::unexpected(axis_value_refused(a.value(), axis, said));
}

// The values of a discrete axis (its "values" attribute, numbers apart by spaces), each
// refused as a bound is when it is not a finite number.
std::expected<std::vector<double>, files::ReadError> discrete_values(std::string_view text, std::string_view axis) {
    std::vector<double> out;
    std::size_t at = 0;
    // Each turn takes one word. For "400 700", the first runs from 0 to 3 and `at` becomes 3; the
    // second starts at 4, finds no space after it, ends at the text's length 7, and the loop
    // stops. An empty text gives an empty list, not an error.
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(" \t\r\n", at);
        // Only white space is left, so trailing spaces do not produce an empty word that would be
        // refused.
        if (start == std::string_view::npos) break;
        std::size_t end = text.find_first_of(" \t\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string word(text.substr(start, end - start));
        const std::optional<double> v = single(detail::parse_number(word));
        if (!v || !std::isfinite(*v)) return std::unexpected(axis_value_refused(word, axis, "values"));
        out.push_back(*v);
        at = end;
    }
    return out;
}

// A location's dimensions; `unreadable` takes "axis value" for the first value given that is
// not a finite number (the value itself is then none).
std::expected<std::vector<Dimension>, files::ReadError> read_location(const pugi::xml_node& node,
                                                                      std::optional<std::string>& unreadable) {
    std::vector<Dimension> out;
    // pugixml answers a missing child with a null node that has no children, so an absent location
    // element gives an empty list. Only the first location element of the node is read.
    for (auto dim : node.child("location").children("dimension")) {
        Dimension d;
        auto name = attr_text(dim, "name");
        if (!name) return std::unexpected(detail::refused(detail::Fault::dimension_without_name));
        d.name = *name;
        // The text is gathered per dimension, so that the message can put this dimension's name
        // before it: uservalue="x" on Weight gives "Weight x". `unreadable` keeps the first such
        // message of the whole location.
        std::optional<std::string> text;
        d.user_value = stated_value(dim, "uservalue", text);
        d.xvalue = stated_value(dim, "xvalue", text);
        // The dimension is still added and the reading goes on; it is for the caller to decide
        // what an unreadable location means. `parse_designspace` refuses the document for a
        // source, but only leaves out an instance.
        if (text && !unreadable) unreadable = fmt::format("{} {}", d.name, *text);
        out.push_back(std::move(d));
    }
    return out;
}

// The rules element: each rule's sets of conditions and substitutions, and how they are processed.
std::expected<void, files::ReadError> read_rules(const pugi::xml_node& root, Designspace& ds) {
    auto read_condition = [](const pugi::xml_node& c) -> std::expected<DsCondition, files::ReadError> {
        DsCondition cond;
        auto name = attr_text(c, "name");
        if (!name) return std::unexpected(detail::refused(detail::Fault::condition_without_name));
        cond.name = *name;
        // An unreadable bound does not refuse the document. The bound stays empty and
        // `cond.unreadable` holds its text, which is all that tells it from a bound left open on
        // purpose.
        cond.minimum = stated_value(c, "minimum", cond.unreadable);
        cond.maximum = stated_value(c, "maximum", cond.unreadable);
        return cond;
    };
    // Only the exact word "last" sets the flag; an absent rules element, an absent attribute or
    // another word leaves it false.
    ds.rules_last = std::string_view(root.child("rules").attribute("processing").value()) == "last";
    for (auto r : root.child("rules").children("rule")) {
        DsRule rule;
        rule.name = r.attribute("name").value();
        // Conditions written straight under the rule (older documents) form one set.
        std::vector<DsCondition> loose;
        for (auto c : r.children("condition")) {
            auto cond = read_condition(c);
            if (!cond) return std::unexpected(cond.error());
            loose.push_back(std::move(*cond));
        }
        // The loose set goes in ahead of the conditionset elements, and only when it has
        // conditions; otherwise each rule written with conditionset elements would gain an empty
        // set.
        if (!loose.empty()) rule.condition_sets.push_back(std::move(loose));
        for (auto set : r.children("conditionset")) {
            std::vector<DsCondition> conds;
            for (auto c : set.children("condition")) {
                auto cond = read_condition(c);
                if (!cond) return std::unexpected(cond.error());
                conds.push_back(std::move(*cond));
            }
            // An empty conditionset element is kept as an empty set, and `write_rules` writes it
            // out again as one.
            rule.condition_sets.push_back(std::move(conds));
        }
        for (auto s : r.children("sub")) {
            auto name = attr_text(s, "name");
            auto with = attr_text(s, "with");
            if (!name || !with) return std::unexpected(detail::refused(detail::Fault::incomplete_substitution));
            // The pair is the glyph replaced, then its replacement; `write_rules` unpacks it in
            // the same order.
            rule.subs.emplace_back(*name, *with);
        }
        ds.rules.push_back(std::move(rule));
    }
    return {};
}

// One axis: its name, tag and bounds, its map, its English label. A bound or a map point that
// is not a number is refused, and so is a discrete axis.
std::expected<DsAxis, files::ReadError> read_axis(pugi::xml_node ax) {
    DsAxis a;
    auto name = attr_text(ax, "name");
    auto tag = attr_text(ax, "tag");
    // The default is required here, while minimum and maximum may be missing.
    if (!name || !tag || !ax.attribute("default")) return std::unexpected(detail::refused(detail::Fault::incomplete_axis));
    // A bound or a map point that is not a number is refused, never read as one left out.
    auto def = axis_number(ax, "default", *name, "default");
    if (!def) return std::unexpected(def.error());
    a.name = *name;
    a.tag = *tag;
    // The double dereference relies on the test above: `axis_number` gives an empty optional only
    // for an absent attribute, and the default is known to be present.
    a.default_ = **def;
    // Each attribute name is paired with the member it fills. A bound left out stays empty here,
    // and `write_designspace` puts the default in its place.
    for (auto [attribute, bound] : {std::pair{"minimum", &a.minimum}, std::pair{"maximum", &a.maximum}}) {
        auto v = axis_number(ax, attribute, a.name, attribute);
        if (!v) return std::unexpected(v.error());
        *bound = *v;
    }
    for (auto m : ax.children("map")) {
        auto in = axis_number(m, "input", a.name, "map input");
        if (!in) return std::unexpected(in.error());
        auto out = axis_number(m, "output", a.name, "map output");
        if (!out) return std::unexpected(out.error());
        // A number that cannot be read is reported before a missing one: input="a" with no output
        // is refused as not a number, not as an incomplete map. Points keep the document's order;
        // nothing here sorts them.
        if (!*in || !*out) return std::unexpected(detail::refused(detail::Fault::incomplete_axis_map));
        a.map.emplace_back(**in, **out);
    }
    // A discrete axis (values in place of a range) stands for fonts apart, one per value: no
    // variable font varies along it. Said for what it is, never read as a range of one value.
    if (const auto values = ax.attribute("values")) {
        // The list is read even though the axis will be refused, so that a bad word in it is
        // reported for itself and the refusal can state the values.
        auto list = discrete_values(values.value(), a.name);
        if (!list) return std::unexpected(list.error());
        std::string stated;
        for (double v : *list) stated += (stated.empty() ? "" : " ") + detail::number_text(v);
        // The exact comparison holds because the default and the values were both rounded by
        // `single`: a default of 0.1 matches a listed 0.1. With values "0 1", a default of 0 gives
        // the discrete-axis refusal, and 0.5 the one for a default not among the values.
        files::ReadError e = detail::refused(std::find(list->begin(), list->end(), a.default_) == list->end()
                                                 ? detail::Fault::default_not_among_values
                                                 : detail::Fault::discrete_axis,
                                             detail::number_text(a.default_));
        e.name = a.name;
        e.within = std::move(stated);
        return std::unexpected(std::move(e));
    }
    for (auto label : ax.children("labelname"))
        if (std::string_view(label.attribute("xml:lang").value()) == "en") a.label = label.text().get();
    return a;
}

}  // namespace

std::expected<Designspace, files::ReadError> parse_designspace(std::string_view text) {
    // This comes before parsing because the parser is told below to take the bytes as UTF-8
    // whatever they are.
    if (files::is_utf16(text)) return std::unexpected(detail::refused(detail::Fault::utf16));
    pugi::xml_document doc;
    // `load_buffer` parses a copy, so `text` stays as it was for the later calls that place faults
    // in it. The default flags also matter: they drop comments and white space between elements,
    // which lets the dictionary loops below take the node after a key as its value.
    auto res = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!res) return std::unexpected(detail::xml_error(res, text));
    // The parser turns a reference such as &#xD800; into bytes that are not UTF-8, so this check
    // runs before any value is taken out of the tree.
    if (auto at = detail::non_character_reference(doc, text, true)) return std::unexpected(detail::non_character_fault(text, *at));
    auto root = doc.child("designspace");
    // Only the root element is required. Missing axes, rules, sources or instances are null nodes
    // and leave their lists empty.
    if (!root) return std::unexpected(detail::refused(detail::Fault::no_designspace_element));
    Designspace ds;
    for (auto ax : root.child("axes").children("axis")) {
        auto a = read_axis(ax);
        if (!a) return std::unexpected(a.error());
        ds.axes.push_back(std::move(*a));
    }
    if (auto rules = read_rules(root, ds); !rules) return std::unexpected(rules.error());
    for (auto s : root.child("sources").children("source")) {
        DsSource src;
        auto filename = attr_text(s, "filename");
        if (!filename) return std::unexpected(detail::refused(detail::Fault::source_without_filename));
        src.filename = *filename;
        src.layer = attr_text(s, "layer");
        src.familyname = attr_text(s, "familyname");
        src.stylename = attr_text(s, "stylename");
        src.name = attr_text(s, "name");
        std::optional<std::string> unreadable;
        auto loc = read_location(s, unreadable);
        if (!loc) return std::unexpected(loc.error());
        // A master cannot be placed anywhere else than where it is said to be.
        if (unreadable) {
            files::ReadError e = detail::refused(detail::Fault::value_not_number);
            // The source is named by the first it has of name, style name and file name, then the
            // bad value: "Bold (Weight x)".
            e.source = fmt::format("{} ({})", src.name.value_or(src.stylename.value_or(src.filename)), *unreadable);
            return std::unexpected(std::move(e));
        }
        src.location = std::move(*loc);
        ds.sources.push_back(std::move(src));
    }
    for (auto i : root.child("instances").children("instance")) {
        DsInstance inst;
        inst.filename = attr_text(i, "filename");
        inst.familyname = attr_text(i, "familyname");
        inst.stylename = attr_text(i, "stylename");
        inst.name = attr_text(i, "name");
        inst.stylemapfamilyname = attr_text(i, "stylemapfamilyname");
        inst.stylemapstylename = attr_text(i, "stylemapstylename");
        // Asking for siblings named "key" steps over the values. The value must read as a
        // dictionary to be taken; otherwise `font_info` stays empty and the instance is still
        // read.
        for (auto key = i.child("lib").child("dict").child("key"); key; key = key.next_sibling("key"))
            if (std::string_view(key.child_value()) == INSTANCE_FONT_INFO_KEY)
                if (auto info = detail::plist_from_node(key.next_sibling(), 0, text); info && info->is_dict()) inst.font_info = std::move(*info);
        std::optional<std::string> unreadable;
        auto loc = read_location(i, unreadable);
        if (!loc) return std::unexpected(loc.error());
        // Never placed at the default or at 0 in its place: left out, and named.
        if (unreadable) {
            // The style name comes first here, unlike for a source, then the name and the file
            // name, with "?" when the instance has none of them.
            ds.left_instances.push_back(
                fmt::format("{} ({})", inst.stylename.value_or(inst.name.value_or(inst.filename.value_or("?"))), *unreadable));
            continue;
        }
        inst.location = std::move(*loc);
        ds.instances.push_back(std::move(inst));
    }
    // The lib's dictionary: keys and values alternate.
    for (auto key = root.child("lib").child("dict").child("key"); key; key = key.next_sibling("key")) {
        const std::string_view k = key.child_value();
        auto value = key.next_sibling();
        // This key and the next need both the name and the expected element to match; anything
        // else in the lib is passed over without an error.
        if (k == "public.skipExportGlyphs" && std::string_view(value.name()) == "array")
            for (auto name : value.children("string")) ds.skip_export.emplace_back(name.child_value());
        else if (k == FEATURE_VARIATIONS_TAG_KEY && std::string_view(value.name()) == "string")
            ds.rules_feature = value.child_value();
        else if (k == FEATURE_WRITERS_KEY)
            if (auto list = detail::plist_from_node(value, 0, text)) {
                // `feature_writers` is given a lib and not a bare list, so the value is wrapped in
                // a dictionary under its own key.
                Plist lib = Plist::dictionary();
                lib.set(std::string(FEATURE_WRITERS_KEY), std::move(*list));
                ds.feature_writers = feature_writers(lib);
            }
    }
    return ds;
}

files::ReadError missing_layer(const DsSource& source) {
    // The source is quoted by its name, or by its file name when it has none; `within` holds the
    // file name in either case.
    files::ReadError e = detail::refused(detail::Fault::missing_layer, source.name ? *source.name : source.filename);
    e.name = source.layer.value_or("");
    e.within = source.filename;
    return e;
}

std::expected<Designspace, files::ReadError> read_designspace(const std::string& path) {
    auto text = detail::read_file(path);
    if (!text) return std::unexpected(std::move(text.error()));
    // A fault in the text is passed on as the parser made it; the path is not added to it here.
    auto ds = parse_designspace(*text);
    if (!ds) return std::unexpected(std::move(ds.error()));
    return std::move(*ds);
}

namespace {

// This is the same rounding as `single`, so a written value reads back equal: 0.1 is written as
// 0.10000000149011612, which the reader rounds to the same number.
std::string num(double v) { return detail::number_text(static_cast<double>(static_cast<float>(v))); }

void attr(std::string& out, const char* name, std::string_view value) {
    // The leading space lets a call follow the tag name or another attribute directly. Only the
    // value is escaped, so `name` must already be a valid attribute name.
    out += ' ';
    out += name;
    out += "=\"";
    detail::append_escaped(out, value);
    out += '"';
}

void write_location(std::string& out, const std::vector<Dimension>& dims, const char* indent) {
    out += indent;
    // The element is written even when there are no dimensions; it reads back as an empty
    // location.
    out += "<location>\n";
    for (const auto& d : dims) {
        out += indent;
        out += "\t<dimension";
        attr(out, "name", d.name);
        if (d.xvalue) attr(out, "xvalue", num(*d.xvalue));
        if (d.user_value) attr(out, "uservalue", num(*d.user_value));
        out += "/>\n";
    }
    out += indent;
    out += "</location>\n";
}

// The rules element, when there are rules.
void write_rules(std::string& out, const Designspace& doc) {
    // Without rules nothing is written, not even the processing order, so `rules_last` then reads
    // back as false.
    if (!doc.rules.empty()) {
        out += doc.rules_last ? "\t<rules processing=\"last\">\n" : "\t<rules>\n";
        for (const auto& r : doc.rules) {
            out += "\t\t<rule";
            attr(out, "name", r.name);
            out += ">\n";
            // Conditions that were read straight under a rule are a set like the others by now,
            // and come out inside a conditionset.
            for (const auto& set : r.condition_sets) {
                out += "\t\t\t<conditionset>\n";
                for (const auto& c : set) {
                    out += "\t\t\t\t<condition";
                    attr(out, "name", c.name);
                    if (c.minimum) attr(out, "minimum", num(*c.minimum));
                    if (c.maximum) attr(out, "maximum", num(*c.maximum));
                    out += "/>\n";
                }
                out += "\t\t\t</conditionset>\n";
            }
            for (const auto& [from, to] : r.subs) {
                out += "\t\t\t<sub";
                attr(out, "name", from);
                attr(out, "with", to);
                out += "/>\n";
            }
            out += "\t\t</rule>\n";
        }
        out += "\t</rules>\n";
    }
}

}  // namespace

std::string write_designspace(const Designspace& doc) {
    // The sections follow in a fixed order, each left out when it has nothing to hold.
    // `sources_for_build` passes this text through `parse_designspace`, so a field added here
    // reaches a build only if the reader takes it too.
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<designspace format=\"4.1\">\n";
    if (!doc.axes.empty()) {
        out += "\t<axes>\n";
        for (const auto& a : doc.axes) {
            out += "\t\t<axis";
            attr(out, "tag", a.tag);
            attr(out, "name", a.name);
            // An axis with default 400 and no minimum is written with minimum="400", and so reads
            // back with a stated bound.
            attr(out, "minimum", num(a.minimum.value_or(a.default_)));
            attr(out, "maximum", num(a.maximum.value_or(a.default_)));
            attr(out, "default", num(a.default_));
            // With neither label nor map the tag closes itself; the `continue` skips the closing
            // tag at the end of the loop.
            if (a.map.empty() && a.label.empty()) {
                out += "/>\n";
                continue;
            }
            out += ">\n";
            if (!a.label.empty()) {
                out += "\t\t\t<labelname xml:lang=\"en\">";
                detail::append_escaped(out, a.label);
                out += "</labelname>\n";
            }
            for (const auto& [in, o] : a.map) {
                out += "\t\t\t<map";
                attr(out, "input", num(in));
                attr(out, "output", num(o));
                out += "/>\n";
            }
            out += "\t\t</axis>\n";
        }
        out += "\t</axes>\n";
    }
    write_rules(out, doc);
    if (!doc.sources.empty()) {
        out += "\t<sources>\n";
        for (const auto& s : doc.sources) {
            out += "\t\t<source";
            // The file name is written unconditionally, as the reader refuses a source without
            // one; the other names appear only when set.
            attr(out, "filename", s.filename);
            if (s.name) attr(out, "name", *s.name);
            if (s.familyname) attr(out, "familyname", *s.familyname);
            if (s.stylename) attr(out, "stylename", *s.stylename);
            if (s.layer) attr(out, "layer", *s.layer);
            out += ">\n";
            write_location(out, s.location, "\t\t\t");
            out += "\t\t</source>\n";
        }
        out += "\t</sources>\n";
    }
    // Only the instances that were kept are written; `left_instances` holds texts naming the
    // others, not instances.
    if (!doc.instances.empty()) {
        out += "\t<instances>\n";
        for (const auto& i : doc.instances) {
            out += "\t\t<instance";
            if (i.name) attr(out, "name", *i.name);
            if (i.filename) attr(out, "filename", *i.filename);
            if (i.familyname) attr(out, "familyname", *i.familyname);
            if (i.stylename) attr(out, "stylename", *i.stylename);
            if (i.stylemapfamilyname) attr(out, "stylemapfamilyname", *i.stylemapfamilyname);
            if (i.stylemapstylename) attr(out, "stylemapstylename", *i.stylemapstylename);
            out += ">\n";
            write_location(out, i.location, "\t\t\t");
            if (i.font_info) {
                // The value must come straight after its key, as the reader takes the key's next
                // sibling. The 5 passed to `append_plist` matches the five tabs before the key.
                out += "\t\t\t<lib>\n\t\t\t\t<dict>\n\t\t\t\t\t<key>" + std::string(INSTANCE_FONT_INFO_KEY) + "</key>\n";
                detail::append_plist(out, *i.font_info, 5);
                out += "\t\t\t\t</dict>\n\t\t\t</lib>\n";
            }
            out += "\t\t</instance>\n";
        }
        out += "\t</instances>\n";
    }
    // This test has to name every value written inside the lib: one added below but not here would
    // be lost whenever the other three are absent.
    if (!doc.skip_export.empty() || !doc.rules_feature.empty() || doc.feature_writers) {
        out += "\t<lib>\n\t\t<dict>\n";
        // The test is whether a list was stated, not whether it has entries: an empty list is
        // still written, as an empty array.
        if (doc.feature_writers) {
            out += "\t\t\t<key>" + std::string(FEATURE_WRITERS_KEY) + "</key>\n";
            detail::append_plist(out, feature_writers_plist(*doc.feature_writers), 3);
        }
        if (!doc.rules_feature.empty()) {
            out += "\t\t\t<key>" + std::string(FEATURE_VARIATIONS_TAG_KEY) + "</key>\n\t\t\t<string>";
            detail::append_escaped(out, doc.rules_feature);
            out += "</string>\n";
        }
        if (!doc.skip_export.empty()) {
            out += "\t\t\t<key>public.skipExportGlyphs</key>\n\t\t\t<array>\n";
            for (const auto& name : doc.skip_export) {
                out += "\t\t\t\t<string>";
                detail::append_escaped(out, name);
                out += "</string>\n";
            }
            out += "\t\t\t</array>\n";
        }
        out += "\t\t</dict>\n\t</lib>\n";
    }
    out += "</designspace>\n";
    return out;
}

}  // namespace quillery::ufo
