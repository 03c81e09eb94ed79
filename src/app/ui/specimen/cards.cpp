// Card folders: the images listed and given their output stems, each card built into a font and
// a report by one of a few workers, and the folder's record and summary.
#include "app/ui/specimen/cards.h"

#include <algorithm>
#include <set>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "app/lang/lang.h"
#include "core/fiche/fiche.h"
#include "core/files/files.h"
#include "core/lang/lang.h"
#include "core/project/project.h"

namespace quillery::ui::specimen {

namespace fs = std::filesystem;

namespace {

bool is_card_image(const fs::path& path) {
    std::string ext = path.extension().string();
    // The extension includes its dot, so a name ending in a bare dot gives "." and is refused
    // here. card_images relies on this when it drops the first character.
    if (ext.size() < 2) return false;
    ext.erase(0, 1);
    // The lambda takes an unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "tif" || ext == "tiff" || ext == "bmp";
}

// The cancel flag of a batch is not consulted here; it is read in card_file_thread, between cards,
// so a card once begun is worked to its end.
bool never_stopped(std::uint64_t, std::uint64_t) { return true; }

// The family name and designer that the card's "meta.json" gives, beside its transcription or in
// "source/" there.
std::pair<std::optional<std::string>, std::optional<std::string>> card_meta(const fs::path& folder) {
    auto text = files::read_text(folder / "meta.json");
    // The second place is tried only when the first cannot be read; the two files are not merged.
    if (!text) text = files::read_text(folder / "source" / "meta.json");
    if (!text) return {};
    using Meta = std::pair<std::optional<std::string>, std::optional<std::string>>;
    const auto meta = json::read_document<Meta>(*text, [](json::Reader& r, Meta& out) {
        if (!r.enter_object("an object")) return false;
        bool first = true, more = false;
        std::string_view key;
        while (r.next_key(first, key, more) && more) {
            std::optional<std::string>* slot = key == "nom" ? &out.first : key == "designer" ? &out.second : nullptr;
            // Only a string fills a slot. Another kind of value under "nom" or "designer" is
            // skipped like an unknown key, leaving the slot as it was.
            if (slot && r.peek() == '"') {
                std::string value;
                if (!r.read_string(value)) return false;
                *slot = std::move(value);
            } else if (!r.skip_value()) {
                return false;
            }
        }
        // The loop ends at the close of the object and also when reading a key fails, so the
        // reader is asked which it was before the result is accepted.
        if (r.failed()) return false;
        r.leave();
        return true;
    });
    if (!meta) return {};
    return *meta;
}

// A card needs checking when one aligned line is flagged or when at least one band went
// untranscribed. A record with neither list, such as that of an image that could not be read, is
// not flagged.
bool flagged(const json::Value& record) {
    if (const json::Value* lines = record.find("alignement"); lines && lines->is_array()) {
        for (const json::Value& line : std::get<json::Value::Items>(lines->data)) {
            const json::Value* f = line.find("flagged");
            // The comparison covers type and value, so only a JSON true counts, not 1 or "true".
            if (f && f->data == json::Value(true).data) return true;
        }
    }
    const json::Value* bands = record.find("lignes_non_transcrites");
    return bands && bands->is_array() && !std::get<json::Value::Items>(bands->data).empty();
}

}  // namespace

std::vector<CardImage> card_images(const fs::path& folder) {
    std::vector<fs::path> paths;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return {};
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        // An error partway through ends the listing but keeps the images found so far.
        if (ec) break;
        if (is_card_image(it->path())) paths.push_back(it->path());
    }
    // The order in which a directory is listed is unspecified. Sorting makes the stems below,
    // which depend on who comes first, the same from run to run.
    std::sort(paths.begin(), paths.end());
    std::vector<CardImage> images;
    std::set<std::string> taken;
    for (fs::path& p : paths) {
        // The suffix is added until the stem is free. With "a-png.bmp", "a.jpg" and "a.png", in
        // sorted order, the first two take "a-png" and "a"; the third finds both "a" and "a-png"
        // taken and becomes "a-png-png".
        std::string stem = utf8_or_replaced(p.has_filename() ? p.stem().string() : std::string());
        const std::string ext = utf8_or_replaced(p.extension().string().substr(1));
        while (taken.contains(stem)) stem += "-" + ext;
        taken.insert(stem);
        images.push_back({std::move(p), std::move(stem)});
    }
    return images;
}

