// Pieces shared by the card pages (inside the card pages only).
#pragma once

#include <span>
#include <string_view>

#include "core/poster/card/card.h"

namespace quillery::poster::card::detail {

inline constexpr double MM = 25.4 / 72;

// A rule or box: no fill, stroked in the card ink.
Item stroked(ShapeKind kind, double x, double y, double w, double h, double width);
// The frame's tracking, set after `text_frame` made it.
Item tracked(Item item, double tracking);
// cap height / units per em, or 0.73 when the master has no cap height.
double cap_ratio(const CardInfo& info);
inline const char* tr(const CardInfo& info, const char* fr, const char* en) { return info.english ? en : fr; }

// The display phrases and running-text paragraphs of the cards.
std::span<const std::string_view> german_phrases();
std::span<const std::string_view> french_phrases();
std::span<const std::string_view> english_phrases();
std::span<const std::string_view> french_paragraphs();
std::span<const std::string_view> english_paragraphs();
std::span<const std::string_view> german_paragraphs();

}  // namespace quillery::poster::card::detail
