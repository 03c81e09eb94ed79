// The report of a card (what was read and built) and the lookup of a card's transcription file.
#include <algorithm>

#include "core/fiche/fiche.h"
#include "core/files/files.h"
#include "core/model/glyph.h"

namespace quillery::fiche {

namespace {

json::Value count(std::size_t n) { return json::Value(static_cast<std::uint64_t>(n)); }

json::Value line_reading(const LineReading& r) {
    json::Value v = json::Value::object();
    v["cost"] = r.cost;
    v["flagged"] = r.flagged;
    json::Value missing = json::Value::array();
    for (const std::string& m : r.missing) missing.push(m);
    v["missing"] = std::move(missing);
    v["text"] = r.text;
    v["text_line"] = count(r.text_line);
    v["unnamed"] = count(r.unnamed);
    return v;
}

json::Value band_report(const BandReport& b) {
    json::Value v = json::Value::object();
    v["signs"] = count(b.signs);
    v["tall"] = count(b.tall);
    v["x0"] = json::Value(b.x0);
    v["x1"] = json::Value(b.x1);
    v["y0"] = json::Value(b.y0);
    v["y1"] = json::Value(b.y1);
    return v;
}

std::string_view status_of(const Built& built) {
    if (built.glyphs.empty()) return "rien de nommé";
    const auto present = [&](char letter) {
        return std::any_of(built.glyphs.begin(), built.glyphs.end(),
                           [&](const BuiltGlyph& g) { return g.name.size() == 1 && g.name[0] == letter; });
    };
    const auto all = [&](char first) {
        for (char c = first; c < first + 26; ++c)
            if (!present(c)) return false;
        return true;
    };
    if (all('A')) return all('a') ? "complet" : "capitales seules";
    return "partiel";
}

}  // namespace

json::Value report(const CardReading& reading, const Built& built) {
    json::Value v = json::Value::object();
    json::Value alignment = json::Value::array();
    json::Value lines = json::Value::array();
    json::Value kinds = json::Value::array();
    for (const CardLine& line : reading.lines) {
        if (line.reading) alignment.push(line_reading(*line.reading));
        lines.push(count(line.signs.size()));
        kinds.push(json::Value(line.kind));
    }
    v["alignement"] = std::move(alignment);
    v["coupes"] = count(reading.cuts);
    v["echelle_unites_par_px"] = built.scale;
    json::Value scales = json::Value::array();
    for (double s : built.class_scales) scales.push(s);
    v["echelles_par_corps"] = std::move(scales);
    json::Value names = json::Value::array();
    for (const BuiltGlyph& g : built.glyphs) names.push(g.name);
    v["glyphes"] = std::move(names);
    v["lignes"] = std::move(lines);
    json::Value unplaced = json::Value::array();
    for (const auto& [index, text] : reading.unplaced_text) {
        json::Value u = json::Value::object();
        u["ligne"] = count(index + 1);
        u["texte"] = text;
        unplaced.push(std::move(u));
    }
    v["lignes_du_texte_non_placees"] = std::move(unplaced);
    json::Value bands = json::Value::array();
    for (const BandReport& b : reading.untranscribed) bands.push(band_report(b));
    v["lignes_non_transcrites"] = std::move(bands);
    json::Value metrics = json::Value::object();
    metrics["ascender"] = built.ascender;
    metrics["cap_height"] = built.cap_height;
    metrics["descender"] = built.descender;
    metrics["line_gap"] = built.line_gap;
    metrics["x_height"] = built.x_height;
    v["metriques"] = std::move(metrics);
    v["nb_glyphes"] = count(built.glyphs.size());
    v["restes"] = count(built.loose.size());
    v["sortes"] = std::move(kinds);
    v["statut"] = status_of(built);
    return v;
}

std::optional<Transcription> text_for(const std::filesystem::path& image) {
    std::vector<std::filesystem::path> candidates;
    std::filesystem::path own = image;
    own.replace_extension("txt");
    candidates.push_back(own);
    // A bare file name lies in the current folder.
    const std::filesystem::path folder = image.has_parent_path() ? image.parent_path() : std::filesystem::path(".");
    candidates.push_back(folder / "transcription.txt");
    if (folder.has_parent_path()) {
        if (folder.parent_path() != folder) candidates.push_back(folder.parent_path() / "transcription.txt");
    } else if (folder != ".") {
        candidates.push_back(std::filesystem::path(".") / "transcription.txt");
    }
    for (const std::filesystem::path& p : candidates) {
        if (auto text = files::read_text(p)) return Transcription{p, std::move(*text)};
    }
    return std::nullopt;
}

}  // namespace quillery::fiche