CardRecord font_from_card(bool english, const CardImage& image, const fs::path& output, const scan::VecParams& params) {
    CardRecord out;
    // A reference into `out`, so what is put in the record below is already in the value returned.
    json::Value& record = out.record;
    const std::string image_text = image.path.string();
    const std::optional<fiche::Transcription> found = fiche::text_for(image.path);
    fiche::CardNaming naming;
    // The file's own stem is the fallback family name. "meta.json" is looked for only beside a
    // transcription, and each name it gives replaces its default separately.
    naming.family = utf8_or_replaced(image.path.has_filename() ? image.path.stem().string() : std::string());
    if (found) {
        const auto [name, designer] = card_meta(found->path.parent_path());
        if (name) naming.family = *name;
        if (designer) naming.designer = *designer;
    }
    // A card without a transcription carries an explicit null, which write_batch_summary counts as
    // without text.
    const json::Value text_path = found ? json::Value(found->path.string()) : json::Value(nullptr);

    const auto bytes = files::read_bytes(image.path);
    if (!bytes) {
        record["erreur"] = lang::io_reason(bytes.error(), english);
        record["image"] = image_text;
        return out;
    }
    // The span only views the bytes, so `bytes` has to stay alive while the font is being made.
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    auto made = fiche::font_from_image(data, found ? std::string_view(found->text) : std::string_view(), naming,
                                       params, never_stopped);
    if (!made) {
        record["erreur"] = made.error();
        record["image"] = image_text;
        record["texte"] = text_path;
        return out;
    }
    // The suffix is appended rather than swapped in, so a stem with a dot in it, such as "a.b",
    // stays whole as "a.b.quillery".
    const fs::path font_path = output / (image.stem + ".quillery");
    const auto saved = project::save(made->font, font_path);
    // The assignment replaces the entire record, so the keys below must be set after it.
    record = fiche::report(made->reading, made->built);
    record["image"] = image_text;
    record["texte"] = text_path;
    record["fonte"] = font_path.string();
    // A font that fails to save does not end the work: the report is still written and carries the
    // error.
    if (!saved) record["erreur"] = saved.error().text(english);
    const fs::path report_path = output / (image.stem + ".rapport.json");
    // This error is kept apart from the record, which by now has been handed to the writer; it
    // reaches the user through the summary line.
    if (auto written = json::write_pretty_file(report_path, record); !written)
        out.write_error = fmt::format("{} : {}", report_path.string(), written.error());
    return out;
}

std::string write_batch_summary(bool english, const fs::path& output, const std::vector<CardRecord>& records) {
    std::size_t written = 0, without_text = 0, to_check = 0;
    json::Value lot = json::Value::array();
    std::optional<std::string> error;
    for (const CardRecord& r : records) {
        // Adds 1 for a record without "erreur". A font whose report alone failed to be written
        // still counts as written.
        written += r.record.find("erreur") == nullptr;
        const json::Value* text = r.record.find("texte");
        without_text += text == nullptr || text->data == json::Value(nullptr).data;
        to_check += flagged(r.record);
        // Only the first report error is kept, since the summary has room for one. A failure to
        // write "lot.json" further down takes its place.
        if (r.write_error && !error) error = r.write_error;
        lot.push(r.record);
    }
    const fs::path lot_path = output / "lot.json";
    if (auto saved = json::write_pretty_file(lot_path, lot); !saved)
        error = fmt::format("{} : {}", lot_path.string(), saved.error());
    // The head stops at the number of cards to check, and both endings supply its words: "3 / 4
    // fonts written to out · 1 without text · 2" goes on with "to check (lot.json)", or with "to
    // check" and the error.
    const std::string head = fmt::format("{} / {} {} {} · {} {} · {}", written, records.size(),
                                         lang::tr(english, "fontes écrites dans", "fonts written to"), output.string(),
                                         without_text, lang::tr(english, "sans texte", "without text"), to_check);
    if (error) return fmt::format("{} {} · {}", head, lang::tr(english, "à relire", "to check"), *error);
    return fmt::format("{} {}", head, lang::tr(english, "à relire (lot.json)", "to check (lot.json)"));
}

