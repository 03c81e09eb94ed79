#include "core/progress/progress.h"

namespace quillery::progress {

Progress& none() {
    // Written to by operations that count anyway; nobody reads it, so sharing is harmless.
    static Progress instance;
    return instance;
}

}  // namespace quillery::progress
