// UFO 3 sources and designspace documents: our own reader and writer of the files, the
// conversion of a master into a UFO and back, and the export of a whole font as sources.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/read_error.h"
#include "core/geom/geom.h"
#include "core/lang/lang.h"
#include "core/model/declarations.h"
#include "core/model/feature_code.h"
#include "core/model/import_notes.h"
#include "core/model/kerning.h"

namespace quillery::model {
struct TableValues;  // core/model/tables.h
struct LineMetrics;  // core/model/font.h
}  // namespace quillery::model

namespace quillery::ufo {

// ---------------------------------------------------------------------------------
// Property lists
// ---------------------------------------------------------------------------------

struct Plist {
    enum class Kind : std::uint8_t { String, Integer, Real, Bool, Array, Dict, Data, Date };
    Kind kind = Kind::Dict;
    std::string text;     // String, Data (base64 as written), Date
    double number = 0.0;  // Integer, Real
    bool flag = false;    // Bool
    std::vector<Plist> items;                         // Array
    std::vector<std::pair<std::string, Plist>> dict;  // Dict, in written order

    static Plist string(std::string s);
    static Plist integer(double v);
    static Plist real(double v);
    static Plist array(std::vector<Plist> items = {});
    static Plist dictionary();

    bool is_string() const { return kind == Kind::String; }
    bool is_integer() const { return kind == Kind::Integer; }
    bool is_number() const { return kind == Kind::Integer || kind == Kind::Real; }
    bool is_array() const { return kind == Kind::Array; }
    bool is_dict() const { return kind == Kind::Dict; }
    // First entry of a dictionary under that key.
    const Plist* find(std::string_view key) const;
    // Replaces or appends.
    void set(std::string key, Plist value);

    friend bool operator==(const Plist&, const Plist&) = default;
};

// The text of a property-list file, or why it is none.
std::expected<Plist, files::ReadError> parse_plist(std::string_view text);
std::string write_plist(const Plist& root);

// ---------------------------------------------------------------------------------
// The UFO as it stands in memory
// ---------------------------------------------------------------------------------

// A point's `type` attribute. A glyph file may hold millions of points, so the type is a
// byte, not its text: a point takes 24 bytes.
enum class PointType : std::uint8_t { off, move, line, curve, qcurve };

// The attribute's text ("" for an off-curve point, which writes no attribute).
std::string_view point_type_text(PointType type);
// The type an attribute names: "offcurve" and "" are off-curve; none for an unknown word.
std::optional<PointType> point_type_named(std::string_view text);

struct Point {
    double x = 0.0;
    double y = 0.0;
    PointType type = PointType::off;
    bool smooth = false;

    friend bool operator==(const Point&, const Point&) = default;
};

struct UfoContour {
    std::vector<Point> points;

    friend bool operator==(const UfoContour&, const UfoContour&) = default;
};

struct UfoComponent {
    std::string base;
    double xform[6] = {1, 0, 0, 1, 0, 0};  // xScale, xyScale, yxScale, yScale, xOffset, yOffset

    friend bool operator==(const UfoComponent&, const UfoComponent&) = default;
};

struct UfoAnchor {
    std::optional<std::string> name;
    double x = 0.0;
    double y = 0.0;

    friend bool operator==(const UfoAnchor&, const UfoAnchor&) = default;
};

struct UfoGlyph {
    std::string name;
    double width = 0.0;
    std::vector<std::uint32_t> unicodes;
    std::optional<std::string> note;
    std::vector<UfoContour> contours;
    std::vector<UfoComponent> components;
    std::vector<UfoAnchor> anchors;
    Plist lib;  // a dictionary, empty when the glyph has none
    // What the file holds that the import does not read, counted so that opening can say it.
    std::uint32_t guidelines = 0;
    bool image = false;

    friend bool operator==(const UfoGlyph&, const UfoGlyph&) = default;
};

struct UfoLayer {
    std::string name;
    std::vector<UfoGlyph> glyphs;  // sorted by name after reading
    const UfoGlyph* find(std::string_view glyph_name) const;
    UfoGlyph* find(std::string_view glyph_name) {
        return const_cast<UfoGlyph*>(static_cast<const UfoLayer*>(this)->find(glyph_name));
    }

