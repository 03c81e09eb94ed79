// A guide line of a layer or a master, apart from the outline records: the font's masters hold
// guides without bringing the layers' header.
#pragma once

#include <concepts>
#include <type_traits>

namespace quillery::model {

struct Guide {
    double x = 0.0;
    double y = 0.0;
    double angle = 0.0;
    bool locked = false;

    friend bool operator==(const Guide&, const Guide&) = default;
};

template <class G, class W>
    requires std::same_as<std::remove_const_t<G>, Guide>
void walk_numbers(G& g, W& w) {
    w.number(g.x, 0.0);
    w.number(g.y, 0.0);
    w.number(g.angle, 0.0);
}

}  // namespace quillery::model
