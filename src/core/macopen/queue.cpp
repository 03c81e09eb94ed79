// The two queues and the hand-over message. Uses nothing but the core, so the fuzz target
// of the message reader builds it alone.
#include <mutex>
#include <utility>

#include "core/macopen/macopen.h"
#include "core/files/files.h"

namespace quillery::macopen {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view header = "quillery-open 1\n";

struct Queue {
    std::mutex mutex;
    std::vector<std::string> items;
};

Queue& files_queue() {
    static Queue q;
    return q;
}

Queue& urls_queue() {
    static Queue q;
    return q;
}

std::vector<std::string> take(Queue& q) {
    std::lock_guard lock(q.mutex);
    return std::exchange(q.items, {});
}

void append(Queue& q, std::vector<std::string> items) {
    if (items.empty()) return;
    std::lock_guard lock(q.mutex);
    for (auto& item : items) q.items.push_back(std::move(item));
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool same_file(const fs::path& a, const std::string& argument) {
    if (!files::is_valid_utf8(argument)) return false;
    return files::canonicalize(a) == files::canonicalize(fs::path(argument));
}

}  // namespace

std::vector<std::string> take_opened_files() { return take(files_queue()); }
std::vector<std::string> take_opened_urls() { return take(urls_queue()); }

bool is_url(std::string_view argument) {
    const auto colon = argument.find("://");
    if (colon == std::string_view::npos || colon == 0) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = argument[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok) return false;
    }
    return true;
}

std::optional<std::string> file_url_path(std::string_view url) {
    if (!url.starts_with("file://")) return std::nullopt;
    std::string_view rest = url.substr(7);
    if (rest.starts_with("localhost/")) rest.remove_prefix(9);
    if (!rest.starts_with('/')) return std::nullopt;  // another host's file is not ours to open
    std::string out;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && hex_value(rest[i + 1]) >= 0 && hex_value(rest[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_value(rest[i + 1]) * 16 + hex_value(rest[i + 2])));
            i += 2;
        } else {
            out.push_back(rest[i]);
        }
    }
    if (out.find('\0') != std::string::npos) return std::nullopt;
    return out;
}

void open_urls(const std::vector<std::string>& items, const std::vector<std::string>& command_line,
               const std::function<void()>& wake) {
    std::vector<std::string> paths, urls;
    for (const std::string& item : items) {
        std::optional<std::string> path;
        if (auto from_url = file_url_path(item)) {
            path = std::move(from_url);
        } else if (is_url(item)) {
            urls.push_back(item);
            continue;
        } else if (!item.empty()) {
            path = item;
        }
        if (!path) continue;
        bool named = false;
        for (std::size_t i = 1; i < command_line.size() && !named; ++i) named = same_file(*path, command_line[i]);
        if (!named) paths.push_back(std::move(*path));
    }
    if (paths.empty() && urls.empty()) return;
    append(files_queue(), std::move(paths));
    append(urls_queue(), std::move(urls));
    if (wake) wake();
}

std::string encode_message(const std::vector<Item>& items) {
    std::string out(header);
    for (const Item& item : items) {
        out += item.file ? 'F' : 'U';
        out += item.text;
        out += '\n';
    }
    return out;
}

std::optional<std::vector<Item>> decode_message(std::string_view message) {
    if (message.size() > max_message_bytes || !message.starts_with(header)) return std::nullopt;
    message.remove_prefix(header.size());
    std::vector<Item> items;
    while (!message.empty()) {
        const auto end = message.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view line = message.substr(0, end);
        message.remove_prefix(end + 1);
        if (line.size() < 2 || (line[0] != 'F' && line[0] != 'U')) return std::nullopt;
        const std::string_view text = line.substr(1);
        if (text.find('\0') != std::string_view::npos || text.find('\r') != std::string_view::npos ||
            !files::is_valid_utf8(text))
            return std::nullopt;
        const bool file = line[0] == 'F';
        if (file ? !text.starts_with('/') : !is_url(text)) return std::nullopt;
        if (items.size() == max_items) return std::nullopt;
        items.push_back({file, std::string(text)});
    }
    return items;
}

std::vector<Item> items_from_arguments(const std::vector<std::string>& arguments) {
    std::vector<Item> items;
    for (const std::string& argument : arguments) {
        if (argument.empty() || argument.find('\n') != std::string::npos || !files::is_valid_utf8(argument)) continue;
        if (auto path = file_url_path(argument)) {
            items.push_back({true, *path});
        } else if (is_url(argument)) {
            items.push_back({false, argument});
        } else {
            std::error_code ec;
            const fs::path absolute = fs::absolute(argument, ec);
            items.push_back({true, ec ? argument : absolute.lexically_normal().string()});
        }
    }
    return items;
}

void clear_queues_for_tests() {
    (void)take_opened_files();
    (void)take_opened_urls();
}

}  // namespace quillery::macopen
