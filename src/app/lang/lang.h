// The interface's texts in its two languages: the choice for texts the interface builds, not
// only for literal pairs.
#pragma once

#include <type_traits>
#include <utility>

#include "core/lang/lang.h"

namespace quillery::lang {

// Chooses between the French and the English form of a built text (a string, a view, a
// formatted line). Both forms are made before the choice. Two named values of one type give
// back the chosen one itself, so a view of it stays valid; anything else gives a value.
template <class Fr, class En>
decltype(auto) tr(bool english, Fr&& fr, En&& en) {
    using Text = std::common_type_t<std::decay_t<Fr>, std::decay_t<En>>;
    if constexpr (std::is_lvalue_reference_v<Fr> && std::is_lvalue_reference_v<En> &&
                  std::is_same_v<std::remove_cvref_t<Fr>, std::remove_cvref_t<En>>) {
        return english ? en : fr;
    } else {
        return english ? Text(std::forward<En>(en)) : Text(std::forward<Fr>(fr));
    }
}

}  // namespace quillery::lang
