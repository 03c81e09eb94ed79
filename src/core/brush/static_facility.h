// The boolean facility of the inking for static exports: handed to one call, or lent to the
// thread so that the exports and measures that ink for a static font use it (tests force
// union failures through it).
#pragma once

#include <utility>

#include "core/edit/edit.h"
#include "core/model/declarations.h"

namespace quillery::brush {

// `ink_for_static_checked` with every union through `facility` (empty: the default).
std::pair<model::Layer, bool> ink_for_static_checked(const model::Layer& layer, const edit::BooleanFacility& facility);

// Lends a boolean facility to this thread's `ink_for_static_checked(layer)` until the object goes.
class LentStaticFacility {
public:
    explicit LentStaticFacility(edit::BooleanFacility facility);
    ~LentStaticFacility();
    LentStaticFacility(const LentStaticFacility&) = delete;
    LentStaticFacility& operator=(const LentStaticFacility&) = delete;

private:
    edit::BooleanFacility facility_;
    const edit::BooleanFacility* previous_;
};

}  // namespace quillery::brush
