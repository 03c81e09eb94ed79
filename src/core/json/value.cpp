// Whole JSON values and their two text forms.
#include <system_error>

#include "core/files/files.h"
#include "core/json/json.h"

namespace quillery::json {

// A value that is not an object is first replaced by an empty one, so indexing a number or an
// array discards it. A missing key is inserted with a default Value, which makes this a writing
// access even when the caller just reads; find leaves the value alone.
Value& Value::operator[](std::string_view key) {
    if (!is_object()) data = Members{};
    Members& members = std::get<Members>(data);
    auto it = members.find(key);
    // The lookup works on the view itself, and a std::string is built just for a key that has to
    // be inserted.
    if (it == members.end()) it = members.emplace(std::string(key), Value()).first;
    return it->second;
}

// Null means either that this is not an object or that the key is absent. A key that holds JSON
// null still gives a non-null pointer, which points into this value's own members.
const Value* Value::find(std::string_view key) const {
    const Members* members = std::get_if<Members>(&data);
    if (members == nullptr) return nullptr;
    auto it = members->find(key);
    return it == members->end() ? nullptr : &it->second;
}

// Like operator[], this drops whatever a value of another kind held before it becomes an array.
void Value::push(Value v) {
    if (!is_array()) data = Items{};
    std::get<Items>(data).push_back(std::move(v));
}

namespace {

// `indent` < 0: compact.
void write_value(std::string& out, const Value& v, int indent, int depth) {
    // Does nothing in compact mode. Otherwise the padding is level times indent, so level 3 with
    // an indent of 2 gives 6 spaces.
    const auto newline = [&](int level) {
        if (indent < 0) return;
        out.push_back('\n');
        out.append(static_cast<std::size_t>(level * indent), ' ');
    };
    // The last branch takes whatever type the earlier ones did not name and treats it as key and
    // member pairs, so a new alternative in data needs its own branch before it.
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
                write_null(out);
            } else if constexpr (std::is_same_v<T, bool>) {
                write_bool(out, x);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                write_i64(out, x);
            } else if constexpr (std::is_same_v<T, std::uint64_t>) {
                write_u64(out, x);
            } else if constexpr (std::is_same_v<T, double>) {
                write_f64(out, x);
            } else if constexpr (std::is_same_v<T, std::string>) {
                write_string(out, x);
            } else if constexpr (std::is_same_v<T, Value::Items>) {
                out.push_back('[');
                for (std::size_t i = 0; i < x.size(); ++i) {
                    if (i) out.push_back(',');
                    newline(depth + 1);
                    write_value(out, x[i], indent, depth + 1);
                }
                // The closing bracket goes back to the depth of the line that opened it. An empty
                // array skips this and stays "[]" even in the pretty form.
                if (!x.empty()) newline(depth);
                out.push_back(']');
            } else {
                out.push_back('{');
                bool first = true;
                for (const auto& [key, member] : x) {
                    if (!first) out.push_back(',');
                    first = false;
                    newline(depth + 1);
                    write_string(out, key);
                    out.append(indent < 0 ? ":" : ": ");
                    write_value(out, member, indent, depth + 1);
                }
                if (!x.empty()) newline(depth);
                out.push_back('}');
            }
        },
        v.data);
}

}  // namespace

std::string write_compact(const Value& value) {
    std::string out;
    write_value(out, value, -1, 0);
    return out;
}

std::string write_pretty(const Value& value) {
    std::string out;
    write_value(out, value, 2, 0);
    return out;
}

std::expected<void, std::string> write_pretty_file(const std::filesystem::path& file, const Value& value) {
    std::string text = write_pretty(value);
    text.push_back('\n');
    // The error code is reduced to its message text, so callers get a string to show and no code
    // to test.
    if (auto written = files::write_atomic(file, text); !written) return std::unexpected(written.error().message());
    return {};
}

}  // namespace quillery::json
