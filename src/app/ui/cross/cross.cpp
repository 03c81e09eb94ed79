// The Crossing view's rules and drawing, and the inspector's crossing section.
#include "app/ui/cross/cross.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "core/files/files.h"
#include "core/model/glyph.h"
#include "core/threads/threads.h"

namespace quillery::ui::cross {

namespace {

constexpr float ROW_HEIGHT = 104.f;
constexpr float HEADER_HEIGHT = 26.f;
constexpr float NAME_WIDTH = 150.f;  // the name column, from x + 12 to x + 162
constexpr double DEFECT_LIMIT = 0.015;

void text(ImDrawList* dl, theme::Family family, float size, ImVec2 at, ImU32 colour, std::string_view s) {
    dl->AddText(theme::font(family, size), size, at, colour, s.data(), s.data() + s.size());
}

float text_height(theme::Family family, float size, std::string_view s) {
    return theme::font(family, size)->CalcTextSizeA(size, 1e9f, 0.f, s.data(), s.data() + s.size()).y;
}

// The first code point of the glyph when it is worth drawing: not a surrogate, not beyond
// U+10FFFF, not white space.
std::optional<std::uint32_t> shown_code_point(const model::Font& font, std::string_view name) {
    const auto gi = font.glyph_index(name);
    if (!gi || font.glyphs[*gi].unicodes.empty()) return std::nullopt;
    const std::uint32_t c = font.glyphs[*gi].unicodes.front();
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return std::nullopt;
    static constexpr std::uint32_t SPACES[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,
                                               0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                               0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028,
                                               0x2029, 0x202F, 0x205F, 0x3000};
    if (std::find(std::begin(SPACES), std::end(SPACES), c) != std::end(SPACES)) return std::nullopt;
    return c;
}

const Thumbnail& thumbnail(CrossViewState& state, const CrossEntry& entry, std::uint8_t column, std::uint8_t step,
                           double swap_point) {
    ThumbnailKey key{entry.name, column, step};
    if (auto it = state.thumbnails.find(key); it != state.thumbnails.end()) return it->second;
    const double t = step * 0.25;
    const model::Layer layer = blend(thumbnail_pair(*entry.alternatives, column, swap_point, step), t);
    auto mesh = std::make_shared<const draw::FillMesh>(draw::tessellate_fill(layer.outline(), 0.6f));
    return state.thumbnails.emplace(std::move(key), Thumbnail{std::move(mesh), static_cast<float>(layer.width)})
        .first->second;
}

}  // namespace

bool built_from(const CrossViewState& state, const std::shared_ptr<const model::CrossSource>& source) {
    return source && !state.source_key.expired() && state.source_key.lock() == source;
}

void rebuild(CrossViewState& state, const std::shared_ptr<const model::CrossSource>& source) {
    const morph::Cross crossing = morph::Cross::make(source->a, source->b);
    const auto& glyphs = source->a.glyphs;
    // The alternatives of every glyph are independent: they are prepared on every core.
    std::vector<std::optional<morph::Alternatives>> found(glyphs.size());
    threads::parallel_for(glyphs.size(), [&](std::size_t i) {
        if (glyphs[i].export_) found[i] = crossing.alternatives(glyphs[i].name);
    });
    std::vector<CrossEntry> entries;
    std::size_t unmatched = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (!glyphs[i].export_) continue;
        if (!found[i]) {
            ++unmatched;
            continue;
        }
        if (found[i]->empty) continue;
        entries.push_back({glyphs[i].name, std::make_shared<const morph::Alternatives>(std::move(*found[i]))});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const CrossEntry& a, const CrossEntry& b) {
        return a.alternatives->strain > b.alternatives->strain;
    });
    state.entries = std::move(entries);
    state.unmatched = unmatched;
    state.source_key = source;
    state.thumbnails.clear();
}

void follow_swap_point(CrossViewState& state, double swap_point) {
    if (std::abs(swap_point - state.seen_swap_point) > 1e-9) {
        std::erase_if(state.thumbnails, [](const auto& item) { return std::get<1>(item.first) == 1; });
        state.seen_swap_point = swap_point;
    }
}

