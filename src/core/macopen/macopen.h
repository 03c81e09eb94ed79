// Documents and links handed to the running application from outside (the platform
// layer's per-user socket fills them): files and links wait in two process-wide queues
// until the frame (files) and the companion bridge (links) take them. Also the message a
// second start sends over that socket.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillery::macopen {

// ---- the queues ----

// The file paths queued since the last call, oldest first; the queue is left empty.
std::vector<std::string> take_opened_files();
// The links queued since the last call, oldest first.
std::vector<std::string> take_opened_urls();

// Sorts handed-over items into the queues, as the system's open request does: a file (a
// plain path or a "file://" link) named on this process's command line (`command_line`,
// compared by canonical path) is skipped, since it is opened from there; any other link
// goes to the link queue with its full text. Then `wake` (may be empty) is called.
void open_urls(const std::vector<std::string>& items, const std::vector<std::string>& command_line,
               const std::function<void()>& wake);

// The path of a "file://" link, percent escapes decoded; none for any other text.
std::optional<std::string> file_url_path(std::string_view url);
// Whether an argument is a link of some scheme ("scheme://…") rather than a path.
bool is_url(std::string_view argument);

// ---- the hand-over message ----

// "quillery-open 1\n" then one item a line: "F" and an absolute path, or "U" and a link.
// Items hold no line break or NUL; paths are valid UTF-8.
struct Item {
    bool file = false;
    std::string text;
    bool operator==(const Item&) const = default;
};
inline constexpr std::size_t max_message_bytes = 64 * 1024;
inline constexpr std::size_t max_items = 256;
std::string encode_message(const std::vector<Item>& items);
// The items of a message; none when the header is wrong, the message too large or an
// item malformed (the whole message is then refused).
std::optional<std::vector<Item>> decode_message(std::string_view message);

// The arguments of a second start turned into items: paths made absolute against the
// current folder, "file://" links as paths, other links as they are.
std::vector<Item> items_from_arguments(const std::vector<std::string>& arguments);

void clear_queues_for_tests();

}  // namespace quillery::macopen
