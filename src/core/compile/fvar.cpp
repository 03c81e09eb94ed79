// The font variations table: the axes with their ranges, and the named instances.
#include <algorithm>

#include <fmt/format.h>

#include "core/compile/builder.h"
#include "core/lang/lang.h"

namespace quillery::compile::detail {

namespace {

// fvar holds axis values as 16.16 fixed-point numbers.
void check_fvar_value(std::string_view tag, double v) {
    if (v >= -32768.0 && v <= 32767.0 + 65535.0 / 65536.0) return;
    Error e = table_fault(Error::Kind::axis_value_out_of_range, "fvar", {fmt::format("{}", v)});
    e.name = std::string(tag);
    throw e;
}

}  // namespace

Bytes fvar_table(const std::vector<VarAxis>& axes, const std::vector<std::pair<unsigned, model::Location>>& instances,
                 unsigned first_axis_name) {
    for (const auto& a : axes)
        for (double v : {a.axis.min, a.axis.default_, a.axis.max}) check_fvar_value(a.axis.tag, v);
    for (const auto& [name_id, loc] : instances)
        for (const auto& a : axes)
            if (auto it = loc.find(a.axis.tag); it != loc.end()) check_fvar_value(a.axis.tag, it->second);
    Writer w;
    w.u16(1), w.u16(0);
    w.u16(16), w.u16(2);
    w.u16(static_cast<unsigned>(axes.size())), w.u16(20);
    w.u16(static_cast<unsigned>(instances.size())), w.u16(static_cast<unsigned>(4 + 4 * axes.size()));
    for (std::size_t i = 0; i < axes.size(); ++i) {
        const auto& a = axes[i].axis;
        w.tag(a.tag);
        w.u32(static_cast<std::uint32_t>(fixed_16_16(std::min(a.min, a.max))));
        w.u32(static_cast<std::uint32_t>(fixed_16_16(a.default_)));
        w.u32(static_cast<std::uint32_t>(fixed_16_16(std::max(a.min, a.max))));
        w.u16(0);
        w.u16(first_axis_name + static_cast<unsigned>(i));
    }
    for (const auto& [name_id, loc] : instances) {
        w.u16(name_id), w.u16(0);
        for (const auto& a : axes) {
            auto it = loc.find(a.axis.tag);
            w.u32(static_cast<std::uint32_t>(fixed_16_16(it != loc.end() ? it->second : a.axis.default_)));
        }
    }
    return std::move(w.o);
}

}  // namespace quillery::compile::detail