    friend bool operator==(const UfoLayer&, const UfoLayer&) = default;
};

struct UfoFont {
    Plist info;  // fontinfo.plist, a dictionary
    Plist lib;   // lib.plist, a dictionary
    std::map<std::string, std::vector<std::string>, std::less<>> groups;
    model::KerningMap kerning;
    std::string features;
    std::vector<UfoLayer> layers;  // the default layer first
    // The folder the feature code's includes are read from (the UFO's parent folder, as the
    // compilers of our field read it); neither written nor read with the UFO: its reader
    // (`import_ufo`, a build from the files) or the font it is made from sets it.
    std::string include_folder;

    const UfoLayer* layer(std::string_view name) const;

    friend bool operator==(const UfoFont&, const UfoFont&) = default;
};

// What a reading keeps of a UFO folder.
struct ReadOptions {
    // The layers read besides the default one, by name: all of them when unset (a build reads
    // only the layers it draws from, never the backgrounds). The layer list is checked whole.
    std::optional<std::set<std::string, std::less<>>> layers;
};

// Loads a UFO 3 folder, every layer of it but those `options` leave out (glyph files are read
// on several threads). A fault names the file it is in.
std::expected<UfoFont, files::ReadError> read_ufo(const std::string& path, const ReadOptions& options = {});
// Writes the UFO into `path` (which must not exist yet or be an empty folder), indenting with
// one tab per level.
std::expected<void, lang::Text> write_ufo(const UfoFont& ufo, const std::string& path);

// One glyph file.
std::expected<UfoGlyph, files::ReadError> parse_glif(std::string_view text);
std::string write_glif(const UfoGlyph& glyph);

// The UFO 3 rule that turns a user name into a file name: illegal characters become "_",
// capitals are followed by "_", a leading "." becomes "_", reserved device names get a "_"
// prefix, the name is cut to 255 bytes, and a name whose lower-case form is in `existing`
// gets a 15-digit counter. `existing` holds lower-case names.
std::string user_name_to_file_name(std::string_view user_name, const std::set<std::string>& existing,
                                   std::string_view prefix = "", std::string_view suffix = "");
// Why a file name that a contents list gives names no file of its folder (none when it does):
// a path or ".." would leave the folder (`file_outside_folder`), and an empty name, "." or a
// zero byte names no file (`invalid_file_name`). What `user_name_to_file_name` gives always does.
std::optional<files::ReadError::Kind> listed_file_fault(std::string_view file);

// Contour of points to path elements by the UFO 3 point rules (implied on-curve points between
// two off-curve points of a quadratic run); nullopt when the contour cannot be read.
std::optional<std::vector<geom::PathEl>> contour_elements(const UfoContour& contour);

// ---------------------------------------------------------------------------------
// Designspace documents
// ---------------------------------------------------------------------------------

struct Dimension {
    std::string name;
    std::optional<double> user_value;
    std::optional<double> xvalue;

    friend bool operator==(const Dimension&, const Dimension&) = default;
};

struct DsAxis {
    std::string name;
    std::string tag;
    std::optional<double> minimum;
    double default_ = 0.0;
    std::optional<double> maximum;
    std::vector<std::pair<double, double>> map;  // (input, output)
    std::string label;  // the English label name (labelname xml:lang="en"); empty: none

    friend bool operator==(const DsAxis&, const DsAxis&) = default;
};

struct DsCondition {
    std::string name;
    std::optional<double> minimum;
    std::optional<double> maximum;
    // The text of a bound given that is not a finite number at single precision: the bound is
    // then none, and the condition cannot be told.
    std::optional<std::string> unreadable = {};

    friend bool operator==(const DsCondition&, const DsCondition&) = default;
};

struct DsRule {
    std::string name;
    std::vector<std::vector<DsCondition>> condition_sets;
    std::vector<std::pair<std::string, std::string>> subs;

    friend bool operator==(const DsRule&, const DsRule&) = default;
};

struct DsSource {
    std::string filename;
    std::optional<std::string> layer;
    std::optional<std::string> familyname;
    std::optional<std::string> stylename;
    std::optional<std::string> name;
    std::vector<Dimension> location;

