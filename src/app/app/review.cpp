// File › Review in Quillery Control: the font saved, then handed to the companion application
// on the glyph being worked on.
#include <filesystem>

#include <fmt/format.h>

#include "app/app/app.h"
#include "app/app/fonts.h"
#include "app/lang/lang.h"
#include "core/model/glyph.h"
#include "core/passerelle/passerelle.h"
#include "core/update/update.h"

namespace quillery::app {

void App::review_in_companion() {
    // The request carries a file path and not the font itself, so the disk must hold the current
    // state before anything is sent. An unmodified document that already has a path skips the
    // save.
    if (!doc().path || doc().modified) {
        // A failed or cancelled save has said what it had to say.
        if (!save()) return;
    }
    // Guards the dereference of the path below, whatever route the save took.
    if (!doc().path) return;
    const Document& d = doc();
    passerelle::Request request;
    request.file = *d.path;
    request.family = d.font.info.family;
    // Only the first target is sent. Its index is checked against the glyph count, and without a
    // usable target both lists stay empty: the request then holds just the file and the family.
    if (const std::vector<std::size_t> chosen = targets(); !chosen.empty() && chosen.front() < d.font.glyphs.size()) {
        const model::Glyph& glyph = d.font.glyphs[chosen.front()];
        request.names.push_back(glyph.name);
        // Codes run parallel to names, so a glyph without a code point still adds an entry: a
        // glyph named "f_i" with none gives names {"f_i"} and codes {0}.
        request.codes.push_back(glyph.unicodes.empty() ? 0u : glyph.unicodes.front());
    }
    const auto sent = passerelle::send_to_control(passerelle::Side::Companion, request, true);
    if (sent) {
        const std::string name = lossy_string(std::filesystem::path(*d.path).filename().string());
        status = fmt::format("{} {}", lang::tr(english, "Confié à Quillery Control\u00a0:", "Sent to Quillery Control:"), name);
        return;
    }
    // A missing companion is treated as information, with the place to get it, and not as an
    // error. The status line receives the text in every case; the dialog is an extra for
    // interactive sessions.
    if (sent.error().kind == passerelle::SendError::Kind::NotInstalled) {
        status = lang::tr(english, fmt::format("Quillery Control n’est pas installé sur cet ordinateur. C’est l’outil gratuit "
                                               "de relecture des fontes, glyphe par glyphe et liaison par liaison\u00a0: il se "
                                               "télécharge sur {}, page Outils.",
                                      update::product_site()),
                          fmt::format("Quillery Control is not installed on this computer. It is the free tool for "
                                      "reviewing fonts, glyph by glyph and join by join: download it from {}, Tools "
                                      "page.",
                                      update::product_site()));
        // An automated run never waits on a dialog.
        if (!automation.run() && !automation_mode.load()) services.dialogs->info("Quillery", status);
        return;
    }
    // Every other kind of failure ends here, with the sender's own message after the prefix.
    report_error(fmt::format("Quillery Control{} {}", lang::colon(english), sent.error().message));
}

}  // namespace quillery::app
