#include <cstdlib>
#include <string_view>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "app/app/app.h"
#include "app/app/entry.h"

namespace quillery::app {

void init_logging() {
    const char* level_text = std::getenv("QUILLERY_LOG");
    const char* style_text = std::getenv("QUILLERY_LOG_STYLE");

    auto color = spdlog::color_mode::automatic;
    if (style_text != nullptr) {
        std::string_view style(style_text);
        if (style == "always") color = spdlog::color_mode::always;
        if (style == "never") color = spdlog::color_mode::never;
    }
    auto logger = spdlog::get("quillery");
    if (!logger) logger = spdlog::stderr_color_mt("quillery", color);
    logger->set_pattern("%H:%M:%S.%e %^%l%$ %v");
    auto level = spdlog::level::warn;
    if (level_text != nullptr && *level_text != '\0') {
        // from_str gives `off` for unknown names; an unknown name keeps the default instead.
        auto parsed = spdlog::level::from_str(level_text);
        if (parsed != spdlog::level::off || std::string_view(level_text) == "off") level = parsed;
    }
    logger->set_level(level);
    spdlog::set_default_logger(logger);
}

}  // namespace quillery::app
