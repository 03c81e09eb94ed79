// Numbers, lengths, path data and the outlines of the basic shapes, in the element's own
// user space (y down). Numbers go through std::from_chars: correctly rounded and free of
// the locale.
#include <charconv>
#include <cmath>
#include <numbers>

#include "core/svg/svg.h"

namespace quillery::svg {

using geom::PathEl;
using geom::Point;

namespace {

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ','; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '\v'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_ascii_space(s.back())) s.remove_suffix(1);
    return s;
}

// The length of the decimal number at the start of `s` (sign, digits, point, exponent);
// 0 when there is none.
std::size_t number_extent(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        std::size_t j = i + 1;
        std::size_t fraction = 0;
        while (j < s.size() && is_digit(s[j])) ++j, ++fraction;
        if (digits + fraction > 0) {
            i = j;
            digits += fraction;
        }
    }
    if (digits == 0) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        std::size_t exponent = 0;
        while (j < s.size() && is_digit(s[j])) ++j, ++exponent;
        if (exponent > 0) i = j;
    }
    return i;
}

// The value of a number `number_extent` accepted. A value too large for a 64-bit float is
// no number (an infinite coordinate would reach the glyph); one too small is 0.
std::optional<double> convert(std::string_view s) {
    std::string_view body = s;
    if (body.starts_with('+')) body.remove_prefix(1);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    if (ec == std::errc() && end == body.data() + body.size()) return value;
    if (ec != std::errc::result_out_of_range) return std::nullopt;
    // Out of range: tell overflow from underflow by the decimal exponent of the digits.
    const bool negative = body.starts_with('-');
    std::size_t i = negative ? 1 : 0;
    long long magnitude = 0;
    bool seen_nonzero = false;
    while (i < body.size() && is_digit(body[i])) {
        if (body[i] != '0') seen_nonzero = true;
        if (seen_nonzero) ++magnitude;
        ++i;
    }
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && is_digit(body[i])) {
            if (seen_nonzero) break;
            if (body[i] != '0') {
                seen_nonzero = true;
                break;
            }
            --magnitude;
            ++i;
        }
        while (i < body.size() && is_digit(body[i])) ++i;
    }
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        long long exponent = 0;
        std::string_view e = body.substr(i + 1);
        const bool e_negative = e.starts_with('-');
        if (e.starts_with('+') || e.starts_with('-')) e.remove_prefix(1);
        for (char c : e) exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000);
        magnitude += e_negative ? -exponent : exponent;
    }
    if (magnitude > 0) return std::nullopt;
    return negative ? -0.0 : 0.0;
}

constexpr double handle_factor = 0.5522847498307935;

}  // namespace

void NumberCursor::skip_separators() {
    while (pos < text.size() && is_separator(text[pos])) ++pos;
}

std::optional<double> NumberCursor::next() {
    skip_separators();
    if (pos >= text.size()) return std::nullopt;
    const std::string_view rest = text.substr(pos);
    const std::size_t n = number_extent(rest);
    if (n == 0) return std::nullopt;
    auto value = convert(rest.substr(0, n));
    if (!value) return std::nullopt;
    pos += n;
    return value;
}

std::vector<double> number_list(std::string_view text) {
    std::vector<double> out;
    NumberCursor cursor(text);
    while (auto v = cursor.next()) out.push_back(*v);
    return out;
}

