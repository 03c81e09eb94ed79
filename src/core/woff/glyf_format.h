// The flags of TrueType glyph records and the stream order of the WOFF2 glyf transform,
// shared by the packer and the unpacker.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quillery::woff::glyf_format {

// The seven streams of a transformed glyf table, in the order they are stored.
enum StreamIndex { n_contour, n_points, flag, glyph, composite, bbox, instruction, stream_count };

// Bytes before the first stream: version, options, glyph count, index format and seven sizes.
constexpr std::size_t header_size = 36;

constexpr std::uint16_t arg_1_and_2_are_words = 0x0001;
constexpr std::uint16_t we_have_a_scale = 0x0008;
constexpr std::uint16_t more_components = 0x0020;
constexpr std::uint16_t we_have_an_x_and_y_scale = 0x0040;
constexpr std::uint16_t we_have_a_two_by_two = 0x0080;
constexpr std::uint16_t we_have_instructions = 0x0100;

constexpr std::uint8_t on_curve_point = 0x01;
constexpr std::uint8_t x_short_vector = 0x02;
constexpr std::uint8_t y_short_vector = 0x04;
constexpr std::uint8_t repeat_flag = 0x08;
constexpr std::uint8_t x_is_same_or_positive = 0x10;
constexpr std::uint8_t y_is_same_or_positive = 0x20;
constexpr std::uint8_t overlap_simple = 0x40;

}  // namespace quillery::woff::glyf_format
