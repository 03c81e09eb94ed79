// The two walks over the numbers of a record (each record lists them once, in its
// `walk_numbers`): `Fix` repairs what is not finite and counts the repairs, `Check` only
// counts what `Fix` would repair. Inside the model module; not part of its interface.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "core/model/board.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/model/poster.h"
#include "core/model/scan.h"

namespace quillery::model::repair {

inline bool fin(double v) { return std::isfinite(v); }

inline bool affine_finite(const Affine& t) {
    return fin(t.a) && fin(t.b) && fin(t.c) && fin(t.d) && fin(t.e) && fin(t.f);
}

// Repairs one list of contours: a contour that had bad nodes and is left with fewer than two
// is removed.
std::size_t fix_contours(std::vector<Contour>& list);
bool contours_finite(const std::vector<Contour>& list);

struct Check;

struct Fix {
    std::size_t n = 0;

    void number(double& v, double fallback) {
        if (fin(v)) return;
        v = fallback;
        ++n;
    }
    // An infinite bound keeps its meaning as the farthest finite number.
    void bound(double& v) {
        if (fin(v)) return;
        v = std::isnan(v) ? 0.0 : v > 0 ? DBL_MAX : -DBL_MAX;
        ++n;
    }
    void transform(Affine& t) {
        if (affine_finite(t)) return;
        t = Affine::identity();
        ++n;
    }
    void transform(std::optional<Affine>& t) {
        if (!t || affine_finite(*t)) return;
        t.reset();
        ++n;
    }
    template <class T>
    void record(T& r) {
        walk_numbers(r, *this);
    }
    template <class T>
    void record(std::optional<T>& r) {
        if (r) walk_numbers(*r, *this);
    }
    template <class List, class Pred>
    void drop_if(List& list, Pred bad) {
        n += std::erase_if(list, bad);
    }
    template <class List>
    void drop_bad(List& list);
    void location(Location& loc) {
        drop_if(loc, [](const auto& e) { return !fin(e.second); });
    }
    void kerning(NameMap<NameMap<double>>& kerning) {
        for (auto& [first, row] : kerning) location(row);
        std::erase_if(kerning, [](const auto& e) { return e.second.empty(); });
    }
    void contours(std::vector<Contour>& list) { n += fix_contours(list); }
    void point_or_origin(Node& node) {
        const bool bad = !fin(node.x) || !fin(node.y);
        if (!fin(node.x)) node.x = 0.0;
        if (!fin(node.y)) node.y = 0.0;
        n += bad ? 1 : 0;
    }
};

struct Check {
    std::size_t n = 0;

    void number(double v, double) { n += fin(v) ? 0 : 1; }
    void bound(double v) { number(v, 0.0); }
    void transform(const Affine& t) { n += affine_finite(t) ? 0 : 1; }
    void transform(const std::optional<Affine>& t) {
        if (t) transform(*t);
    }
    template <class T>
    void record(const T& r) {
        walk_numbers(r, *this);
    }
    template <class T>
    void record(const std::optional<T>& r) {
        if (r) walk_numbers(*r, *this);
    }
    template <class List, class Pred>
    void drop_if(const List& list, Pred bad) {
        n += static_cast<std::size_t>(std::count_if(list.begin(), list.end(), bad));
    }
    template <class List>
    void drop_bad(const List& list) {
        drop_if(list, [](const auto& e) { return !finite(e); });
    }
    void location(const Location& loc) {
        drop_if(loc, [](const auto& e) { return !fin(e.second); });
    }
    void kerning(const NameMap<NameMap<double>>& kerning) {
        for (const auto& [first, row] : kerning) location(row);
    }
    void contours(const std::vector<Contour>& list) { n += contours_finite(list) ? 0 : 1; }
    void point_or_origin(const Node& node) { n += fin(node.x) && fin(node.y) ? 0 : 1; }

    template <class T>
    static bool finite(const T& r) {
        Check c;
        c.record(r);
        return c.n == 0;
    }
};

template <class List>
void Fix::drop_bad(List& list) {
    drop_if(list, [](const auto& e) { return !Check::finite(e); });
}

template <class T>
std::size_t fix(T& r) {
    Fix f;
    f.record(r);
    return f.n;
}

}  // namespace quillery::model::repair
