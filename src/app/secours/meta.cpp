/*
 * Turns a Meta into JSON text and back through one field table, so that reading and writing cannot
 * drift apart. Reading words any failure in the language asked; writing builds compact JSON first
 * and then pretty-prints it. A member added to Meta needs a line in the table to be stored.
 */
#include "app/secours/secours.h"

#include "app/settings/settings.h"
#include "core/files/read_error.h"
#include "core/json/json.h"

namespace quillery::secours {

namespace {

using json::Presence;

const json::Record<Meta>& meta_record() {
    // Built once, on the first call, then shared; reordering the fields changes the array form and
    // the written order.
    static const json::Record<Meta> record{
        "struct Meta",
        {
            json::field<&Meta::id, json::U64>("id", Presence::required),
            json::field<&Meta::family, json::Str>("family", Presence::required),
            // May be absent from an object (never saved), but not from the array form.
            json::field<&Meta::path, json::Opt<json::Str>>("path", Presence::optional),
            json::field<&Meta::saved, json::U64>("saved", Presence::required),
            json::field<&Meta::pid, json::U32>("pid", Presence::defaulted),
        },
        true,
    };
    return record;
}

}  // namespace

std::expected<Meta, std::string> read_meta(bool english, std::string_view text) {
    return files::worded(json::read_document<Meta>(
        text, [](json::Reader& r, Meta& meta) { return json::read_record(r, meta_record(), meta); }), english);
}

std::string meta_text(const Meta& meta) {
    std::string compact;
    compact.reserve(128);
    json::write_record(compact, meta_record(), meta);
    return settings::pretty_json(compact);
}

}  // namespace quillery::secours