std::optional<double> parse_length(std::string_view text) {
    text = trim(text);
    if (text.empty()) return std::nullopt;
    std::size_t n = 0;
    while (n < text.size()) {
        const char c = text[n];
        if (!(is_digit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E')) break;
        ++n;
    }
    if (n > 0 && n < text.size() && (text[n - 1] == 'e' || text[n - 1] == 'E')) --n;
    const std::string_view number = text.substr(0, n);
    if (number.empty() || number_extent(number) != number.size()) return std::nullopt;
    const auto value = convert(number);
    if (!value) return std::nullopt;
    const std::string_view unit = trim(text.substr(n));
    double factor = 0.0;
    if (unit.empty() || unit == "px") {
        factor = 1.0;
    } else if (unit == "pt") {
        factor = 1.3333333333333333;
    } else if (unit == "pc") {
        factor = 16.0;
    } else if (unit == "mm") {
        factor = 3.7795275590551185;
    } else if (unit == "cm") {
        factor = 37.79527559055118;
    } else if (unit == "in") {
        factor = 96.0;
    } else {
        return std::nullopt;
    }
    return *value * factor;
}

std::optional<std::string_view> attr(const std::vector<Attribute>& attributes, std::string_view name) {
    for (const Attribute& a : attributes)
        if (a.name == name) return std::string_view(a.value);
    return std::nullopt;
}

double length_attr(const std::vector<Attribute>& attributes, std::string_view name) {
    if (auto value = attr(attributes, name))
        if (auto length = parse_length(*value)) return *length;
    return 0.0;
}

namespace {

// One elliptical arc from `from` to `to` as cubics (endpoint to centre form as SVG 1.1
// describes it, radii too small to reach the end scaled up).
void append_arc(std::vector<PathEl>& out, Point from, double rx, double ry, double rotation_degrees, bool large,
                bool sweep, Point to) {
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx < 1e-12 || ry < 1e-12 || (from.x == to.x && from.y == to.y)) {
        out.push_back(PathEl::line_to(to));
        return;
    }
    const double phi = rotation_degrees * 0.017453292519943295;
    const double cos_phi = std::cos(phi), sin_phi = std::sin(phi);
    const double dx2 = (from.x - to.x) / 2.0, dy2 = (from.y - to.y) / 2.0;
    const double x1 = cos_phi * dx2 + sin_phi * dy2;
    const double y1 = -sin_phi * dx2 + cos_phi * dy2;
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1.0) {
        const double s = std::sqrt(lambda);
        rx *= s;
        ry *= s;
    }
    if (!(rx > 1e-5 && ry > 1e-5) || !std::isfinite(rx) || !std::isfinite(ry)) {
        out.push_back(PathEl::line_to(to));
        return;
    }
    const double rx2 = rx * rx, ry2 = ry * ry;
    const double denominator = rx2 * y1 * y1 + ry2 * x1 * x1;
    double square = denominator > 0.0 ? (rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1) / denominator : 0.0;
    if (!(square > 0.0)) square = 0.0;
    double coefficient = std::sqrt(square);
    if (large == sweep) coefficient = -coefficient;
    const double cxp = coefficient * rx * y1 / ry;
    const double cyp = -coefficient * ry * x1 / rx;
    const double cx = cos_phi * cxp - sin_phi * cyp + (from.x + to.x) / 2.0;
    const double cy = sin_phi * cxp + cos_phi * cyp + (from.y + to.y) / 2.0;
    auto angle = [](double ux, double uy, double vx, double vy) { return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy); };
    const double ux = (x1 - cxp) / rx, uy = (y1 - cyp) / ry;
    const double vx = (-x1 - cxp) / rx, vy = (-y1 - cyp) / ry;
    const double theta1 = angle(1.0, 0.0, ux, uy);
    double delta = angle(ux, uy, vx, vy);
    if (!sweep && delta > 0.0) delta -= 2.0 * std::numbers::pi;
    if (sweep && delta < 0.0) delta += 2.0 * std::numbers::pi;
    if (!std::isfinite(delta) || !std::isfinite(theta1) || !std::isfinite(cx) || !std::isfinite(cy)) {
        out.push_back(PathEl::line_to(to));
        return;
    }
    const int n = static_cast<int>(std::ceil(3.999999 * std::fabs(delta) / (2.0 * std::numbers::pi)));
    if (n <= 0) {
        out.push_back(PathEl::line_to(to));
        return;
    }
    const double step = delta / n;
    const double k = 4.0 / 3.0 * std::tan(step / 4.0);  // signed: along the direction of travel
    auto point = [&](double t) {
        const double ex = rx * std::cos(t), ey = ry * std::sin(t);
        return Point{cx + cos_phi * ex - sin_phi * ey, cy + sin_phi * ex + cos_phi * ey};
    };
    auto tangent = [&](double t) {
        const double ex = -rx * std::sin(t), ey = ry * std::cos(t);
        return Point{cos_phi * ex - sin_phi * ey, sin_phi * ex + cos_phi * ey};
    };
    for (int i = 0; i < n; ++i) {
        const double t0 = theta1 + step * i;
        const double t1 = i + 1 == n ? theta1 + delta : theta1 + step * (i + 1);
        const Point p0 = point(t0), p1 = point(t1);
        out.push_back(PathEl::cubic_to(p0 + tangent(t0) * k, p1 - tangent(t1) * k, i + 1 == n ? to : p1));
    }
}