bool to_check(const morph::Alternatives& a, double threshold) {
    return a.strain > threshold - 0.025 || (!a.empty && a.defect > DEFECT_LIMIT);
}

bool passes_filter(const CrossViewState& state, const std::map<std::string, bool, std::less<>>& swapped,
                   double threshold, std::size_t i) {
    if (i >= state.entries.size()) return false;
    const CrossEntry& e = state.entries[i];
    const auto it = swapped.find(e.name);
    const bool is_swapped = it != swapped.end() && it->second;
    switch (state.filter) {
        case CrossFilter::All: return true;
        case CrossFilter::Morphed: return !is_swapped;
        case CrossFilter::Swapped: return is_swapped;
        case CrossFilter::ToCheck: return to_check(*e.alternatives, threshold);
    }
    return true;
}

std::map<std::string, bool, std::less<>> swapped_map(const CrossViewState& state, const model::Font& font) {
    const model::Rule* rule = nullptr;
    for (const auto& r : font.rules) {
        if (r.name == morph::SWAP_RULE) {
            rule = &r;
            break;
        }
    }
    std::map<std::string, bool, std::less<>> out;
    for (const CrossEntry& e : state.entries) {
        bool swapped = false;
        if (rule) {
            for (const auto& pair : rule->subs) {
                if (pair.first == e.name) {
                    swapped = true;
                    break;
                }
            }
        }
        out.insert_or_assign(e.name, swapped);
    }
    return out;
}

model::Layer blend(const std::pair<model::Layer, model::Layer>& pair, double t) {
    const model::Layer& a = pair.first;
    const model::Layer& b = pair.second;
    model::Layer out = a;
    out.width += (b.width - a.width) * t;
    const std::size_t contours = std::min(a.contours.size(), b.contours.size());
    for (std::size_t c = 0; c < contours; ++c) {
        auto& nodes = out.contours[c].nodes;
        const auto& target = b.contours[c].nodes;
        const std::size_t n = std::min(nodes.size(), target.size());
        for (std::size_t k = 0; k < n; ++k) {
            nodes[k].x += (target[k].x - nodes[k].x) * t;
            nodes[k].y += (target[k].y - nodes[k].y) * t;
        }
    }
    return out;
}

const std::pair<model::Layer, model::Layer>& thumbnail_pair(const morph::Alternatives& alternatives,
                                                            std::uint8_t column, double swap_point, std::uint8_t step) {
    if (column == 0) return alternatives.morph;
    return swap_point <= 100.0 * (step * 0.25) ? alternatives.after : alternatives.before;
}

int slots_before_swap(double swap_point) {
    if (swap_point <= 0) return 0;
    if (swap_point <= 25) return 1;
    if (swap_point <= 50) return 2;
    if (swap_point <= 75) return 3;
    if (swap_point <= 100) return 4;
    return 5;
}

float marker_x(float x0, float colw, double swap_point) {
    const float x = x0 + static_cast<float>(slots_before_swap(swap_point)) * (colw / 5.f);
    return std::min(std::max(x, x0 + 2.f), x0 + colw - 2.f);
}

float column_width(float available) { return std::max((available - 150.f - 36.f) / 2.f, 200.f); }

std::string swap_point_text(double swap_point) { return fmt::format("{}", swap_point); }

std::string strain_text(bool english, double strain) { return fmt::format("{} {:.3f}", lang::tr(english, "tension", "strain"), strain); }

// ---- The view ----

