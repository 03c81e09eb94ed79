// The style attributes table made from the axes alone, for a variable font whose feature code
// writes none.
#include "core/compile/builder.h"

namespace quillery::compile::detail {

Bytes stat_table(const std::vector<VarAxis>& axes, unsigned first_axis_name) {
    Writer stat;
    stat.u16(1), stat.u16(1), stat.u16(8);
    stat.u16(static_cast<unsigned>(axes.size()));
    stat.u32(20);
    stat.u16(0), stat.u32(0);
    stat.u16(2);  // the elided name falls back on the subfamily name
    for (std::size_t i = 0; i < axes.size(); ++i) {
        stat.tag(axes[i].axis.tag);
        stat.u16(first_axis_name + static_cast<unsigned>(i));
        stat.u16(static_cast<unsigned>(i));
    }
    return std::move(stat.o);
}

}  // namespace quillery::compile::detail