// Reading path data: the elements so far, the current point, the start of the subpath and the
// last control points, which the smooth commands (S, T) reflect.
struct PathReader {
    std::string_view data;
    NumberCursor cursor;
    std::vector<PathEl> out;
    Point current{}, start{};
    Point cubic_control{}, quad_control{};
    bool cubic_flag = false, quad_flag = false;

    explicit PathReader(std::string_view d) : data(d), cursor(d) {}

    std::optional<Point> pair(Point base) {
        auto x = cursor.next();
        if (!x) return std::nullopt;
        auto y = cursor.next();
        if (!y) return std::nullopt;
        return Point{*x + base.x, *y + base.y};
    }

    // The straight commands M, L, H and V (upper case, `base` the origin of their numbers);
    // false when a number is missing.
    bool straight(char command, Point base) {
        if (command == 'H' || command == 'V') {
            auto v = cursor.next();
            if (!v) return false;
            if (command == 'H') current.x = *v + base.x;
            else current.y = *v + base.y;
            out.push_back(PathEl::line_to(current));
        } else {
            auto p = pair(base);
            if (!p) return false;
            if (command == 'M') {
                out.push_back(PathEl::move_to(*p));
                current = start = *p;
            } else {
                out.push_back(PathEl::line_to(*p));
                current = *p;
            }
        }
        cubic_flag = quad_flag = false;
        return true;
    }

    // The cubic commands C and S; false when a number is missing.
    bool cubic(char command, Point base) {
        std::optional<Point> c1;
        if (command == 'C') {
            c1 = pair(base);
            if (!c1) return false;
        }
        auto c2 = pair(base);
        auto p = c2 ? pair(base) : std::nullopt;
        if (!p) return false;
        if (command == 'S') c1 = cubic_flag ? current * 2.0 - cubic_control : current;
        out.push_back(PathEl::cubic_to(*c1, *c2, *p));
        cubic_control = *c2;
        cubic_flag = true;
        quad_flag = false;
        current = *p;
        return true;
    }

    // The quadratic commands Q and T; false when a number is missing.
    bool quadratic(char command, Point base) {
        std::optional<Point> c1;
        if (command == 'Q') {
            c1 = pair(base);
            if (!c1) return false;
        }
        auto p = pair(base);
        if (!p) return false;
        if (command == 'T') c1 = quad_flag ? current * 2.0 - quad_control : current;
        out.push_back(PathEl::quad_to(*c1, *p));
        quad_control = *c1;
        quad_flag = true;
        cubic_flag = false;
        current = *p;
        return true;
    }

    // The arc command A; the error text when a number or a flag is missing.
    std::optional<std::string> arc(Point base, const std::string& expected_number) {
        auto rx = cursor.next();
        auto ry = rx ? cursor.next() : std::nullopt;
        auto rotation = ry ? cursor.next() : std::nullopt;
        if (!rotation) return expected_number;
        bool flags[2] = {false, false};
        for (bool& flag : flags) {
            cursor.skip_separators();
            if (cursor.pos >= data.size() || (data[cursor.pos] != '0' && data[cursor.pos] != '1'))
                return std::string("drapeau attendu");
            flag = data[cursor.pos] == '1';
            ++cursor.pos;
        }
        auto p = pair(base);
        if (!p) return expected_number;
        append_arc(out, current, *rx, *ry, *rotation, flags[0], flags[1], *p);
        current = *p;
        cubic_flag = quad_flag = false;
        return std::nullopt;
    }
};

}  // namespace

