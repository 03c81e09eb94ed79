// A poster read from project text, its images any bytes, then written as SVG, PDF and a 20-dpi
// PNG: whatever the file holds, the writers give a document, never a crash or a hang. The input
// is the poster's JSON object, optionally followed by a zero byte and the bytes of one image
// placed on it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/model/font.h"
#include "core/poster/poster.h"
#include "core/project/project.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quillery;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = input.find('\0');
    const std::string text = "{\"format\":\"quillery/1\",\"posters\":[" + std::string(input.substr(0, zero)) + "]}";
    auto font = project::from_json(text);
    if (!font || font->posters.empty()) return 0;
    poster::Poster& p = font->posters.front();
    // Pages beyond a metre cost the rasteriser time without finding anything new.
    if (!(p.width * p.height <= 1e6)) return 0;
    if (zero != std::string_view::npos) {
        poster::ImageItem im;
        const std::string_view bytes = input.substr(zero + 1);
        im.png.assign(bytes.begin(), bytes.end());
        im.w = im.h = 20;
        p.images.push_back(std::move(im));
    }
    static const poster::CompiledTypesetter font_ts(sfnt::default_compiled());
    const poster::PrintOptions options{3, true, true};
    if (poster::svg(p, font_ts, options).empty()) std::abort();
    const poster::Poster* pages[] = {&p};
    if (poster::pdf_pages(pages, font_ts, options).empty()) std::abort();
    const auto png = poster::png_opts(p, font_ts, options, 20, true);
    if (png && png->empty()) std::abort();
    return 0;
}
