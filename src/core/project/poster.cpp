// Project-file forms of posters and of drawing boards.
#include "core/board/board.h"
#include "core/project/records.h"

namespace quillery::project::rec {

using json::Bool;
using json::F32;
using json::F64;
using json::field;
using json::Fixed;
using json::List;
using json::Opt;
using json::Pair;
using json::Presence;
using json::Record;
using json::Str;
using json::U64;

namespace {

constexpr std::string_view kAligns[] = {"Left", "Center", "Right", "Justify", "JustifyAll"};
constexpr std::string_view kFaces[] = {"Font", "Label", "LabelBold"};
constexpr std::string_view kShapeKinds[] = {"Rect", "Ellipse", "Line", "Path"};
// The order must be that of the alternatives of poster::Item: write_item looks the name up by the
// variant's index, and read_item builds a TextFrame for 0 and a ShapeItem otherwise.
constexpr std::string_view kItems[] = {"Text", "Shape"};
constexpr std::string_view kItemKinds[] = {"newtype variant", "newtype variant"};
// Tied in the same way to the alternatives of board::BoardItem, and also to the case numbers in
// read_board_item. A new item type needs an entry here, one in the kinds below, a case in the
// reader and a branch in the writer.
constexpr std::string_view kBoardItems[] = {"Drawing", "Text", "Image", "Staff", "Guide", "GlyphCopy"};
// Runs parallel to kBoardItems and is used for the message when an item is given as a bare name.
// "Drawing" at index 0 is the one called a struct variant, as in the title of its record.
constexpr std::string_view kBoardItemKinds[] = {"struct variant",  "newtype variant", "newtype variant",
                                                "newtype variant", "newtype variant", "newtype variant"};

// What the poster and board panels let a designer set (sizes, counts), and generous places.
constexpr Span kPaperSpan{20.0, 2'000.0};
constexpr Span kMarginSpan{0.0, 200.0};
// A grid has at least one column, while a row count of 0 is within range.
constexpr CountSpan kColumnSpan{1, 24};
constexpr CountSpan kRowSpan{0, 24};
constexpr Span kGutterSpan{0.0, 30.0};
constexpr Span kBaselineSpan{0.0, 72.0};
constexpr Span kTextSizeSpan{2.0, 600.0};
constexpr Span kLeadingSpan{0.0, 600.0};
constexpr Span kTrackingSpan{-200.0, 500.0};
constexpr Span kStrokeWidthSpan{0.0, 20.0};
// Text lines on a board are bounded far more widely than text on a poster, which runs from 2 to
// 600.
constexpr Span kBoardTextSpan{0.0, 100'000.0};

using Place = F64In<kPageSpan>;
using Size = F64In<kPageSizeSpan>;

using AlignC = json::Enum<poster::Align, kAligns>;
using FaceC = json::Enum<poster::Face, kFaces>;
using ShapeKindC = json::Enum<poster::ShapeKind, kShapeKinds>;

// Column and row gutters share one span. No field is marked as required, so the defaults set in
// read_page_grid stand for whatever a file leaves out.
const Record<poster::PageGrid>& page_grid_record() {
    using poster::PageGrid;
    static const Record<PageGrid> rec{
        "struct PageGrid",
        {
            field<&PageGrid::columns, U64In<kColumnSpan>>("columns"),
            field<&PageGrid::gutter, F64In<kGutterSpan>>("gutter"),
            field<&PageGrid::rows, U64In<kRowSpan>>("rows"),
            field<&PageGrid::row_gutter, F64In<kGutterSpan>>("row_gutter"),
            field<&PageGrid::baseline, F64In<kBaselineSpan>>("baseline"),
            field<&PageGrid::show, Bool>("show"),
        },
    };
    return rec;
}

// The grid is reset before the read, so a grid object with a few keys gives defaults for the rest
// and not the settings of an earlier grid.
bool read_page_grid(Reader& r, poster::PageGrid& v) {
    v = poster::PageGrid{};
    return json::read_record(r, page_grid_record(), v);
}
void write_page_grid(std::string& o, const poster::PageGrid& v) { json::write_record(o, page_grid_record(), v); }
using PageGridC = json::Via<poster::PageGrid, read_page_grid, write_page_grid>;

// There is no reset next to this table: read_item builds a new TextFrame inside the variant, and
// that supplies the starting values.
const Record<poster::TextFrame>& text_frame_record() {
    using poster::TextFrame;
    static const Record<TextFrame> rec{
        "struct TextFrame",
        {
            field<&TextFrame::x, Place>("x"),
            field<&TextFrame::y, Place>("y"),
            field<&TextFrame::w, Size>("w"),
            field<&TextFrame::h, Size>("h"),
            field<&TextFrame::text, Str>("text"),
            field<&TextFrame::master, Str>("master"),
            field<&TextFrame::vars, List<Pair<Str, F32>>>("vars"),
            field<&TextFrame::size, F64In<kTextSizeSpan>>("size"),
            field<&TextFrame::leading, F64In<kLeadingSpan>>("leading"),
            field<&TextFrame::tracking, F64In<kTrackingSpan>>("tracking"),
            field<&TextFrame::align, AlignC>("align"),
            field<&TextFrame::features, List<Str>>("features"),
            field<&TextFrame::color, RgbC>("color"),
            field<&TextFrame::face, FaceC>("face"),
        },
    };
    return rec;
}

// Width and height take the same span as a place, where text frames and images use Size. The nodes
// of path are not bounded by this table, because the contour and node records read coordinates
// without a span; read_item does that afterwards.
const Record<poster::ShapeItem>& shape_record() {
    using poster::ShapeItem;
    static const Record<ShapeItem> rec{
        "struct ShapeItem",
        {
            field<&ShapeItem::kind, ShapeKindC>("kind"),
            field<&ShapeItem::x, Place>("x"),
            field<&ShapeItem::y, Place>("y"),
            field<&ShapeItem::w, F64In<kPageSpan>>("w"),
            field<&ShapeItem::h, F64In<kPageSpan>>("h"),
            field<&ShapeItem::fill, Opt<RgbC>>("fill"),
            field<&ShapeItem::stroke, Opt<RgbC>>("stroke"),
            field<&ShapeItem::stroke_width, F64In<kStrokeWidthSpan>>("stroke_width"),
            field<&ShapeItem::path, List<ContourC>>("path"),
        },
    };
    return rec;
}

const Record<poster::ImageItem>& image_item_record() {
    using poster::ImageItem;
    static const Record<ImageItem> rec{
        "struct ImageItem",
        {
            field<&ImageItem::x, Place>("x"),
            field<&ImageItem::y, Place>("y"),
            field<&ImageItem::w, Size>("w"),
            field<&ImageItem::h, Size>("h"),
            field<&ImageItem::png, json::Bytes>("png"),
            field<&ImageItem::opacity, F64In<kOpacitySpan>>("opacity"),
        },
    };
    return rec;
}

bool read_image_item(Reader& r, poster::ImageItem& v) {
    v = poster::ImageItem{};
    return json::read_record(r, image_item_record(), v);
}
void write_image_item(std::string& o, const poster::ImageItem& v) { json::write_record(o, image_item_record(), v); }
using ImageItemC = json::Via<poster::ImageItem, read_image_item, write_image_item>;

bool read_item(Reader& r, poster::Item& v) {
    // The lambda captures nothing, as the function pointer requires, and gets the item through the
    // void pointer passed last. The cast inside and that pointer have to name the same type, since
    // the compiler cannot check it.
    return read_data_variant(
        r, kItems, kItemKinds,
        [](Reader& rr, std::size_t i, void* out) {
            auto& item = *static_cast<poster::Item*>(out);
            // emplace comes before the read, so the payload starts from its defaults; it also
            // means that a failed read leaves a partly filled item in place of the old one.
            if (i == 0) return json::read_record(rr, text_frame_record(), item.emplace<poster::TextFrame>());
            auto& shape = item.emplace<poster::ShapeItem>();
            if (!json::read_record(rr, shape_record(), shape)) return false;
            // Runs once the whole shape has been read and brings the path's nodes into the page
            // span that x and y already obey.
            bound_contours(shape.path, kPageSpan);
            return true;
        },
        &v);
}
void write_item(std::string& o, const poster::Item& v) {
    // A text frame has index 0 and gives {"Text":…}, a shape has index 1 and gives {"Shape":…}.
    // The brace opened here is closed on the last line of the function.
    write_variant_key(o, kItems[v.index()]);
    if (const auto* t = std::get_if<poster::TextFrame>(&v)) json::write_record(o, text_frame_record(), *t);
    else json::write_record(o, shape_record(), std::get<poster::ShapeItem>(v));
    o.push_back('}');
}
using ItemC = json::Via<poster::Item, read_item, write_item>;

// margins is a fixed list of four numbers under one span. images is written only when the poster
// has some, and since read_poster starts from a default poster, a file without the key is read
// without trouble.
const Record<poster::Poster>& poster_record() {
    using poster::Poster;
    static const Record<Poster> rec{
        "struct Poster",
        {
            field<&Poster::name, Str>("name"),
            field<&Poster::width, F64In<kPaperSpan>>("width"),
            field<&Poster::height, F64In<kPaperSpan>>("height"),
            field<&Poster::margins, FixedIn<kMarginSpan, 4>>("margins"),
            field<&Poster::grid, PageGridC>("grid"),
            field<&Poster::background, RgbC>("background"),
            field<&Poster::items, List<ItemC>>("items"),
            field<&Poster::images, List<ImageItemC>>("images", def, [](const Poster& p) { return !p.images.empty(); }),
        },
    };
    return rec;
}

// ---- Boards

const Record<board::Drawing>& drawing_record() {
    using board::Drawing;
    // name and layer are required, unlike the fields of the other tables made for board items in
    // this file, all of which may be left out.
    static const Record<Drawing> rec{
        "struct variant BoardItem::Drawing",
        {
            field<&Drawing::name, Str>("name", req),
            field<&Drawing::layer, LayerC>("layer", req),
            field<&Drawing::locked, Bool>("locked"),
        },
    };
    return rec;
}

// The place goes through Units, not through the page span of a poster's text: a board measures in
// another space, so the two kinds of text do not share a table.
const Record<board::TextLine>& text_line_record() {
    using board::TextLine;
    static const Record<TextLine> rec{
        "struct TextLine",
        {
            field<&TextLine::text, Str>("text"),
            field<&TextLine::master, Str>("master"),
            field<&TextLine::size, F64In<kBoardTextSpan>>("size"),
            field<&TextLine::x, Units>("x"),
            field<&TextLine::y, Units>("y"),
            field<&TextLine::locked, Bool>("locked"),
        },
    };
    return rec;
}

const Record<board::Picture>& picture_record() {
    using board::Picture;
    static const Record<Picture> rec{
        "struct Picture",
        {
            field<&Picture::image, ScanImageC>("image"),
            field<&Picture::opacity, F64In<kOpacitySpan>>("opacity"),
            field<&Picture::locked, Bool>("locked"),
        },
    };
    return rec;
}

// The four heights are read one by one through Units. Nothing here compares them, so code that
// uses a staff cannot take from this table that the ascender lies above the descender.
const Record<board::Staff>& staff_record() {
    using board::Staff;
    static const Record<Staff> rec{
        "struct Staff",
        {
            field<&Staff::x, Units>("x"),
            field<&Staff::y, Units>("y"),
            field<&Staff::width, F64In<kUnitSizeSpan>>("width"),
            field<&Staff::master, Str>("master"),
            field<&Staff::ascender, Units>("ascender"),
            field<&Staff::cap_height, Units>("cap_height"),
            field<&Staff::x_height, Units>("x_height"),
            field<&Staff::descender, Units>("descender"),
            field<&Staff::locked, Bool>("locked"),
        },
    };
    return rec;
}

const Record<board::GlyphCopy>& glyph_copy_record() {
    using board::GlyphCopy;
    static const Record<GlyphCopy> rec{
        "struct GlyphCopy",
        {
            field<&GlyphCopy::glyph, Str>("glyph"),
            field<&GlyphCopy::master, Str>("master"),
            field<&GlyphCopy::x, Units>("x"),
            field<&GlyphCopy::y, Units>("y"),
            field<&GlyphCopy::scale, F64In<kScaleSpan>>("scale"),
            field<&GlyphCopy::locked, Bool>("locked"),
        },
    };
    return rec;
}

// canvas is left out when board::canvas_empty says so, and comes back as the canvas of a default
// Board, because read_board resets the board first.
const Record<board::Board>& board_record() {
    using board::Board;
    static const Record<Board> rec{
        "struct Board",
        {
            field<&Board::name, Str>("name"),
            field<&Board::items, List<BoardItemC>>("items"),
            field<&Board::canvas, LayerC>("canvas", def, [](const Board& b) { return !board::canvas_empty(b.canvas); }),
        },
    };
    return rec;
}

}  // namespace

bool read_poster(Reader& r, poster::Poster& v) {
    v = poster::Poster{};
    return json::read_record(r, poster_record(), v);
}
void write_poster(std::string& o, const poster::Poster& v) { json::write_record(o, poster_record(), v); }

// Each case builds its alternative first and then reads into it, so a field that is left out takes
// the default of a new object whatever the item held before.
bool read_board_item(Reader& r, board::BoardItem& v) {
    return read_data_variant(
        r, kBoardItems, kBoardItemKinds,
        [](Reader& rr, std::size_t i, void* out) {
            auto& item = *static_cast<board::BoardItem*>(out);
            switch (i) {
            case 0: return json::read_record(rr, drawing_record(), item.emplace<board::Drawing>());
            case 1: return json::read_record(rr, text_line_record(), item.emplace<board::TextLine>());
            case 2: return json::read_record(rr, picture_record(), item.emplace<board::Picture>());
            case 3: return json::read_record(rr, staff_record(), item.emplace<board::Staff>());
            // The guide's table is private to the outline code, so a guide is read through the
            // function made for it; outlines and boards thus share one form of guide.
            case 4: return read_guide(rr, item.emplace<model::Guide>());
            // Covers index 5, "GlyphCopy", the one name in kBoardItems without a case of its own.
            default: return json::read_record(rr, glyph_copy_record(), item.emplace<board::GlyphCopy>());
            }
        },
        &v);
}

void write_board_item(std::string& o, const board::BoardItem& v) {
    // The name comes from the variant's index but the table below is chosen by type. The two agree
    // as long as the list keeps the order of the alternatives.
    write_variant_key(o, kBoardItems[v.index()]);
    std::visit(
        [&](const auto& payload) {
            using T = std::decay_t<decltype(payload)>;
            // The branch is settled at compile time for each alternative. The last one has no type
            // test, so an alternative added without its own branch would end up with the glyph
            // copy's table.
            if constexpr (std::is_same_v<T, board::Drawing>) json::write_record(o, drawing_record(), payload);
            else if constexpr (std::is_same_v<T, board::TextLine>) json::write_record(o, text_line_record(), payload);
            else if constexpr (std::is_same_v<T, board::Picture>) json::write_record(o, picture_record(), payload);
            else if constexpr (std::is_same_v<T, board::Staff>) json::write_record(o, staff_record(), payload);
            else if constexpr (std::is_same_v<T, model::Guide>) write_guide(o, payload);
            else json::write_record(o, glyph_copy_record(), payload);
        },
        v);
    o.push_back('}');
}

// The reset also empties the item list and the canvas of a board that is being reused, so what a
// file leaves out does not survive from before.
bool read_board(Reader& r, board::Board& v) {
    v = board::Board{};
    return json::read_record(r, board_record(), v);
}
void write_board(std::string& o, const board::Board& v) { json::write_record(o, board_record(), v); }

}  // namespace quillery::project::rec
