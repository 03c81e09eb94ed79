// The two walks over the numbers of a record (each record lists them once, in its
// `walk_numbers`): `Fix` repairs what is not finite and counts the repairs, `Check` only
// counts what `Fix` would repair. Inside the model module; not part of its interface.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "core/model/board.h"
#include "core/model/declarations.h"
#include "core/model/glyph.h"
#include "core/model/import_notes.h"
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
    using Repair = ImportNotes::Repair;
    std::size_t n = 0;
    // With `where`, the record walked (`at`, set by `place`) is added to it when a value of its
    // is repaired, with the part it is (`parts`).
    std::vector<Repair>* where = nullptr;
    Repair at;
    int depth = 0;  // records walked inside the placed one (a layer's ink, image or seams)

    void place(Repair::Record record, std::string_view name = {}, std::string_view layer = {}) {
        at = Repair{record, std::string(name), std::string(layer), 0};
        depth = 0;
    }
    void hit(std::size_t k, std::uint16_t part) {
        if (k == 0) return;
        n += k;
        if (!where) return;
        const Repair& last = where->empty() ? at : where->back();
        if (where->empty() || last.record != at.record || last.name != at.name || last.layer != at.layer) where->push_back(at);
        where->back().parts |= depth > 0 ? static_cast<std::uint16_t>(Repair::other_values) : part;
    }
    // What a plain number of the placed record is.
    std::uint16_t number_part() const {
        switch (at.record) {
        case Repair::Record::layer: return Repair::advance;
        case Repair::Record::master: return Repair::metrics;
        case Repair::Record::axis:
        case Repair::Record::rule: return Repair::bounds;
        default: return Repair::other_values;
        }
    }

    void number(double& v, double fallback) {
        if (fin(v)) return;
        v = fallback;
        hit(1, number_part());
    }
    // An infinite bound keeps its meaning as the farthest finite number.
    void bound(double& v) {
        if (fin(v)) return;
        v = std::isnan(v) ? 0.0 : v > 0 ? DBL_MAX : -DBL_MAX;
        hit(1, Repair::bounds);
    }
    void transform(Affine& t) {
        if (affine_finite(t)) return;
        t = Affine::identity();
        hit(1, at.record == Repair::Record::layer ? Repair::components : Repair::other_values);
    }
    void transform(std::optional<Affine>& t) {
        if (!t || affine_finite(*t)) return;
        t.reset();
        hit(1, Repair::other_values);
    }
    template <class T>
    void record(T& r) {
        ++depth;
        walk_numbers(r, *this);
        --depth;
    }
    template <class T>
    void record(std::optional<T>& r) {
        if (r) record(*r);
    }
    template <class List, class Pred>
    void drop_if(List& list, Pred bad) {
        hit(std::erase_if(list, bad), at.record == Repair::Record::axis ? Repair::map : Repair::other_values);
    }
    template <class List>
    void drop_bad(List& list);
    void location(Location& loc) {
        hit(std::erase_if(loc, [](const auto& e) { return !fin(e.second); }), Repair::location);
    }
    void kerning(NameMap<NameMap<double>>& kerning) {
        for (auto& [first, row] : kerning) hit(std::erase_if(row, [](const auto& e) { return !fin(e.second); }), Repair::kerning);
        std::erase_if(kerning, [](const auto& e) { return e.second.empty(); });
    }
    void contours(std::vector<Contour>& list) { hit(fix_contours(list), Repair::nodes); }
    void point_or_origin(Node& node) {
        const bool bad = !fin(node.x) || !fin(node.y);
        if (!fin(node.x)) node.x = 0.0;
        if (!fin(node.y)) node.y = 0.0;
        hit(bad ? 1 : 0, Repair::other_values);
    }
};

struct Check {
    std::size_t n = 0;

    void place(ImportNotes::Repair::Record, std::string_view = {}, std::string_view = {}) {}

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
    using Item = typename List::value_type;
    const std::uint16_t part = std::same_as<Item, Anchor> ? Repair::anchors
                               : std::same_as<Item, Guide> ? Repair::guides
                               : std::same_as<Item, Note>  ? Repair::notes
                                                           : Repair::other_values;
    hit(std::erase_if(list, [](const auto& e) { return !Check::finite(e); }), part);
}

template <class T>
std::size_t fix(T& r) {
    Fix f;
    f.record(r);
    return f.n;
}

}  // namespace quillery::model::repair
