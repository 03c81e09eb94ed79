// Project-file forms of glyphs, layers and scanned images.
#include "core/project/records.h"

namespace quillery::project::rec {

using json::Bool;
using json::F64;
using json::F64OrNull;
using json::field;
using json::List;
using json::Map;
using json::Opt;
using json::Pair;
using json::Presence;
using json::Record;
using json::Str;
using json::U32;
using json::U8;

namespace {

const Record<model::Layer>& layer_record() {
    using model::Layer;
    static const Record<Layer> rec{
        "struct Layer",
        {
            field<&Layer::width, F64OrNull>("width"),
            field<&Layer::contours, Gathered<ContourC, model::Contour>>("contours"),
            field<&Layer::components, List<ComponentC>>("components"),
            field<&Layer::anchors, Gathered<AnchorC, model::Anchor>>("anchors"),
            field<&Layer::guides, List<GuideC>>("guides"),
            field<&Layer::ink, Opt<BrushC>>("ink", def, [](const Layer& l) { return l.ink.has_value(); }),
            field<&Layer::background, List<ContourC>>("background", def,
                                                      [](const Layer& l) { return !l.background.empty(); }),
            field<&Layer::lsb_key, Opt<Str>>("lsb_key", def, [](const Layer& l) { return l.lsb_key.has_value(); }),
            field<&Layer::rsb_key, Opt<Str>>("rsb_key", def, [](const Layer& l) { return l.rsb_key.has_value(); }),
            field<&Layer::width_key, Opt<Str>>("width_key", def,
                                               [](const Layer& l) { return l.width_key.has_value(); }),
            field<&Layer::notes, List<NoteC>>("notes", def, [](const Layer& l) { return !l.notes.empty(); }),
            field<&Layer::image, Opt<ScanImageC>>("image", def, [](const Layer& l) { return l.image.has_value(); }),
            // An identity transform is the same as none, and is left out.
            field<&Layer::scan_xform, Opt<AffineC>>(
                "scan_xform", def, [](const Layer& l) { return !model::scan_xform_is_identity(l.scan_xform); }),
            field<&Layer::seams, List<SeamC>>("seams", def, [](const Layer& l) { return !l.seams.empty(); }),
        },
    };
    return rec;
}

// Each part of a stated category is left out when the source states none.
const Record<model::StatedCategory>& stated_category_record() {
    using model::StatedCategory;
    static const Record<StatedCategory> rec{
        "struct StatedCategory",
        {
            field<&StatedCategory::category, Str>("category", def, [](const StatedCategory& c) { return !c.category.empty(); }),
            field<&StatedCategory::sub_category, Str>("sub_category", def,
                                                      [](const StatedCategory& c) { return !c.sub_category.empty(); }),
            field<&StatedCategory::opentype, Str>("opentype", def, [](const StatedCategory& c) { return !c.opentype.empty(); }),
        },
    };
    return rec;
}

const Record<model::SmartAxis>& smart_axis_record() {
    using model::SmartAxis;
    static const Record<SmartAxis> rec{
        "struct SmartAxis",
        {
            field<&SmartAxis::name, Str>("name", req),
            field<&SmartAxis::bottom, F64>("bottom", req),
            field<&SmartAxis::top, F64>("top", req),
            field<&SmartAxis::bottom_name, Str>("bottom_name", def, [](const SmartAxis& a) { return !a.bottom_name.empty(); }),
            field<&SmartAxis::top_name, Str>("top_name", def, [](const SmartAxis& a) { return !a.top_name.empty(); }),
        },
    };
    return rec;
}
bool read_smart_axis(Reader& r, model::SmartAxis& v) {
    v = model::SmartAxis{};
    return json::read_record(r, smart_axis_record(), v);
}
void write_smart_axis(std::string& o, const model::SmartAxis& v) { json::write_record(o, smart_axis_record(), v); }
using SmartAxisC = json::Via<model::SmartAxis, read_smart_axis, write_smart_axis>;

const Record<model::SmartLayer>& smart_layer_record() {
    using model::SmartLayer;
    static const Record<SmartLayer> rec{
        "struct SmartLayer",
        {
            field<&SmartLayer::master, Str>("master", req),
            field<&SmartLayer::name, Str>("name", def, [](const SmartLayer& l) { return !l.name.empty(); }),
            field<&SmartLayer::selection, Map<U8>>("selection", req),
            field<&SmartLayer::layer, LayerC>("layer", req),
        },
    };
    return rec;
}
bool read_smart_layer(Reader& r, model::SmartLayer& v) {
    v = model::SmartLayer{};
    return json::read_record(r, smart_layer_record(), v);
}
void write_smart_layer(std::string& o, const model::SmartLayer& v) { json::write_record(o, smart_layer_record(), v); }
using SmartLayerC = json::Via<model::SmartLayer, read_smart_layer, write_smart_layer>;

// A smart glyph's axes and poles; a glyph that is none leaves the record out.
const Record<model::SmartParts>& smart_parts_record() {
    using model::SmartParts;
    static const Record<SmartParts> rec{
        "struct SmartParts",
        {
            field<&SmartParts::axes, List<SmartAxisC>>("axes", def, [](const SmartParts& p) { return !p.axes.empty(); }),
            field<&SmartParts::selection, Map<Map<U8>>>("selection", def, [](const SmartParts& p) { return !p.selection.empty(); }),
            field<&SmartParts::layers, List<SmartLayerC>>("layers", def, [](const SmartParts& p) { return !p.layers.empty(); }),
        },
    };
    return rec;
}

const Record<model::Glyph>& glyph_record() {
    using model::Glyph;
    static const Record<Glyph> rec{
        "struct Glyph",
        {
            field<&Glyph::name, Str>("name"),
            field<&Glyph::unicodes, List<U32>>("unicodes"),
            field<&Glyph::layers, Map<LayerC>>("layers"),
            field<&Glyph::export_, Bool>("export"),
            field<&Glyph::mark, Opt<U8>>("mark"),
            field<&Glyph::note, Str>("note"),
            field<&Glyph::modules, List<Pair<U8, U8>>>("modules", def,
                                                       [](const Glyph& g) { return !g.modules.empty(); }),
            field<&Glyph::liquid, List<LiquidStrokeC>>("liquid", def, [](const Glyph& g) { return !g.liquid.empty(); }),
            field<&Glyph::liquid_base, Map<List<ContourC>>>("liquid_base", def,
                                                            [](const Glyph& g) { return !g.liquid_base.empty(); }),
            field<&Glyph::color_layers, List<ColorLayerC>>("color_layers", def,
                                                           [](const Glyph& g) { return !g.color_layers.empty(); }),
            // Files saved before glyphs kept their stated category have none.
            field<&Glyph::stated, StatedCategoryC>("category", def, [](const Glyph& g) { return !g.stated.empty(); }),
            field<&Glyph::production, Str>("production", def, [](const Glyph& g) { return !g.production.empty(); }),
            field<&Glyph::smart, SmartPartsC>("smart", def, [](const Glyph& g) { return !g.smart.empty(); }),
        },
    };
    return rec;
}

// The pixels of a picture on either side: the images a designer brings in are at most 2400.
constexpr CountSpan kPixelSpan{0, 65'535};

const Record<scan::ScanImage>& scan_image_record() {
    using scan::ScanImage;
    static const Record<ScanImage> rec{
        "struct ScanImage",
        {
            field<&ScanImage::w, U32In<kPixelSpan>>("w", req),
            field<&ScanImage::h, U32In<kPixelSpan>>("h", req),
            field<&ScanImage::png, json::Bytes>("png", req),
            field<&ScanImage::x, F64In<kUnitsSpan>>("x", req),
            field<&ScanImage::y, F64In<kUnitsSpan>>("y", req),
            field<&ScanImage::scale, F64In<kScaleSpan>>("scale", req),
            field<&ScanImage::xform, Opt<AffineC>>("xform", def,
                                                   [](const ScanImage& s) { return s.xform.has_value(); }),
        },
    };
    return rec;
}

const Record<scan::ScanGlyph>& scan_glyph_record() {
    using scan::ScanGlyph;
    static const Record<ScanGlyph> rec{
        "struct ScanGlyph",
        {
            field<&ScanGlyph::name, Str>("name", req),
            field<&ScanGlyph::layer, LayerC>("layer", req),
            // Missing from an object: no image; an array must still give it, null or not.
            field<&ScanGlyph::image, Opt<ScanImageC>>("image", Presence::optional),
        },
    };
    return rec;
}

}  // namespace

bool read_layer(Reader& r, model::Layer& v) {
    v = model::Layer{};
    return json::read_record(r, layer_record(), v);
}
void write_layer(std::string& o, const model::Layer& v) { json::write_record(o, layer_record(), v); }

bool read_glyph(Reader& r, model::Glyph& v) {
    v = model::Glyph{};
    v.export_ = false;  // a record without "export" is not exported
    return json::read_record(r, glyph_record(), v);
}
void write_glyph(std::string& o, const model::Glyph& v) { json::write_record(o, glyph_record(), v); }

bool read_stated_category(Reader& r, model::StatedCategory& v) {
    v = model::StatedCategory{};
    return json::read_record(r, stated_category_record(), v);
}
void write_stated_category(std::string& o, const model::StatedCategory& v) { json::write_record(o, stated_category_record(), v); }

bool read_smart_parts(Reader& r, model::SmartParts& v) {
    v = model::SmartParts{};
    return json::read_record(r, smart_parts_record(), v);
}
void write_smart_parts(std::string& o, const model::SmartParts& v) { json::write_record(o, smart_parts_record(), v); }

bool read_scan_image(Reader& r, scan::ScanImage& v) {
    v = scan::ScanImage{};
    return json::read_record(r, scan_image_record(), v);
}
void write_scan_image(std::string& o, const scan::ScanImage& v) { json::write_record(o, scan_image_record(), v); }

bool read_scan_glyph(Reader& r, scan::ScanGlyph& v) {
    v = scan::ScanGlyph{};
    return json::read_record(r, scan_glyph_record(), v);
}
void write_scan_glyph(std::string& o, const scan::ScanGlyph& v) { json::write_record(o, scan_glyph_record(), v); }

}  // namespace quillery::project::rec

namespace quillery::project {

namespace {

// The saved text of one glyph, repaired as `to_json` repairs the whole font: the font's
// repair works glyph by glyph, so a font holding only this glyph repairs it alike.
std::string saved_glyph_text(const model::Glyph& glyph) {
    std::string out;
    model::Font alone;
    alone.glyphs.push_back(glyph);
    if (!alone.is_finite()) alone.sanitize();
    rec::write_glyph(out, alone.glyphs.front());
    return out;
}

std::string saved_layer_text(const model::Layer& layer) {
    std::string out;
    model::Font alone;
    alone.glyphs.emplace_back().layers.emplace("", layer);
    if (!alone.is_finite()) alone.sanitize();
    rec::write_layer(out, alone.glyphs.front().layers.begin()->second);
    return out;
}

}  // namespace

bool same_saved(const model::Layer& a, const model::Layer& b) { return saved_layer_text(a) == saved_layer_text(b); }

bool same_saved(const model::Glyph& a, const model::Glyph& b) { return saved_glyph_text(a) == saved_glyph_text(b); }

}  // namespace quillery::project