    friend bool operator==(const DsSource&, const DsSource&) = default;
};

struct DsInstance {
    std::optional<std::string> filename;  // where a build writes the instance's UFO
    std::optional<std::string> familyname;
    std::optional<std::string> stylename;
    std::optional<std::string> name;
    std::optional<std::string> stylemapfamilyname;  // the style linking of the instance's names
    std::optional<std::string> stylemapstylename;   // regular, bold, italic or bold italic
    std::vector<Dimension> location;
    // The font information of the instance's own, its lib's public.fontInfo dictionary (keys
    // and values of a UFO's fontinfo.plist), which a build puts in place of the default
    // source's: none when the lib has none.
    std::optional<Plist> font_info;

    friend bool operator==(const DsInstance&, const DsInstance&) = default;
};

// The designspace instance's lib key holding the font information of the instance's own.
inline constexpr std::string_view INSTANCE_FONT_INFO_KEY = "public.fontInfo";

// The designspace lib key naming the feature of the rules' substitutions.
inline constexpr std::string_view FEATURE_VARIATIONS_TAG_KEY = "com.github.fonttools.varLib.featureVarsFeatureTag";

// The lib key (of a UFO or a designspace) naming the feature writers that the build runs.
inline constexpr std::string_view FEATURE_WRITERS_KEY = "com.github.googlei18n.ufo2ft.featureWriters";

// The writers a lib's FEATURE_WRITERS_KEY names (a list of dictionaries of a "class" and their
// "options", of which the "mode" is kept), none when the lib has no such list; an entry without a
// class is passed over.
std::optional<std::vector<model::FeatureWriter>> feature_writers(const Plist& lib);
Plist feature_writers_plist(const std::vector<model::FeatureWriter>& writers);

struct Designspace {
    std::vector<DsAxis> axes;
    std::vector<DsRule> rules;
    std::vector<DsSource> sources;
    std::vector<DsInstance> instances;
    // The instances left out because a value of their location is not a finite number at single
    // precision ("nan", "1e308", "bold"): "name (axis value)", as the value is written.
    std::vector<std::string> left_instances;
    // The document's list of glyphs left out of export (its lib's "public.skipExportGlyphs"):
    // builds of a designspace read it there, not in the sources.
    std::vector<std::string> skip_export;
    // Where the rules' substitutions go: "rclt" for rules processed last (the rules element's
    // processing="last"), or the feature the lib names; "rvrn" when neither is given.
    bool rules_last = false;
    std::string rules_feature;  // the lib's FEATURE_VARIATIONS_TAG_KEY
    // The lib's FEATURE_WRITERS_KEY, read and written with the document (builds of a designspace
    // follow it before the sources' own).
    std::optional<std::vector<model::FeatureWriter>> feature_writers;