namespace {

struct Row {
    const ViewContext& cx;
    CrossViewState& state;
    ViewActions& actions;
    float colw;
    double scale, baseline_offset;
};

void strip(const Row& r, std::size_t i, std::uint8_t column, bool swapped, ImVec2 row_min) {
    const theme::Palette& P = *r.cx.palette;
    const CrossEntry& entry = r.state.entries[i];
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float x0 = row_min.x + 162.f + column * (r.colw + 12.f);
    const ImVec2 a(x0, row_min.y + 4.f), b(x0 + r.colw, row_min.y + 100.f);
    const bool selected = swapped == (column == 1);
    ImGui::SetCursorScreenPos(a);
    ImGui::PushID(static_cast<int>(i));
    ImGui::PushID(column);
    const bool clicked = ImGui::InvisibleButton("cross-strip", ImVec2(r.colw, 96.f));
    ImGui::PopID();
    ImGui::PopID();
    const bool hovered = ImGui::IsItemHovered();
    const std::string label =
        fmt::format("{} {}", entry.name,
                    column == 0 ? lang::tr(r.cx.english, "transformer", "morph") : lang::tr(r.cx.english, "échanger", "swap"));
    common::record_last_item(common::Role::Toggle, label, true, false, true);
    if (common::Element* e = common::registry().latest()) e->selected = selected;

    dl->PushClipRect(a, b, true);
    dl->AddRectFilled(a, b, P.u32(selected ? theme::SelectedRow : theme::Panel), 3.f);
    if (selected) dl->AddRect(a, b, P.u32(theme::Accent), 3.f, 0, 1.5f);
    else dl->AddRect(a, b, P.u32(hovered ? theme::Outline : theme::Border), 3.f, 0, 1.f);

    const float sw = r.colw / 5.f;
    const float s = static_cast<float>(r.scale);
    const float y0 = row_min.y + 52.f + static_cast<float>(r.baseline_offset);
    const ImU32 ink = P.u32(selected ? theme::StrongText : theme::SecondaryText);
    for (std::uint8_t k = 0; k < 5; ++k) {
        const Thumbnail& th = thumbnail(r.state, entry, column, k, r.cx.swap_point);
        const float ox = x0 + (k + 0.5f) * sw - th.width * s / 2.f;
        if (th.mesh) draw::place_mesh(dl, *th.mesh, ink, ox, y0, s);
    }
    if (column == 1) {
        const float mx = marker_x(x0, r.colw, r.cx.swap_point);
        dl->AddLine(ImVec2(mx + 0.5f, row_min.y + 7.f), ImVec2(mx + 0.5f, row_min.y + 97.f),
                    P.u32(selected ? theme::Accent : theme::Outline), 1.f);
    }
    dl->PopClipRect();
    if (clicked) r.actions.mode = std::pair{i, column};
}

void row(const Row& r, std::size_t i, ImVec2 min, float width) {
    const theme::Palette& P = *r.cx.palette;
    const CrossEntry& entry = r.state.entries[i];
    const morph::Alternatives& alt = *entry.alternatives;
    const auto it = r.cx.swapped->find(entry.name);
    const bool swapped = it != r.cx.swapped->end() && it->second;
    ImDrawList* dl = ImGui::GetWindowDrawList();

    // The name area.
    const ImVec2 na(min.x + 12.f, min.y + 4.f), nb(min.x + 12.f + NAME_WIDTH, min.y + 100.f);
    ImGui::SetCursorScreenPos(na);
    ImGui::PushID(static_cast<int>(i));
    ImGui::InvisibleButton("cross-name", ImVec2(NAME_WIDTH, 96.f));
    ImGui::PopID();
    const bool hovered = ImGui::IsItemHovered();
    common::record_last_item(common::Role::Button, entry.name, true, false, true);
    if (hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) r.actions.open = entry.name;
    if (hovered)
        ImGui::SetTooltip("%s", std::string(lang::tr(r.cx.english, "Double-clic : ouvrir le glyphe dans la vue Édition",
                                                     "Double-click: open the glyph in the Edit view"))
                                    .c_str());
    dl->PushClipRect(na, nb, true);
    text(dl, theme::Family::Monospace, 12.f, ImVec2(min.x + 12.f, min.y + 12.f),
         P.u32(hovered ? theme::Accent : theme::StrongText), entry.name);
    if (auto c = shown_code_point(*r.cx.font, entry.name))
    {
        std::string character;
        files::append_utf8(character, static_cast<char32_t>(*c));
        text(dl, theme::Family::Proportional, 13.f, ImVec2(min.x + 12.f, min.y + 32.f), P.u32(theme::SecondaryText),
             character);
    }
    const std::string strain = strain_text(r.cx.english, alt.strain);
    const bool warn = to_check(alt, r.cx.threshold);
    text(dl, theme::Family::Monospace, 10.f,
         ImVec2(min.x + 12.f, min.y + 78.f - text_height(theme::Family::Monospace, 10.f, strain)),
         P.u32(warn ? theme::Warning : theme::SecondaryText), strain);
    if (morph::advised(alt, r.cx.threshold) && !swapped) {
        const std::string_view advice = lang::tr(r.cx.english, "échange conseillé", "swap advised");
        text(dl, theme::Family::Monospace, 10.f,
             ImVec2(min.x + 12.f, min.y + 92.f - text_height(theme::Family::Monospace, 10.f, advice)),
             P.u32(theme::Warning), advice);
    }
    dl->PopClipRect();

    strip(r, i, 0, swapped, min);
    strip(r, i, 1, swapped, min);
    dl->AddLine(ImVec2(min.x, min.y + ROW_HEIGHT - 0.5f), ImVec2(min.x + width, min.y + ROW_HEIGHT - 0.5f),
                P.u32(theme::Rule));
}

// The header row: the three column titles, the swap point in the last.
void header(const ViewContext& cx, ImVec2 origin, float width, float colw) {
    const theme::Palette& P = *cx.palette;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 a = origin, b(origin.x + width, origin.y + HEADER_HEIGHT);
    dl->PushClipRect(a, b, true);
    dl->AddRectFilled(a, b, P.u32(theme::Panel));
    dl->AddLine(ImVec2(a.x, b.y - 0.5f), ImVec2(b.x, b.y - 0.5f), P.u32(theme::Border));
    const std::string swap_at = fmt::format("{} {}", lang::tr(cx.english, "Échanger à", "Swap at"), swap_point_text(cx.swap_point));
    const std::string_view glyph = lang::tr(cx.english, "Glyphe", "Glyph");
    const std::string_view morph_axis = lang::tr(cx.english, "Transformer · 0 25 50 75 100", "Morph · 0 25 50 75 100");
    const float th = text_height(theme::Family::Semibold, 11.5f, glyph);
    const float ty = a.y + (HEADER_HEIGHT - th) / 2.f;
    const ImU32 c = P.u32(theme::SecondaryText);
    text(dl, theme::Family::Semibold, 11.5f, ImVec2(a.x + 12.f, ty), c, glyph);
    text(dl, theme::Family::Semibold, 11.5f, ImVec2(a.x + 162.f, ty), c, morph_axis);
    text(dl, theme::Family::Semibold, 11.5f, ImVec2(a.x + 162.f + colw + 12.f, ty), c, swap_at);
    dl->PopClipRect();
    ImGui::Dummy(ImVec2(width, HEADER_HEIGHT));
}

}  // namespace

