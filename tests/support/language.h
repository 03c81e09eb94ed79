// The interface's texts follow the calling thread's language flag: a test asks for one
// language around one call.
#pragma once

#include "core/lang/lang.h"

namespace quillery::test {

template <class Call>
QUILLERY_READS_FLAG auto speaking(bool english, Call&& call) {
    const lang::LanguageGuard language(english);
    return call();
}

}  // namespace quillery::test