    friend bool operator==(const Designspace&, const Designspace&) = default;
};

// Reading tells a file that cannot be read (`io`) from content that is not a designspace.
std::expected<Designspace, files::ReadError> read_designspace(const std::string& path);
std::expected<Designspace, files::ReadError> parse_designspace(std::string_view text);
// The refusal of a layer source whose UFO has no layer of that name: the source's name (its
// file name when it has none), the layer's and the UFO's. Such a source would otherwise
// vanish from the font in silence, with the master or intermediate layer it brings.
files::ReadError missing_layer(const DsSource& source);
// Format 4.1.
std::string write_designspace(const Designspace& doc);

// ---------------------------------------------------------------------------------
// Import
// ---------------------------------------------------------------------------------

// A UFO or a designspace read into a new font, finished as every opened font is
// (`loaded::finish`). A designspace rule condition on an axis the document lacks is named in the
// font's `load_notes`.
// A fault of a designspace's source names the source's file first (`source`).
struct ImportOptions {
    // Without them, the background layers are not read: a font read only to be built and
    // described (`--inspect` with an output) draws nothing from them.
    bool backgrounds = true;
};
std::expected<model::Font, files::ReadError> import_ufo(const std::string& path, const ImportOptions& options = {});
// The document's rules as the font's, every set of conditions kept, in user values; a set with a
// condition on an axis the document does not declare never holds: it is left out and named in
// `dropped`.
std::vector<model::Rule> model_rules(const Designspace& doc, std::vector<model::ImportNotes::DroppedConditions>* dropped = nullptr);
// The new master's identifier.
std::expected<std::string, files::ReadError> add_ufo_master(model::Font& font, const std::string& path);
std::expected<model::Font, files::ReadError> import_designspace(const std::string& path, const ImportOptions& options = {});

// The table values (`model::TableValues`) a font information dictionary and a font lib (when
// given) state, read and checked by the UFO module's one reader of them (stated.cpp), each
// beside its key: the first value no field of the binary can hold is refused, naming its key;
// what a UFO compiler builds otherwise than it is written is read as it builds it, and said in
// `said` when given ("key value → value").
std::expected<model::TableValues, files::ReadError> stated_values(const Plist& info, const Plist* lib,
                                                                  std::vector<std::string>* said = nullptr);
// A master's line metrics (`model::LineMetrics`: hhea, OS/2 typographic and Windows metrics,
// underline, strikeout, subscript, superscript and caret) as a font information dictionary
// states them, read by the same reader (stated.cpp) as the import reads them; a value that is
// no finite number is left out (the folder's reader refuses it for the strikeout, subscript,
// superscript and caret).
model::LineMetrics stated_metrics(const Plist& info);
// The font-wide values of a font information dictionary beside its table values and line
// metrics: the names, the version, the units per em, the vertical metrics, the italic angle and
// the OS/2 classes and vendor. Each key is read here once, as the dictionary states it: a text,
// or a number as written (finite or not); none when the key is left out or holds another type.
// The import and the compiler take them from here, each with the fallbacks and checks of its road.
struct StatedInfo {
    std::optional<std::string> family, style, preferred_family, preferred_subfamily, style_map_family, style_map_style;
    std::optional<std::string> postscript_name, vendor, copyright, unique_id, manufacturer, manufacturer_url, designer,
        designer_url, description, license, license_url, compatible_full_name, wws_family, wws_subfamily;
    std::optional<double> version_major, version_minor, units_per_em, ascender, descender, x_height, cap_height,
        italic_angle, hhea_line_gap, weight_class, width_class;
    // openTypeOS2FamilyClass when it is a list of two items: each a number, or none.
    std::optional<std::array<std::optional<double>, 2>> family_class;
};
StatedInfo stated_info(const Plist& info);
// A value of the UFO read as another (a version outside 16 bits, units per em clamped) is
// named in the font's `load_notes.replaced`.
void read_info(model::Font& font, const UfoFont& ufo);
// Counts in the font's `load_notes` what the UFO of `master` holds that the font does not keep:
// guidelines, blue values, stem snaps, font information keys, font and glyph lib keys, images,
// and the layers besides the default one, the background and `layers_read`; a value the sources'
// export makes again from the font (weight class, style map names, PostScript name) that differs
// from the file's is named as replaced.
void count_left_in_ufo(model::Font& font, const UfoFont& ufo, const model::Master& master,
                       const std::set<std::string, std::less<>>& layers_read);
model::Master master_from_info(const UfoFont& ufo, const std::string& id);
// Whether reading a master's glyphs may release the outlines of the UFO's default layer as it
// converts them (the UFO is not read again), which keeps a huge glyph from being held twice.
enum class Outlines : bool { keep, release };
void read_glyphs(model::Font& font, UfoFont& ufo, const std::string& master_id, Outlines outlines = Outlines::keep);
model::Layer layer_from_glyph(const UfoGlyph& glyph);
// The same, releasing each contour's points once converted.
model::Layer layer_from_glyph(UfoGlyph&& glyph);
void fill_missing_layers(model::Font& font);
// Each glyph's stated class in the layout tables from the default master's UFO lib: those its
// public.openTypeCategories gives (a glyph it leaves out, or gives a word it does not know, is
// unassigned); without that key, the font's classes are those its anchors make
// (`model::Font::classes_from_anchors`), as a UFO compiler makes them.
void read_layout_classes(model::Font& font, const Plist& lib);
model::Location source_location(const std::vector<DsAxis>& axes, const std::vector<Dimension>& dims);
// A design value of the axis as a user value, through its map (none: the same value).
double design_to_user(const DsAxis& axis, double design);

// ---------------------------------------------------------------------------------
// Export
// ---------------------------------------------------------------------------------

struct StyleMap {
    std::string family;
    bool bold = false;
    bool italic = false;
};
// The style linking of an instance of `family`: the one it states (the bold or italic of its
// link style, else of the family's Regular; an instance linked to nothing is a style of its own,
// "Regular" being the family's), else that of its style name (`style_map`).
StyleMap instance_style_map(std::string_view family, const model::Instance& instance);

std::string ascii_fold(std::string_view text);
std::string file_part(std::string_view text);
StyleMap style_map(std::string_view family, std::string_view style);
int weight_class(const model::Master& master);
// The OS/2 width class nearest the master's place on the width axis (percent of the normal
// width), none off that axis.
std::optional<int> width_class(const model::Master& master);
std::string postscript_name(std::string_view family, std::string_view style);
// Printable ASCII, padded with spaces or cut to four characters.
std::string clean_vendor_id(std::string_view id);

UfoGlyph glyph_from_layer(const model::Glyph& glyph, const model::Layer& layer, bool for_build);
// The inked form of one layer of a glyph in a font of several masters: every inked layer of
// the glyph is cut at the union of their stroke corners, so the masters' outlines stay
// point-compatible. Pieces are not united.
model::Layer ink_for_masters(const model::Glyph& glyph, const model::Layer& layer);
// What the sources hold for a layer: the layer itself without ink; with ink, its inked form
// (one master: merged, its pieces left unmerged when the union failed, `unmerged` then set;
// several masters: `ink_for_masters`).
model::Layer exported_layer(const model::Font& font, const model::Glyph& glyph, const model::Layer& layer,
                            bool* unmerged = nullptr);
UfoFont to_ufo(const model::Font& font, const model::Master& master, bool for_build);

// The lib key of the default master's UFO that holds the variable font's own naming
// (`model::TableValues::variable_names`): a dictionary from name ID to text.
inline constexpr std::string_view VARIABLE_NAMES_KEY = "com.marblecove.quillery.variableNames";
// The font lib key of each glyph's class in the layout tables: glyph name → "base", "mark",
// "ligature", "component" or "unassigned" (a glyph left out is unassigned). Every master's UFO
// holds the same classes.
inline constexpr std::string_view OPENTYPE_CATEGORIES_KEY = "public.openTypeCategories";
// The glyph lib keys of the category and subcategory a .glyphs source states for a glyph.
inline constexpr std::string_view GLYPHS_CATEGORY_KEY = "com.schriftgestaltung.Glyphs.category";
inline constexpr std::string_view GLYPHS_SUB_CATEGORY_KEY = "com.schriftgestaltung.Glyphs.subCategory";
// The font lib's production names (glyph name → name in the binary), and the flag that turns
// them off (false).
inline constexpr std::string_view POSTSCRIPT_NAMES_KEY = "public.postscriptNames";
inline constexpr std::string_view USE_PRODUCTION_NAMES_KEY = "com.github.googlei18n.ufo2ft.useProductionNames";

// The path of the designspace when one is written, else of the first UFO. The glyphs whose
// inked strokes could not be merged into their outline (a font of one master, whose ink is
// united; the pieces are written as they stand) are added to `unmerged` when given, in the
// font's order, each once, for the caller to say.
std::expected<std::string, lang::Text> export_sources(const model::Font& font, const std::string& folder,
                                                       bool for_build, std::vector<std::string>* unmerged = nullptr);

// Sources held in memory: UFOs under their file names, in master order, and the designspace
// that joins them when there is one.
struct Sources {
    std::vector<std::pair<std::string, UfoFont>> ufos;
    std::optional<Designspace> designspace;

    friend bool operator==(const Sources&, const Sources&) = default;
};

// What a build reads back from the files `export_sources(font, folder, true)` writes
// (`read_ufo` on each UFO, `read_designspace` on the designspace), made without the files:
// numbers and texts as writing and reading them leaves them. Without a designspace only the
// first UFO is made, the one a build reads. Fails where reading would (two glyphs of one name).
// The glyphs whose ink could not be merged go to `unmerged`, as for `export_sources`.
std::expected<Sources, lang::Text> sources_for_build(const model::Font& font, std::vector<std::string>* unmerged = nullptr);

}  // namespace quillery::ufo