ViewActions draw_view(const ViewContext& cx, CrossViewState& state) {
    ViewActions actions;
    const theme::Palette& P = *cx.palette;
    if (!cx.crossed) {
        const ImVec2 avail = ImGui::GetContentRegionAvail();
        const std::string_view message =
            lang::tr(cx.english, "Cette fonte n'est pas issue d'un croisement (Fichier › Croiser avec une autre fonte…).",
                     "This font does not come from a crossing (File › Cross with another font…).");
        const float wrap = std::max(avail.x - 40.f, 100.f);
        const ImVec2 size = ImGui::CalcTextSize(message.data(), message.data() + message.size(), false, wrap);
        const ImVec2 start = ImGui::GetCursorScreenPos();
        ImGui::SetCursorScreenPos(ImVec2(start.x + (avail.x - size.x) / 2.f, start.y + (avail.y - size.y) / 2.f));
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
        ImGui::PushStyleColor(ImGuiCol_Text, P.u32(theme::SecondaryText));
        ImGui::TextUnformatted(message.data(), message.data() + message.size());
        common::record_last_item(common::Role::Paragraph, message, false, false, false);
        ImGui::PopStyleColor();
        ImGui::PopTextWrapPos();
        return actions;
    }

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    const float colw = column_width(width);

    header(cx, origin, width, colw);

    // A master whose descender is not below its ascender gives no height to fit: the width alone.
    const double band = cx.ascender - cx.descender;
    const double by_width = colw / 5.0 / 900.0;
    Row r{cx, state, actions, colw, band > 0 ? std::min(by_width, 88.0 / band) : by_width, 0.0};
    r.baseline_offset = (cx.ascender + cx.descender) / 2.0 * r.scale;

    ImGui::BeginChild("##cross-rows", ImVec2(0.f, 0.f), false);
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.f, spacing));
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(cx.rows->size()), ROW_HEIGHT + spacing);
    while (clipper.Step()) {
        for (int k = clipper.DisplayStart; k < clipper.DisplayEnd; ++k) {
            const std::size_t i = (*cx.rows)[static_cast<std::size_t>(k)];
            const ImVec2 min = ImGui::GetCursorScreenPos();
            const float w = ImGui::GetContentRegionAvail().x;
            if (ImGui::IsRectVisible(min, ImVec2(min.x + w, min.y + ROW_HEIGHT))) {
                ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.f, 0.f));
                row(r, i, min, w);
                ImGui::PopStyleVar();
            }
            ImGui::SetCursorScreenPos(min);
            ImGui::Dummy(ImVec2(w, ROW_HEIGHT));
        }
    }
    ImGui::PopStyleVar();
    ImGui::EndChild();
    return actions;
}

