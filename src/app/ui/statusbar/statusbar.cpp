// The status bar: its texts and its drawing.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

#include "app/lang/lang.h"
#include "app/tache/tache.h"
#include "app/ui/common/common.h"
#include "app/ui/statusbar/statusbar.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace quillery::ui::statusbar {

namespace common = ui::common;
using theme::Palette;

namespace {

// A string rather than a char, since this character takes two bytes in UTF-8.
constexpr const char* nbsp = "\u00a0";

// Counts the UTF-8 bytes that are not continuation bytes (binary 10xxxxxx), so "é", two bytes
// long, counts as one. The text must be valid UTF-8.
std::size_t scalar_count(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// The byte offset where scalar number `n` starts (the size when there are fewer).
std::size_t scalar_offset(std::string_view text, std::size_t n) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Passing over continuation bytes means the returned offset starts a character, so a cut
        // there does not split one. In "é–x" scalar 2 starts at byte 5, after two bytes and three.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (seen == n) return i;
        ++seen;
    }
    return text.size();
}

std::string rounded(double v) {
    // Halves away from zero, and never "-0".
    const double r = std::round(v);
    // For example, -0.3 rounds to -0.0, which compares equal to 0.0 and is replaced by the
    // positive literal.
    return fmt::format("{}", r == 0.0 ? 0.0 : r);
}

// Draws one text item in the bar's font and records it. The recording concerns the last item, so
// no other item may be drawn between the text and that call. `draw` relies on the same order when
// it edits the record and tests for hovering.
void label(const Palette& p, std::size_t role, std::string_view text) {
    ImGui::PushStyleColor(ImGuiCol_Text, p[role].vec4());
    ImGui::PushFont(theme::font(theme::Family::Proportional, 11.f));
    ImGui::AlignTextToFramePadding();
    // The end pointer is passed because a string_view need not be null-terminated; unformatted
    // output also leaves a "%" in the text as it is.
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopFont();
    ImGui::PopStyleColor();
    common::record_last_item(common::Role::Label, text, false, false, false);
}

}  // namespace

// Builds, for example, "Bold · wght 700 wdth 100", followed by the layer's id when another layer
// than the master's own is shown. The master's own layer is recognised by having the master's id.
MasterStatus master_status(bool english, const model::Font& font, std::string_view master_id,
                           std::string_view layer_id) {
    MasterStatus out;
    const model::Master* master = font.master(master_id);
    if (master != nullptr) {
        std::string location;
        // The font's axis list sets the order, not the location map; an axis for which the master
        // has no value is left out.
        for (const model::Axis& axis : font.axes) {
            auto it = master->location.find(axis.tag);
            if (it == master->location.end()) continue;
            if (!location.empty()) location += ' ';
            location += axis.tag + " " + rounded(it->second);
        }
        out.text = master->name;
        if (!location.empty()) out.text += " · " + location;
    }
    if (layer_id != master_id) {
        // `draw` uses this flag to paint the text in the accent colour.
        out.layer_shown = true;
        out.text += fmt::format(" · {} {}", lang::tr(english, "calque", "layer"), layer_id);
    }
    return out;
}

std::string glyph_size_text(bool english, const model::Layer& layer) {
    const std::size_t contours = layer.contours.size();
    std::size_t nodes = 0;
    for (const auto& c : layer.contours) nodes += c.nodes.size();
    return common::contour_node_counts(english, contours, nodes);
}

// Without a point both coordinates are shown as a dash, so the item keeps its place in the bar.
std::string pointer_text(std::optional<std::pair<double, double>> point) {
    const std::string x = point ? rounded(point->first) : "–";
    const std::string y = point ? rounded(point->second) : "–";
    auto pad = [](const std::string& t) {
        // Padding counts characters, not bytes: the dash is three bytes but one character and gets
        // four spaces, while "13" gets three. Texts of five or more are left whole, so a short
        // coordinate changing length moves the items to its right less.
        const std::size_t n = scalar_count(t);
        return n < 5 ? t + std::string(5 - n, ' ') : t;
    };
    return "x " + pad(x) + " · y " + pad(y);
}

std::string font_summary_line(bool english, const model::Font& font) {
    const std::size_t g = font.glyphs.size();
    const std::size_t m = font.masters.size();
    // French uses the singular for zero as well as one, English for one alone: "0 glyphe" but "0
    // glyphs".
    const char* glyph_word = lang::tr(english, (g <= 1 ? "glyphe" : "glyphes"), (g == 1 ? "glyph" : "glyphs"));
    const char* master_word = lang::tr(english, (m <= 1 ? "master" : "masters"), (m == 1 ? "master" : "masters"));
    return fmt::format("{}{}{} · {}{}{} · UPM {}", g, nbsp, glyph_word, m, nbsp, master_word, font.info.upm);
}

