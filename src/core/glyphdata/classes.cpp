// Glyph categories in the glyph data's words, and the classes of the layout tables made from them.
#include <array>

#include "core/glyphdata/glyphdata.h"
#include "core/glyphdata/internal.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::glyphdata {

namespace {

bool within(std::uint32_t c, std::uint32_t lo, std::uint32_t hi) { return c >= lo && c <= hi; }

DataCategory category_of_char(std::uint32_t c) {
    const std::string_view gc = internal::general_category(c);
    switch (gc[0]) {
    case 'M':
        return {"Mark", gc == "Mn" ? "Nonspacing" : gc == "Mc" ? "Spacing Combining" : "Enclosing"};
    case 'L':
        if (internal::named_ligature(c) && !within(c, 0x0000, 0x024F) && !within(c, 0x0400, 0x04FF) &&
            !internal::has_canonical_decomposition(c))
            return {"Letter", "Ligature"};
        if (gc == "Lm") return {within(c, 0x02B0, 0x02FF) ? "Mark" : "Letter", "Modifier"};
        return {"Letter", gc == "Lu" || gc == "Lt" ? "Uppercase" : gc == "Ll" ? "Lowercase" : ""};
    case 'N':
        return {"Number", gc == "Nd" ? "Decimal Digit" : ""};
    case 'P':
        return {"Punctuation", ""};
    case 'S':
        if (gc == "Sk") return {"Mark", "Spacing"};
        // The bismillah, a whole phrase in one glyph, is a symbol and a ligature of its letters;
        // the data keeps the phrase symbols encoded after it (U+FD40…, U+FDCF, U+FDFE, U+FDFF)
        // as plain symbols.
        if (c == 0xFDFD) return {"Symbol", "Ligature"};
        return {"Symbol", ""};
    case 'Z':
        return {"Separator", "Space"};
    default:
        return gc == "Cc" || gc == "Cf" ? DataCategory{"Separator", ""} : DataCategory{};
    }
}

// One part of a name: its character, else that of the font's glyph of that name, else the
// character of the part without its script suffix ("brevecomb-cy").
std::optional<DataCategory> category_of_name(std::string_view name, const CodePoints& code_points) {
    std::optional<std::uint32_t> c = char_for_name(name);
    if (!c && code_points)
        if (const std::vector<std::uint32_t>* codes = code_points(name); codes && !codes->empty()) c = codes->front();
    if (!c && name.find('-') != std::string_view::npos) c = char_for_name(name.substr(0, name.find('-')));
    if (c && internal::is_scalar(*c)) return category_of_char(*c);
    return std::nullopt;
}

// A name of parts joined by "_": the first part's category, a ligature when two parts are not
// marks. The last part's script suffix applies to the parts without one.
DataCategory category_of_parts(std::string_view stem, const CodePoints& code_points) {
    const std::size_t last = stem.rfind('_');
    const std::size_t dash = stem.find('-', last);
    const std::string_view suffix = dash == std::string_view::npos ? std::string_view() : stem.substr(dash);
    std::optional<DataCategory> first;
    std::size_t letters = 0;
    for (std::size_t start = 0;;) {
        const std::size_t end = stem.find('_', start);
        std::string part(stem.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (!suffix.empty() && part.find('-') == std::string::npos) part += suffix;
        const std::optional<DataCategory> c = category_of_name(part, code_points);
        if (start == 0) first = c;
        if (!c || c->category != "Mark") ++letters;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    DataCategory out = first.value_or(DataCategory{});
    if (out.category != "Mark" && letters >= 2) out.sub_category = "Ligature";
    return out;
}

}  // namespace

DataCategory data_category(const model::Glyph& glyph, const CodePoints& code_points) {
    std::string_view stem = glyph.name;
    stem = stem.substr(0, stem.find('.'));
    if (stem.empty() || stem.front() == '_') return {};
    if (auto c = char_for_name(stem); c && internal::is_scalar(*c)) return category_of_char(*c);
    if (!glyph.unicodes.empty() && internal::is_scalar(glyph.unicodes.front())) return category_of_char(glyph.unicodes.front());
    // A variant ("strokeshortcomb.case") is read as the font's glyph it varies.
    if (code_points && stem.size() < glyph.name.size())
        if (const std::vector<std::uint32_t>* codes = code_points(stem); codes && !codes->empty() && internal::is_scalar(codes->front()))
            return category_of_char(codes->front());
    if (stem.find('_') != std::string_view::npos) return category_of_parts(stem, code_points);
    return category_of_name(stem, {}).value_or(DataCategory{});
}

Category own_category(const model::Glyph& glyph, const CodePoints& code_points) {
    const model::StatedCategory& stated = glyph.stated;
    DataCategory data;
    if (stated.category.empty() || stated.sub_category.empty()) data = data_category(glyph, code_points);
    const std::string& category = stated.category.empty() ? data.category : stated.category;
    // The data's subcategory goes with the data's category only.
    const bool data_sub = stated.sub_category.empty() && (stated.category.empty() || stated.category == data.category);
    const std::string& sub = data_sub ? data.sub_category : stated.sub_category;
    if (category == "Letter") {
        if (sub == "Uppercase") return Category::Uppercase;
        if (sub == "Lowercase" || sub == "Smallcaps") return Category::Lowercase;
        const Script script = glyphdata::script(glyph);
        const bool cased = script == Script::Latin || script == Script::Greek || script == Script::Cyrillic;
        return cased ? Category::Lowercase : Category::Letter;
    }
    if (category == "Mark") return Category::Mark;
    if (category == "Number") return Category::Figure;
    if (category == "Punctuation") return Category::Punctuation;
    if (category == "Symbol") return Category::Symbol;
    if (category == "Separator") return Category::Space;
    return category.empty() ? glyphdata::category(glyph) : Category::Other;
}

namespace {
constexpr std::array<std::pair<LayoutClass, std::string_view>, 5> kClassWords = {{
    {LayoutClass::none, "unassigned"},
    {LayoutClass::base, "base"},
    {LayoutClass::ligature, "ligature"},
    {LayoutClass::mark, "mark"},
    {LayoutClass::component, "component"},
}};
}  // namespace

std::string_view layout_class_word(LayoutClass c) {
    for (const auto& [cls, word] : kClassWords)
        if (cls == c) return word;
    return "unassigned";
}

std::optional<LayoutClass> layout_class_of_word(std::string_view word) {
    for (const auto& [cls, w] : kClassWords)
        if (w == word) return cls;
    return std::nullopt;
}

namespace {
// The category and subcategory, each the stated one where the source states it, else the data's.
DataCategory effective_category(const model::Glyph& glyph, const CodePoints& code_points) {
    const model::StatedCategory& stated = glyph.stated;
    DataCategory data;
    if (stated.category.empty() || stated.sub_category.empty()) data = data_category(glyph, code_points);
    if (!stated.category.empty()) data.category = stated.category;
    if (!stated.sub_category.empty()) data.sub_category = stated.sub_category;
    return data;
}
}  // namespace

bool is_nonspacing_mark(const model::Glyph& glyph) {
    const DataCategory c = effective_category(glyph, {});
    return c.category == "Mark" && c.sub_category == "Nonspacing";
}

LayoutClass layout_class(const model::Glyph& glyph, bool attaching_anchor, const CodePoints& code_points) {
    const model::StatedCategory& stated = glyph.stated;
    if (!stated.opentype.empty())
        if (auto c = layout_class_of_word(stated.opentype)) return *c;
    const DataCategory c = effective_category(glyph, code_points);
    const std::string& category = c.category;
    const std::string& sub = c.sub_category;
    if (sub == "Ligature" && attaching_anchor) return LayoutClass::ligature;
    if (category == "Mark" && (sub == "Nonspacing" || sub == "Spacing Combining")) return LayoutClass::mark;
    return attaching_anchor ? LayoutClass::base : LayoutClass::none;
}

}  // namespace quillery::glyphdata
