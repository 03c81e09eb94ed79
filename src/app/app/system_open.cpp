// Starting from the desktop: a document or a link given to a second start goes to the
// instance already running on this display; the first instance listens for them.
#include <fmt/format.h>

#include "app/app/app.h"
#include "app/app/entry.h"
#include "core/macopen/macopen.h"
#include "app/platform/platform.h"

namespace quillery::app {

namespace {

// Only documents and links: any option makes the start a run of its own.
bool only_documents(const std::vector<std::string>& args) {
    if (args.size() < 2) return false;
    for (std::size_t i = 1; i < args.size(); ++i)
        if (args[i].empty() || args[i].starts_with("--")) return false;
    return true;
}

}  // namespace

std::optional<int> hand_over_to_running(const std::vector<std::string>& args) {
    if (!only_documents(args)) return std::nullopt;
    const std::vector<std::string> arguments(args.begin() + 1, args.end());
    const std::vector<macopen::Item> items = macopen::items_from_arguments(arguments);
    if (items.empty() || !platform::hand_over_documents(macopen::encode_message(items))) return std::nullopt;
    return 0;
}

int run_window_from_desktop(const std::vector<std::string>& args) {
    // Links and further documents of this start wait in the queues like handed-over ones;
    // the first document stays the command line's, opened as before.
    std::vector<std::string> window_args;
    std::vector<std::string> queued;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i == 0 || args[i].starts_with("--")) {
            window_args.push_back(args[i]);
        } else if (auto path = macopen::file_url_path(args[i])) {
            if (window_args.size() == 1 && i == 1) window_args.push_back(*path);
            else queued.push_back(*path);
        } else if (macopen::is_url(args[i])) {
            queued.push_back(args[i]);
        } else if (i == 1) {
            window_args.push_back(args[i]);
        } else if (only_documents(args)) {
            queued.push_back(args[i]);
        } else {
            window_args.push_back(args[i]);
        }
    }
    macopen::open_urls(queued, window_args, {});
    const auto listener = platform::listen_for_documents([window_args](std::string_view message) {
        auto items = macopen::decode_message(message);
        if (!items) return false;
        std::vector<std::string> texts;
        for (auto& item : *items) texts.push_back(std::move(item.text));
        macopen::open_urls(texts, window_args, platform::wake);
        return true;
    });
    return run_window(window_args);
}

}  // namespace quillery::app
