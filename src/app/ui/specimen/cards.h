// Folders of specimen cards: every card image of a folder turned into a font and a reading
// report in its "fontes" subfolder, the cards shared among a few worker threads, a "lot.json"
// of all their records in image order and a one-line summary.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json/json.h"
#include "core/scan/scan.h"

namespace quillery::ui::specimen {

// One image of a card folder and the stem its font and report are written under: the file stem,
// or, for an image whose stem an earlier one (in file-name order) took, the stem, "-" and its
// extension ("a-jpg").
struct CardImage {
    std::filesystem::path path;
    std::string stem;
};

// The card images of a folder (png, jpg, jpeg, tif, tiff, bmp in any case), sorted, with the
// stems they write under; none for a folder that cannot be read.
std::vector<CardImage> card_images(const std::filesystem::path& folder);

// What became of one card: its record for "lot.json" and, when its report could not be written,
// why.
struct CardRecord {
    json::Value record;
    std::optional<std::string> write_error;
};

// The font and report of one card image, written to `output`; its errors worded in `english`.
CardRecord font_from_card(bool english, const CardImage& image, const std::filesystem::path& output,
                          const scan::VecParams& params);

// Writes "lot.json" of the records (image order) to `output` and returns the summary line, in
// the language asked: fonts written, cards, the folder, cards without text, cards to check. A
// write that failed ends the line with its error.
std::string write_batch_summary(bool english, const std::filesystem::path& output, const std::vector<CardRecord>& records);

// The cards shared by the workers of one batch.
struct CardWork {
    std::filesystem::path output;
    scan::VecParams params;
    bool english = false;  // the language of the records' errors and of the summary
    std::mutex queue_mutex;
    std::vector<std::pair<std::size_t, CardImage>> queue;  // taken from its end
    std::mutex results_mutex;
    std::vector<std::pair<std::size_t, CardRecord>> results;
    std::shared_ptr<std::atomic<std::uint64_t>> done = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
};

// One worker: takes cards until none is left or the batch is cancelled (checked before each).
void card_file_thread(CardWork& work);
// Runs `workers` workers (at least one) on scoped threads and returns once all have ended.
void cards_in_parallel(std::size_t workers, CardWork& work);

// The summary a batch sends when it ends.
struct BatchChannel {
    std::mutex mutex;
    std::optional<std::string> summary;
    bool sender_gone = false;
};

// The running batch as the window holds it.
struct BatchJob {
    std::shared_ptr<BatchChannel> summary;
    std::shared_ptr<std::atomic<std::uint64_t>> done;
    std::shared_ptr<std::atomic<bool>> cancel;
    std::uint64_t total = 0;
};

// The body of a batch thread: the cards on `workers` workers, then "lot.json" and the summary,
// sent on the channel.
void card_folder_thread(std::vector<CardImage> images, std::shared_ptr<CardWork> work, std::size_t workers,
                        std::shared_ptr<BatchChannel> channel);

// The whole batch at once, on the calling thread: "fontes" made (a failure aside), every card
// in image order, "lot.json" and the summary, in the language asked.
std::string run_card_folder(bool english, const std::filesystem::path& folder, const scan::VecParams& params);

// The title of the folder picker and the texts of a batch started from the menu.
const char* card_folder_title(bool english);
const char* no_image_text(bool english);
const char* batch_caption(bool english);

// The text with every byte that starts no well-formed UTF-8 sequence replaced by U+FFFD (file
// names and typed names shown and written as UTF-8).
std::string utf8_or_replaced(std::string text);

}  // namespace quillery::ui::specimen
