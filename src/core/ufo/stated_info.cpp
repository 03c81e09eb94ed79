// The font-wide names and numbers of fontinfo.plist beside its table values: one reader for the
// import and the compiler, each key beside the field it fills.
#include "core/ufo/ufo.h"

namespace quillery::ufo {

namespace {

// Pairs a key with a pointer to member, so that one loop can fill fields of the same type; a
// further text needs only a field in StatedInfo and a row in the table.
struct TextKey {
    const char* key;
    std::optional<std::string> StatedInfo::* field;
};
constexpr TextKey TEXT_KEYS[] = {
    {"familyName", &StatedInfo::family},
    {"styleName", &StatedInfo::style},
    {"openTypeNamePreferredFamilyName", &StatedInfo::preferred_family},
    {"openTypeNamePreferredSubfamilyName", &StatedInfo::preferred_subfamily},
    {"styleMapFamilyName", &StatedInfo::style_map_family},
    {"styleMapStyleName", &StatedInfo::style_map_style},
    {"postscriptFontName", &StatedInfo::postscript_name},
    {"openTypeOS2VendorID", &StatedInfo::vendor},
    {"copyright", &StatedInfo::copyright},
    {"openTypeNameUniqueID", &StatedInfo::unique_id},
    {"openTypeNameManufacturer", &StatedInfo::manufacturer},
    {"openTypeNameManufacturerURL", &StatedInfo::manufacturer_url},
    {"openTypeNameDesigner", &StatedInfo::designer},
    {"openTypeNameDesignerURL", &StatedInfo::designer_url},
    {"openTypeNameDescription", &StatedInfo::description},
    {"openTypeNameLicense", &StatedInfo::license},
    {"openTypeNameLicenseURL", &StatedInfo::license_url},
    {"openTypeNameCompatibleFullName", &StatedInfo::compatible_full_name},
    {"openTypeNameWWSFamilyName", &StatedInfo::wws_family},
    {"openTypeNameWWSSubfamilyName", &StatedInfo::wws_subfamily},
};

// The counterpart for numbers: the member is an optional double, so a fraction written for a key
// such as italicAngle is kept.
struct NumberKey {
    const char* key;
    std::optional<double> StatedInfo::* field;
};
constexpr NumberKey NUMBER_KEYS[] = {
    {"versionMajor", &StatedInfo::version_major},
    {"versionMinor", &StatedInfo::version_minor},
    {"unitsPerEm", &StatedInfo::units_per_em},
    {"ascender", &StatedInfo::ascender},
    {"descender", &StatedInfo::descender},
    {"xHeight", &StatedInfo::x_height},
    {"capHeight", &StatedInfo::cap_height},
    {"italicAngle", &StatedInfo::italic_angle},
    {"openTypeHheaLineGap", &StatedInfo::hhea_line_gap},
    {"openTypeOS2WeightClass", &StatedInfo::weight_class},
    {"openTypeOS2WidthClass", &StatedInfo::width_class},
};

}  // namespace

StatedInfo stated_info(const Plist& info) {
    StatedInfo out;
    // The member access in k.field binds tighter than .*, so this assigns to the field of out that
    // the row points at. The kind is tested because Data and Date values also use text. An empty
    // string still sets its field, which keeps it distinct from a key left out.
    for (const TextKey& k : TEXT_KEYS)
        if (const Plist* v = info.find(k.key); v && v->is_string()) out.*k.field = v->text;
    // Integer and Real both pass and share the number member, so 400 and 400.0 fill a field alike;
    // no range is checked here.
    for (const NumberKey& k : NUMBER_KEYS)
        if (const Plist* v = info.find(k.key); v && v->is_number()) out.*k.field = v->number;
    if (const Plist* v = info.find("openTypeOS2FamilyClass"); v && v->is_array() && v->items.size() == 2) {
        // The pair is set before its items are looked at, both starting as none: a list of 8 and a
        // string gives 8 and none, while a list of three leaves family_class itself unset.
        auto& both = out.family_class.emplace();
        for (std::size_t i = 0; i < 2; ++i)
            if (v->items[i].is_number()) both[i] = v->items[i].number;
    }
    return out;
}

}  // namespace quillery::ufo
