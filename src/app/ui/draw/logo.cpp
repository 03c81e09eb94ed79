// The wordmark: the eight capitals of QUILLERY as path data in logo units (y up, the
// baseline at 0), filled once and placed at any scale by the top bar and the welcome screen.
// The letters are Source Sans 3 (SIL Open Font License) at its heaviest weights, spaced tight.
#include "app/ui/draw/logo.h"

#include "core/svg/svg.h"

namespace quillery::ui::draw {

namespace {

constexpr std::string_view letters[8] = {
    // Q
    "M69.9 -2.4Q52.1 -2.4 38.6 5.7Q25.2 13.9 17.6 29.1Q10.1 44.3 10.1 65.6Q10.1 87 17.6 101.9"
    "Q25.2 116.8 38.6 124.7Q52.1 132.5 69.9 132.5Q87.6 132.5 101.1 124.7Q114.6 116.8 122.1 101.9"
    "Q129.6 87 129.6 65.6Q129.6 44.3 122.1 29.1Q114.6 13.9 101.1 5.7Q87.6 -2.4 69.9 -2.4ZM69.9 23.6"
    "Q78.2 23.6 84.3 28.6Q90.4 33.6 93.7 42.9Q97 52.3 97 65.6Q97 78.1 93.7 86.8Q90.4 95.6 84.3 100.3"
    "Q78.2 105 69.9 105Q61.5 105 55.4 100.3Q49.3 95.6 46 86.8Q42.8 78.1 42.8 65.6Q42.8 52.3 46 42.9"
    "Q49.3 33.6 55.4 28.6Q61.5 23.6 69.9 23.6ZM113.3 -36.9Q91.4 -36.9 76.4 -26.1Q61.4 -15.3 54.5 1.1"
    "L86.8 4.4Q89.3 -1.6 94.2 -5.1Q99.1 -8.5 105.1 -10.1Q111.1 -11.6 117 -11.6Q121.2 -11.6 125 -11"
    "Q128.7 -10.4 131.6 -9.6L137.3 -32.4Q133.6 -34.3 127.4 -35.6Q121.2 -36.9 113.3 -36.9Z",
    // U
    "M203.2 -2.4Q190.1 -2.4 180.2 1.3Q170.2 4.9 163.6 12.6Q156.9 20.2 153.6 31.9"
    "Q150.2 43.7 150.2 59.8L150.2 130.1L182.1 130.1L182.1 56.2Q182.1 44.8 184.5 38"
    "Q186.9 31.1 191.5 28.1Q196.2 25.1 203.2 25.1Q210.3 25.1 215 28.1Q219.8 31.1 222.3 38"
    "Q224.8 44.8 224.8 56.2L224.8 130.1L255.6 130.1L255.6 59.8Q255.6 43.7 252.3 31.9"
    "Q249.1 20.2 242.6 12.6Q236.1 4.9 226.2 1.3Q216.3 -2.4 203.2 -2.4Z",
    // I
    "M282 0L282 130.1L313.9 130.1L313.9 0Z",
    // L
    "M341.2 0L341.2 130.1L373.1 130.1L373.1 26.8L423.5 26.8L423.5 0Z",
    // L
    "M443.4 0L443.4 130.1L475.4 130.1L475.4 26.8L525.7 26.8L525.7 0Z",
    // E
    "M545.7 0L545.7 130.1L628.5 130.1L628.5 103.4L577.6 103.4L577.6 80.1L621 80.1L621 53.3L577.6 53.3"
    "L577.6 26.7L630.5 26.7L630.5 0Z",
    // R
    "M653.5 0L653.5 130.1L701.5 130.1Q715.4 130.1 727 126.4Q738.6 122.8 745.6 113.7"
    "Q752.7 104.7 752.7 88.8Q752.7 73.6 745.6 64Q738.6 54.3 727 49.8Q715.4 45.2 701.5 45.2L685.4 45.2"
    "L685.4 0ZM685.4 70.5L699.1 70.5Q710.1 70.5 715.7 75.2Q721.4 79.8 721.4 88.8"
    "Q721.4 97.9 715.7 101.3Q710.1 104.8 699.1 104.8L685.4 104.8ZM723.7 0L695.7 53.6L717.5 74.4"
    "L759.4 0Z",
    // Y
    "M797.9 0L797.9 45.6L758.7 130.1L792.8 130.1L803.4 101.6Q805.9 94.2 808.4 87.2"
    "Q810.9 80.2 813.6 72.6L814.4 72.6Q817.1 80.2 819.8 87.2Q822.4 94.2 825 101.6L835.6 130.1"
    "L869 130.1L829.8 45.6L829.8 0Z",
};

}  // namespace

std::span<const std::string_view> wordmark_letters() { return letters; }

std::vector<LogoLetter> logo_meshes(std::span<const std::string_view> data) {
    std::vector<LogoLetter> out;
    out.reserve(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        LogoLetter letter;
        letter.role = i == 1 ? 1 : 0;
        if (auto elements = svg::parse_path_data(data[i])) {
            geom::BezPath path;
            path.elements = std::move(*elements);
            letter.mesh = tessellate_fill(path, 0.3f);
        }
        out.push_back(std::move(letter));
    }
    return out;
}

void place_wordmark(ImDrawList* painter, std::span<const LogoLetter> letters, float left, float baseline, float scale,
                    ImU32 ink, ImU32 accent) {
    // The leftmost point of the letters stands at 10.1 units.
    const float ox = left - 10.1f * scale;
    for (const LogoLetter& letter : letters) {
        place_mesh_smooth(painter, letter.mesh, letter.role == 1 ? accent : ink, ox, baseline, scale);
    }
}

}  // namespace quillery::ui::draw
