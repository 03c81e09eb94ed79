// What reaches the program from outside without a file dialog: hand-over messages of a
// second start, companion links of both schemes and version files of the update check.
// None may crash, and what reads must survive being written and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/macopen/macopen.h"
#include "core/passerelle/passerelle.h"
#include "core/update/update.h"

namespace {

using namespace quillery;

void check(bool ok) {
    if (!ok) std::abort();
}

void links(std::string_view text) {
    for (const auto side : {passerelle::Side::Application, passerelle::Side::Companion}) {
        const auto request = passerelle::parse_request(side, text);
        if (!request) continue;
        check(request->file || !request->names.empty());
        const auto url = passerelle::request_url(side, *request);
        if (!url) continue;
        const auto again = passerelle::parse_request(side, *url);
        check(again.has_value());
        check(again->file == request->file && again->family == request->family && again->names == request->names);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto items = macopen::decode_message(bytes)) {
        check(macopen::decode_message(macopen::encode_message(*items)) == items);
        for (const auto& item : *items)
            if (!item.file) links(item.text);
    }
    links(bytes);
    links(std::string("quillery://glyphes?").append(bytes));
    if (auto dispo = update::parse_dispo(bytes)) {
        check(!update::is_blank(dispo->version));
        check(dispo->url.empty() || update::link_allowed(dispo->url));
        check(dispo->notes.empty() || update::link_allowed(dispo->notes));
        (void)update::is_newer(dispo->version);
    }
    (void)update::parse_version(bytes);
    return 0;
}