std::string status_text(std::string_view text, float width) {
    const float w = std::max(width, 80.f);
    // The pixel width becomes a limit in characters, at least 12. A width of 80 gives 11, raised
    // to 12; `half` is then 5, and a longer text shows 5 + "…" + 5 characters. The minimum also
    // keeps `limit - 1` from wrapping below zero.
    const auto limit = std::max(static_cast<std::size_t>(std::floor(w / 6.82f)), std::size_t{12});
    const std::size_t n = scalar_count(text);
    if (n <= limit) return std::string(text);
    // The beginning and the end around "…", as long file paths read best.
    const std::size_t half = (limit - 1) / 2;
    return std::string(text.substr(0, scalar_offset(text, half))) + "…" +
           std::string(text.substr(scalar_offset(text, n - half)));
}

// The palette and the font must be set, as both are dereferenced unconditionally. Items are laid
// out from left to right on one line, with the font summary last.
Actions draw(const Context& context) {
    const Palette& p = *context.palette;
    Actions actions;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(18.f, ImGui::GetStyle().ItemSpacing.y));
    // Everything sits on the bar's middle line.
    ImGui::SetCursorPosY(std::max((ImGui::GetWindowHeight() - ImGui::GetFrameHeight()) / 2.f, 0.f));
    bool first = true;
    // Called before an item to put it on the current line. The bar's first item must skip
    // `SameLine`, which would attach it to whatever was drawn before.
    auto next = [&] {
        if (!first) ImGui::SameLine();
        first = false;
    };

    if (const auto& edit = context.edit) {
        const MasterStatus master = master_status(context.english, *context.font, edit->master_id, edit->layer_id);
        next();
        const double percent = std::round(static_cast<double>(edit->zoom) * 100.0);
        // The number is padded to four places, so 76 and 100 take the same number of characters
        // and the items after it shift less as the zoom changes.
        label(p, theme::SecondaryText,
              fmt::format("{:>4}{}", fmt::format("{:.0f}", percent), lang::tr(context.english, "\u00a0%", "%")));
        next();
        label(p, master.layer_shown ? theme::Accent : theme::SecondaryText, master.text);
        next();
        label(p, theme::SecondaryText, pointer_text(edit->pointer));
        if (edit->layer != nullptr) {
            next();
            label(p, theme::SecondaryText, glyph_size_text(context.english, *edit->layer));
        }
    }

    // At most one of these is shown, in this order: a running task, an opening, a specimen job,
    // the status text. A cancel request can therefore come from just the one on display.
    if (const auto& task = context.task) {
        next();
        actions.cancel_task = tache::progress_ui(context.english, p, task->label, *task->progress, task->started);
    } else if (!context.opening) {
        if (const auto& stage = context.specimen) {
            next();
            label(p, theme::SecondaryText, stage->caption);
            ImGui::SameLine();
            common::progress_bar(p, std::clamp(stage->fraction, 0.f, 1.f), ImVec2(120.f, 6.f), p[theme::Accent]);
            ImGui::SameLine();
            common::progress_label(context.english, p, stage->detail);
            ImGui::SameLine();
            actions.cancel_specimen = common::palette_button(p, lang::tr(context.english, "Annuler", "Cancel")).clicked;
        } else if (!context.status.empty()) {
            next();
            // Measured after `next()`, so it is the room left on this line; 300 pixels are held
            // back for what follows on the right.
            const float w = std::max(ImGui::GetContentRegionAvail().x - 300.f, 80.f);
            const std::string shown = status_text(context.status, w);
            label(p, theme::SecondaryText, shown);
            // A message cut to the bar (an import report) is read whole in its tooltip.
            if (shown != context.status) {
                // The latest element is the one `label` has just recorded. It gets the full
                // message as its label and the shortened text as what was painted.
                if (common::Element* e = common::registry().latest()) {
                    e->label = std::string(context.status);
                    e->painted = shown;
                }
                if (ImGui::IsItemHovered()) {
                    ImGui::BeginTooltip();
                    ImGui::PushTextWrapPos(520.f);
                    ImGui::TextUnformatted(context.status.data(), context.status.data() + context.status.size());
                    ImGui::PopTextWrapPos();
                    ImGui::EndTooltip();
                }
            }
        }
    } else {
        next();
        actions.cancel_opening = tache::progress_ui(context.english, p, context.opening->label,
                                                    *context.opening->progress, context.opening->started);
    }

    if (context.slow_frame_ms) {
        next();
        label(p, theme::Warning, fmt::format("{}{}ms", rounded(*context.slow_frame_ms), nbsp));
    }

    // The font summary, against the right edge.
    const std::string summary = font_summary_line(context.english, *context.font);
    ImFont* font = theme::font(theme::Family::Proportional, 11.f);
    // Measured with the same font and size that `label` draws with; a change to one must be made
    // in the other or the text misses the edge.
    const float w = font->CalcTextSizeA(11.f, FLT_MAX, 0.f, summary.c_str()).x;
    const float right = ImGui::GetWindowContentRegionMax().x;
    if (!first) ImGui::SameLine();
    // With the edge at 900 and a summary 150 wide, the text starts at 750. If the items before it
    // already reach 800, it starts there instead of covering them.
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - w));
    label(p, theme::SecondaryText, summary);
    // Matches the push at the top; a return added before this line would leave the style stack
    // unbalanced.
    ImGui::PopStyleVar();
    return actions;
}

}  // namespace quillery::ui::statusbar