std::expected<std::vector<PathEl>, std::string> parse_path_data(std::string_view data, std::size_t max_elements) {
    PathReader r(data);
    NumberCursor& cursor = r.cursor;
    char command = 0;
    const std::string expected_number = "nombre attendu";
    for (;;) {
        if (r.out.size() > max_elements) return r.out;
        cursor.skip_separators();
        if (cursor.pos >= data.size()) return r.out;
        // A command letter, or more numbers for the current command (a moveto's go on as lines).
        const char c = data[cursor.pos];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            ++cursor.pos;
            if (command == 0 && c != 'M' && c != 'm') return std::unexpected(std::string("le chemin ne commence pas par M"));
            command = c;
        } else if (is_digit(c) || c == '+' || c == '-' || c == '.') {
            if (command == 0) return std::unexpected(std::string("le chemin ne commence pas par une commande"));
            if (command == 'Z' || command == 'z') return r.out;
            if (command == 'M') command = 'L';
            if (command == 'm') command = 'l';
        } else {
            return r.out;
        }
        const bool relative = command >= 'a' && command <= 'z';
        const Point base = relative ? r.current : Point{};
        const char upper = relative ? static_cast<char>(command - 'a' + 'A') : command;
        switch (upper) {
            case 'M':
            case 'L':
            case 'H':
            case 'V':
                if (!r.straight(upper, base)) return std::unexpected(expected_number);
                break;
            case 'C':
            case 'S':
                if (!r.cubic(upper, base)) return std::unexpected(expected_number);
                break;
            case 'Q':
            case 'T':
                if (!r.quadratic(upper, base)) return std::unexpected(expected_number);
                break;
            case 'A':
                if (auto error = r.arc(base, expected_number)) return std::unexpected(*error);
                break;
            case 'Z':
                r.out.push_back(PathEl::close_path());
                r.current = r.start;
                r.cubic_flag = r.quad_flag = false;
                break;
            default:
                return std::unexpected("commande inconnue " + std::string(1, command));
        }
    }
}

std::vector<PathEl> close_subpaths(const std::vector<PathEl>& elements) {
    std::vector<PathEl> out;
    out.reserve(elements.size() + 4);
    bool open = false;
    for (const PathEl& el : elements) {
        if (el.kind == PathEl::Kind::MoveTo) {
            if (open) out.push_back(PathEl::close_path());
            open = true;
        } else if (el.kind == PathEl::Kind::ClosePath) {
            open = false;
        }
        out.push_back(el);
    }
    if (open) out.push_back(PathEl::close_path());
    return out;
}

std::vector<PathEl> rect_outline(const std::vector<Attribute>& attributes) {
    const double x = length_attr(attributes, "x"), y = length_attr(attributes, "y");
    const double w = length_attr(attributes, "width"), h = length_attr(attributes, "height");
    if (!(w > 0.0) || !(h > 0.0)) return {};
    auto radius = [&](std::string_view name) -> std::optional<double> {
        if (auto v = attr(attributes, name)) return parse_length(*v);
        return std::nullopt;
    };
    std::optional<double> orx = radius("rx"), ory = radius("ry");
    if (!orx) orx = ory;
    if (!ory) ory = orx;
    double rx = orx.value_or(0.0), ry = ory.value_or(0.0);
    if (!(rx > 0.0)) rx = 0.0;
    if (!(ry > 0.0)) ry = 0.0;
    rx = std::min(rx, w / 2.0);
    ry = std::min(ry, h / 2.0);
    if (!(rx > 0.0) || !(ry > 0.0)) {
        return {PathEl::move_to({x, y}), PathEl::line_to({x + w, y}), PathEl::line_to({x + w, y + h}),
                PathEl::line_to({x, y + h}), PathEl::close_path()};
    }
    const double k = handle_factor;
    return {
        PathEl::move_to({x + rx, y}),
        PathEl::line_to({x + w - rx, y}),
        PathEl::cubic_to({x + w - rx + k * rx, y}, {x + w, y + ry - k * ry}, {x + w, y + ry}),
        PathEl::line_to({x + w, y + h - ry}),
        PathEl::cubic_to({x + w, y + h - ry + k * ry}, {x + w - rx + k * rx, y + h}, {x + w - rx, y + h}),
        PathEl::line_to({x + rx, y + h}),
        PathEl::cubic_to({x + rx - k * rx, y + h}, {x, y + h - ry + k * ry}, {x, y + h - ry}),
        PathEl::line_to({x, y + ry}),
        PathEl::cubic_to({x, y + ry - k * ry}, {x + rx - k * rx, y}, {x + rx, y}),
        PathEl::close_path(),
    };
}

std::vector<PathEl> ellipse_outline(double cx, double cy, double rx, double ry) {
    if (!(rx > 0.0) || !(ry > 0.0)) return {};
    const double k = handle_factor;
    return {
        PathEl::move_to({cx + rx, cy}),
        PathEl::cubic_to({cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry}),
        PathEl::cubic_to({cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy}),
        PathEl::cubic_to({cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry}),
        PathEl::cubic_to({cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy}),
        PathEl::close_path(),
    };
}

}  // namespace quillery::svg
