// Random Lua source through a whole script run, at a 1 s time limit and 64 MiB of memory:
// the run must return, leave the caller's font untouched and give back every byte of its
// state. This build's sandbox refuses every file write; the scripts' own folder (where require
// and dofile look) is a private temporary one. The working folder stays the one the fuzzer
// was started in: libFuzzer reads its corpus folders again during the run, and writes crash
// files, by the names it was given, relative ones included.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

#include "core/lua/lua.h"
#include "core/model/glyph.h"
#include "core/project/project.h"

namespace {

using namespace quillery;

struct Setup {
    std::filesystem::path folder;
    model::Font font;
    std::string font_text;

    Setup() {
        char pattern[] = "/tmp/quillery-lua-fuzz-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        folder = pattern;
        font.info.family = "Fuzz";
        font.axes.push_back(model::Axis{"wght", "Weight", 100, 400, 900, {}});
        font.glyphs.push_back(model::Glyph::make("a", 0x61));
        font.reindex();
        font_text = *project::to_json(font);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    const std::string script(reinterpret_cast<const char*>(data), size);
    lua::ScriptHost host;
    host.folders = {setup.folder};
    lua::Limits limits;
    limits.memory = std::size_t{64} << 20;
    const auto run = lua::run_hosted(setup.font, script, size % 2 ? "en" : "fr", std::chrono::seconds(1),
                                     std::move(host), limits);
    (void)run;
    if (*project::to_json(setup.font) != setup.font_text) std::abort();
    if (lua::live_state_bytes() != 0) std::abort();
    return 0;
}
