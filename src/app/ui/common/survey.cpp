// The survey of controls a screen reader could not announce, over the frame's registry.
#include <cmath>

#include <fmt/format.h>

#include "app/ui/common/internal.h"

namespace quillery::ui::common {

namespace {

// Goes through the elements of a frame and reports the interactive ones whose label is empty or
// only white space. Those matching internal_piece are merely counted; each of the others gets a
// French line with its place, size and senses, plus the closest visible text as a hint to where it
// is. The functions keep no state and work only on the spans passed in.
bool blank(std::string_view text) {
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return false;
    }
    return true;
}

long rounded(float v) { return std::lround(v); }

// The first `n` characters (Unicode scalar values) of a text, line feeds made spaces.
std::string excerpt(std::string_view text, std::size_t n) {
    std::string out;
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Only a byte that starts a character is counted or can end the loop, so a multi-byte
        // character is never split: with n = 1, both bytes of "é" are kept.
        if ((c & 0xC0) != 0x80) {
            if (count == n) break;
            ++count;
        }
        out += c == '\n' ? ' ' : static_cast<char>(c);
    }
    return out;
}

// Decides by shape and senses alone: drag without click, click and drag at most 2 thick in one
// direction, or click and focus without drag at a height of exactly 34. The caller has already
// checked that the label is blank, so a named control of the same shape is never dropped.
bool internal_piece(const Element& e) {
    const float w = e.max.x - e.min.x;
    const float h = e.max.y - e.min.y;
    if (e.drag && !e.click) return true;
    if (e.click && e.drag && (w <= 2.f || h <= 2.f)) return true;
    // (Every recorded element has its accessibility record, so the toolkit's small
    // node-less drag handles never reach the registry.)
    if (e.click && e.focus && !e.drag && h == 34.f) return true;
    return false;
}

}  // namespace

SurveyResult survey_unnamed_controls(std::span<const Element> elements, std::span<const VisibleText> texts) {
    SurveyResult result;
    for (const Element& e : elements) {
        if (!e.click && !e.drag && !e.focus) continue;
        // Counts named and unnamed controls alike. Ten controls with three unnamed, one of them
        // internal, give controls 10, internal 1 and two lines.
        ++result.controls;
        if (!blank(e.label)) continue;
        if (internal_piece(e)) {
            ++result.internal;
            continue;
        }
        std::string senses;
        if (e.click) senses += "clic ";
        if (e.drag) senses += "glisser ";
        if (e.focus) senses += "focus ";
        if (!senses.empty()) senses.pop_back();
        // Only the low 16 bits of the identifier are shown, so 0x12345678 prints as 5678; two
        // controls can show the same four digits.
        std::string line = fmt::format("  sans nom : {:04X} {} x{} y{} {}×{} {}{} — nœud sans libellé", e.id & 0xFFFF,
                                       layer_name(e.layer), rounded(e.min.x), rounded(e.min.y),
                                       rounded(e.max.x - e.min.x), rounded(e.max.y - e.min.y), senses,
                                       e.enabled ? "" : " (inactif)");
        const float cx = (e.min.x + e.max.x) / 2.f;
        const float cy = (e.min.y + e.max.y) / 2.f;
        const VisibleText* nearest = nullptr;
        float best = 0.f;
        for (const VisibleText& t : texts) {
            const float d = std::hypot((t.min.x + t.max.x) / 2.f - cx, (t.min.y + t.max.y) / 2.f - cy);
            // Distances run from centre to centre, and 120 itself is too far. `best` means nothing
            // until `nearest` is set, hence the null test first. For distances 130, 50 and 50 the
            // second text is chosen, as a tie keeps the earlier one.
            if (d < 120.f && (nearest == nullptr || d < best)) {
                nearest = &t;
                best = d;
            }
        }
        if (nearest != nullptr) line += fmt::format(" près de « {} » ({} px)", excerpt(nearest->text, 32), rounded(best));
        result.lines.push_back(std::move(line));
    }
    return result;
}

}  // namespace quillery::ui::common