// ---- The inspector's crossing section ----

SectionActions crossing_section(const SectionContext& cx, double& threshold) {
    SectionActions actions;
    const theme::Palette& P = *cx.palette;
    if (!cx.crossed) {
        common::tinted_label(P, lang::tr(cx.english, "Cette fonte n'est pas issue d'un croisement.",
                                         "This font does not come from a crossing."));
        return actions;
    }
    common::strong_label(P, cx.title);
    common::tinted_label(P, lang::tr(cx.english, "Chaque glyphe se transforme en continu de la première fonte à la seconde, ou échange "
                                                 "une forme contre l'autre au point d'échange. Les plus tendus sont en tête de liste.",
                                     "Each glyph either morphs continuously from the first font to the second, or swaps one "
                                     "shape for the other at the swap point. The most strained come first."));
    common::section_title(P, lang::tr(cx.english, "Seuil de tension", "Strain threshold"));
    const double lo = 0.02, hi = 0.2;
    ImGui::SetNextItemWidth(-1.f);
    ImGui::SliderScalar("##cross-threshold", ImGuiDataType_Double, &threshold, &lo, &hi, "%.3f");
    common::record_last_item(common::Role::TextField, lang::tr(cx.english, "Seuil de tension", "Strain threshold"), false, true, true);
    common::paragraph(P, fmt::format("{} {}", cx.advised_not_applied,
                                     lang::tr(cx.english, "échange(s) conseillé(s) non appliqué(s)", "advised swap(s) not applied")));
    const theme::Rgba accent = P[theme::Accent];
    const theme::Rgba hover{static_cast<std::uint8_t>(accent.r * 0.85f), static_cast<std::uint8_t>(accent.g * 0.85f),
                            static_cast<std::uint8_t>(accent.b * 0.85f), static_cast<std::uint8_t>(accent.a * 0.85f)};
    const std::string_view button = lang::tr(cx.english, "Échanger au-delà du seuil", "Swap above threshold");
    const common::Response r = common::custom_button({button, P[theme::OnAccent]}, accent, accent, hover);
    if (r.hovered)
        ImGui::SetTooltip("%s", std::string(lang::tr(cx.english, "Applique le choix automatique à tous les glyphes : échange au-delà du "
                                                                 "seuil de tension, transformation en deçà.",
                                                     "Applies the automatic choice to every glyph: swap above the strain "
                                                     "threshold, morph below."))
                                    .c_str());
    actions.swap_above_threshold = r.clicked;
    if (cx.unmatched != 0) {
        ImGui::Dummy(ImVec2(0.f, 6.f));
        common::tinted_label(P, fmt::format("{} {}", cx.unmatched,
                                            lang::tr(cx.english, "glyphe(s) de la première fonte n'ont pas d'équivalent dans la seconde "
                                                                 "et ne sont pas repris.",
                                                     "glyph(s) of the first font have no counterpart in the second and are "
                                                     "left out.")));
    }
    return actions;
}

