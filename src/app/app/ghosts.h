// The ghost reference font's free collection (ghosts.cpp).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/references/references.h"

namespace quillery::app {

// The free collection of reference fonts: open-licence families of the public font
// repository, downloaded when first chosen (View › Ghost reference font › Free collection).
extern const std::array<references::CollectionEntry, 14> FREE_COLLECTION;
// A reference's licence text as the status line shows it: "OFL" for the Open Font License,
// else the text, cut to 59 characters and "…" past 60.
std::string reference_licence_caption(std::string_view licence);

}  // namespace quillery::app
