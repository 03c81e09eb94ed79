// Script runs on a font the caller gives up: the script works on it directly, with no copy,
// and a success hands it back, changed or not. The Scripts window's worker and `--lua` own
// the font they run on, so they need no copy of their own.
#pragma once

#include "core/lua/lua.h"

namespace quillery::lua {

// As `run_hosted` on a copy. After a failure the caller's font is left valid but unspecified.
ScriptRun run_hosted(model::Font&& font, std::string_view script, std::string_view language,
                     std::chrono::nanoseconds time_limit, ScriptHost host);
ScriptRun run_hosted(model::Font&& font, std::string_view script, std::string_view language,
                     std::chrono::nanoseconds time_limit, ScriptHost host, const Limits& limits);

}  // namespace quillery::lua
