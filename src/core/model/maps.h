// The keyed containers of the font records.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quillery::model {

// A map keyed by text, sorted by the bytes of its keys; looked up without building a
// string from a view.
template <class V>
using NameMap = std::map<std::string, V, std::less<>>;

// A location: axis tag to value in user coordinates. A missing axis is at its default.
using Location = NameMap<double>;

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
using NameIndex = std::unordered_map<std::string, std::size_t, StringHash, std::equal_to<>>;

}  // namespace quillery::model