namespace {

using common::framed;

}  // namespace

SectionActions draw_section(const SectionContext& cx, double& threshold) {
    SectionActions actions;
    framed(10.f, 8.f, 8.f, [&] {
        ImGui::PushTextWrapPos(0.f);
        actions = crossing_section(cx, threshold);
        ImGui::PopTextWrapPos();
    });
    return actions;
}

std::size_t advised_not_applied(const CrossViewState& state, const model::Font& font) {
    const auto swapped = swapped_map(state, font);
    std::size_t n = 0;
    for (const CrossEntry& e : state.entries)
        if (morph::advised(*e.alternatives, state.strain_threshold) && !swapped.at(e.name)) ++n;
    return n;
}

// ---- The options bar ----

CrossCounts crossing_counts(const CrossViewState& state, const model::Font& font) {
    CrossCounts c;
    c.total = state.entries.size();
    c.unmatched = state.unmatched;
    for (const auto& [name, swapped] : swapped_map(state, font))
        if (swapped) ++c.swapped;
    for (const CrossEntry& e : state.entries)
        if (to_check(*e.alternatives, state.strain_threshold)) ++c.to_check;
    return c;
}

std::string crossing_summary(bool english, const CrossCounts& counts) {
    return fmt::format("{} {} · {} {} · {} {}", counts.total, lang::tr(english, "glyphes", "glyphs"), counts.swapped,
                       lang::tr(english, "échangés", "swapped"), counts.unmatched,
                       lang::tr(english, "sans équivalent", "without counterpart"));
}

namespace {

void filter_chips(bool english, const theme::Palette& p, const CrossCounts& counts, CrossViewState& state) {
    const std::tuple<CrossFilter, const char*, const char*, std::size_t> chips[] = {
        {CrossFilter::All, "Tous", "All", counts.total},
        {CrossFilter::Morphed, "Transformés", "Morphed", counts.total - counts.swapped},
        {CrossFilter::Swapped, "Échangés", "Swapped", counts.swapped},
        {CrossFilter::ToCheck, "À vérifier", "To check", counts.to_check},
    };
    bool first = true;
    for (const auto& [filter, fr, en, n] : chips) {
        if (!first) ImGui::SameLine(0.f, 4.f);
        first = false;
        if (common::chip(p, fmt::format("{} {}", lang::tr(english, fr, en), n), state.filter == filter).clicked) state.filter = filter;
    }
}

}  // namespace

OptionsActions draw_options(const OptionsContext& cx, CrossViewState& state) {
    OptionsActions actions;
    const theme::Palette& p = *cx.palette;
    if (!cx.crossed) {
        common::row_tinted_label(p, lang::tr(cx.english, "Fichier › Croiser avec une autre fonte…",
                                             "File › Cross with another font…"));
        return actions;
    }
    filter_chips(cx.english, p, cx.counts, state);
    ImGui::SameLine();
    common::divider(p);
    ImGui::SameLine();
    const char* swap_label = lang::tr(cx.english, "Point d’échange", "Swap point");
    common::row_tinted_label(p, swap_label);
    ImGui::SameLine();
    float value = cx.swap_point;
    ImGui::BeginDisabled(cx.counts.swapped == 0);
    ImGui::SetNextItemWidth(140.f);
    if (ImGui::SliderFloat("##cross-swap-point", &value, 5.f, 95.f, "%.0f")) actions.swap_point = value;
    common::record_last_item(common::Role::TextField, swap_label, true, true, true);
    actions.field = ImGui::GetItemID();
    actions.field_active = ImGui::IsItemActive();
    ImGui::EndDisabled();
    ImGui::SameLine(0.f, 12.f);
    if (const float room = ImGui::GetContentRegionAvail().x; room > 0.f) {
        ImGui::BeginChild("##cross-summary", ImVec2(room, theme::interact_height), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
        ImGui::SetCursorPosY((theme::interact_height - ImGui::GetTextLineHeight()) / 2.f);
        common::mono_label(p, crossing_summary(cx.english, cx.counts));
        ImGui::EndChild();
    }
    return actions;
}

}  // namespace quillery::ui::cross
