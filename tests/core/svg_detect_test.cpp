// Recognising SVG text handed over by the clipboard.
#include <gtest/gtest.h>

#include "core/svg/svg.h"

namespace quillery {
namespace {

TEST(SvgDetect, XmlPrologAfterWhiteSpaceOrSvgAnywhere) {
    const std::pair<const char*, bool> cases[] = {
        {"<?xml version=\"1.0\"?>", true},
        {" \t\r\n<?xml", true},
        {"\u00a0\u2003\u3000\u2028\u0085<?xml", true},  // any Unicode white space
        {"\u200b<?xml", false},                          // a zero-width space is not white space
        {"\xff<?xml", false},                            // nor is a malformed byte
        {"x<?xml", false},
        {"<?XML", false},
        {"{\"a\":\"<svg\"}", true},
        {"text then <svg width=\"1\"/>", true},
        {"<SVG>", false},
        {"", false},
        {"<?xm", false},
    };
    for (auto [text, expected] : cases) EXPECT_EQ(svg::is_svg(text), expected) << text;
}

}  // namespace
}  // namespace quillery
