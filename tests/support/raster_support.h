// What the GPU would cover: the triangles a toolkit draw list holds, filled on the CPU at
// pixel centres with their vertex alpha interpolated and blended "over", inside each
// command's clip rectangle. Textures are ignored, so only untextured shapes (fills, their
// soft borders) mean anything here: the image is the ink's coverage, 0 to 1 per pixel.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include <imgui.h>

namespace quillery::test {

struct Coverage {
    int width = 0;
    int height = 0;
    std::vector<float> alpha;
    float at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0.f;
        return alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

// Covers the triangles of `list` whose indices come at or after `first_index`.
inline Coverage rasterise(const ImDrawList& list, int first_index, int width, int height) {
    Coverage out{width, height, std::vector<float>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0.f)};
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
        if (cmd.UserCallback != nullptr) continue;
        for (unsigned t = 0; t + 2 < cmd.ElemCount; t += 3) {
            const int at = static_cast<int>(cmd.IdxOffset + t);
            if (at < first_index) continue;
            const ImDrawVert* v[3];
            for (int k = 0; k < 3; ++k) v[k] = &list.VtxBuffer[static_cast<int>(cmd.VtxOffset + list.IdxBuffer[at + k])];
            const float area = (v[1]->pos.x - v[0]->pos.x) * (v[2]->pos.y - v[0]->pos.y) -
                               (v[2]->pos.x - v[0]->pos.x) * (v[1]->pos.y - v[0]->pos.y);
            if (std::fabs(area) < 1e-9f) continue;
            const float lo_x = std::max({std::min({v[0]->pos.x, v[1]->pos.x, v[2]->pos.x}), cmd.ClipRect.x, 0.f});
            const float hi_x = std::min({std::max({v[0]->pos.x, v[1]->pos.x, v[2]->pos.x}), cmd.ClipRect.z, float(width)});
            const float lo_y = std::max({std::min({v[0]->pos.y, v[1]->pos.y, v[2]->pos.y}), cmd.ClipRect.y, 0.f});
            const float hi_y = std::min({std::max({v[0]->pos.y, v[1]->pos.y, v[2]->pos.y}), cmd.ClipRect.w, float(height)});
            for (int y = static_cast<int>(std::floor(lo_y)); y < static_cast<int>(std::ceil(hi_y)); ++y) {
                for (int x = static_cast<int>(std::floor(lo_x)); x < static_cast<int>(std::ceil(hi_x)); ++x) {
                    const float px = x + 0.5f, py = y + 0.5f;
                    if (px < cmd.ClipRect.x || px >= cmd.ClipRect.z || py < cmd.ClipRect.y || py >= cmd.ClipRect.w) continue;
                    float w[3];
                    for (int k = 0; k < 3; ++k) {
                        const ImVec2 a = v[(k + 1) % 3]->pos, b = v[(k + 2) % 3]->pos;
                        w[k] = ((b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y)) / area;
                    }
                    if (w[0] < 0.f || w[1] < 0.f || w[2] < 0.f) continue;
                    float alpha = 0.f;
                    for (int k = 0; k < 3; ++k) alpha += w[k] * static_cast<float>((v[k]->col >> IM_COL32_A_SHIFT) & 0xFF) / 255.f;
                    float& dst = out.alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
                    dst = alpha + dst * (1.f - alpha);
                }
            }
        }
    }
    return out;
}

}  // namespace quillery::test