void card_file_thread(CardWork& work) {
    while (!work.cancel->load()) {
        std::pair<std::size_t, CardImage> next;
        {
            // The lock covers only the taking of a card, so the long work of building the font
            // runs without it and workers do not wait for one another.
            std::lock_guard lock(work.queue_mutex);
            if (work.queue.empty()) return;
            // The position travels with the image because cards are taken from the end and finish
            // in no fixed order; card_folder_thread sorts by it afterwards.
            next = std::move(work.queue.back());
            work.queue.pop_back();
        }
        CardRecord record = font_from_card(work.english, next.second, work.output, work.params);
        {
            std::lock_guard lock(work.results_mutex);
            work.results.emplace_back(next.first, std::move(record));
        }
        // Counted after the record is stored, so the counter does not run ahead of the results.
        work.done->fetch_add(1);
    }
}

void cards_in_parallel(std::size_t workers, CardWork& work) {
    std::vector<std::jthread> threads;
    // Starts at 1 because the calling thread is itself a worker: 4 workers mean 3 new threads, and
    // 0 or 1 means none. The jthreads join when the vector is destroyed, which keeps `work` valid
    // for as long as they use it.
    for (std::size_t i = 1; i < std::max<std::size_t>(workers, 1); ++i) {
        try {
            threads.emplace_back([&work] { card_file_thread(work); });
        } catch (const std::system_error&) {
            break;  // the workers already started share the cards; this thread takes its part
        }
    }
    card_file_thread(work);
}

void card_folder_thread(std::vector<CardImage> images, std::shared_ptr<CardWork> work, std::size_t workers,
                        std::shared_ptr<BatchChannel> channel) {
    {
        std::lock_guard lock(work->queue_mutex);
        work->queue.clear();
        for (std::size_t i = 0; i < images.size(); ++i) work->queue.emplace_back(i, std::move(images[i]));
    }
    // No worker is running yet here, and all have been joined by the sort below, so the results
    // are used without their mutex.
    work->results.clear();
    cards_in_parallel(workers, *work);
    std::sort(work->results.begin(), work->results.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CardRecord> records;
    for (auto& [position, record] : work->results) records.push_back(std::move(record));
    // After a cancel only the finished cards have records, and the summary counts those alone: 4
    // finished out of 10 images reads "… / 4".
    std::string summary = write_batch_summary(work->english, work->output, records);
    // Taken only once the files are written, so a reader of the channel is not held up meanwhile.
    // Both fields change under the one lock, so whoever sees `sender_gone` set finds the summary
    // there too.
    std::lock_guard lock(channel->mutex);
    channel->summary = std::move(summary);
    channel->sender_gone = true;
}

std::string run_card_folder(bool english, const fs::path& folder, const scan::VecParams& params) {
    const fs::path output = folder / "fontes";
    std::error_code ec;
    // The error code keeps a failure from throwing; nothing reads it, and the cards are still
    // attempted.
    fs::create_directories(output, ec);
    std::vector<CardRecord> records;
    for (const CardImage& image : card_images(folder)) records.push_back(font_from_card(english, image, output, params));
    return write_batch_summary(english, output, records);
}

const char* card_folder_title(bool english) {
    return lang::tr(english, "Dossier d'images de fiches (une fonte par image, texte dans nom.txt ou transcription.txt)",
                    "Folder of card images (one font per image, text in name.txt or transcription.txt)");
}
const char* no_image_text(bool english) { return lang::tr(english, "Aucune image dans ce dossier", "No image in this folder"); }
const char* batch_caption(bool english) { return lang::tr(english, "Fiches en lot", "Cards in batch"); }

std::string utf8_or_replaced(std::string text) {
    std::string out;
    std::string_view rest = text;
    while (const auto bad = files::invalid_utf8_at(rest)) {
        out.append(rest.substr(0, *bad));
        out.append("\xEF\xBF\xBD");
        // Only the offending byte is dropped before the search resumes, so two bad bytes in a row
        // give two replacement characters, and a valid character right after a bad byte is kept.
        rest.remove_prefix(*bad + 1);
    }
    out.append(rest);
    return out;
}

}  // namespace quillery::ui::specimen
