// View › Ghost reference font: a font file, the built-in Inter, the free collection, and
// what is current.
#include <fmt/format.h>

#include "app/app/app.h"
#include "app/ghosts/ghosts.h"
#include "app/app/panels.h"
#include "app/app/commands/commands.h"
#include "app/ui/common/common.h"
#include "core/lang/lang.h"

namespace quillery::menus {

// The entries share one command id and differ only in their word, the position in
// `FREE_COLLECTION` as text: the third entry fires with "2". Reordering the collection therefore
// changes which font a given word means. The label and tip are built here because the command
// table holds one wording per command, and `table_entry` prefers a label or tip that is not empty.
void collection_menu(bool english, MenuCtx& ctx) {
    for (std::size_t i = 0; i < app::FREE_COLLECTION.size(); ++i) {
        const references::CollectionEntry& e = app::FREE_COLLECTION[i];
        const std::string label = fmt::format("{} \u2014 {}", e.name, e.note);
        // The no-break space keeps the size and its unit on one line.
        const std::string tip =
            fmt::format("{} \u00b7 OFL \u00b7 {} \u00b7 {}\u00a0{} \u00b7 {}", e.designers, e.page, e.size_kb,
                        lang::tr(english, "ko", "KB"),
                        lang::tr(english, "fichier google/fonts, licence gardée à côté", "google/fonts file, licence kept alongside"));
        command_item(ctx, "view.reference.collection", {std::to_string(i)}, label, tip);
    }
}

// `name` and `licence` describe the reference in use and are only displayed. The first two entries
// pass no label, so they take theirs from the command table.
void reference_menu(app::Session& session, const std::string& name, const std::string& licence, MenuCtx& ctx) {
    command_item(ctx, "view.reference.choose");
    command_item(ctx, "view.reference.builtin");
    submenu(ctx, lang::tr(session.english, "Collection libre (OFL, téléchargée à la demande)", "Free collection (OFL, downloaded on demand)"),
            [&] { collection_menu(session.english, ctx); });
    separator(ctx);
    // The French wording carries its own no-break space before the colon; the English one has
    // none.
    const std::string current = fmt::format("{} {} \u00b7 {}", lang::tr(session.english, "Référence actuelle\u00a0:", "Current reference:"),
                                            name, licence);
    label_and_note(ctx, session.palette, current,
                   lang::tr(session.english, "Un fantôme adopté garde en note le nom et la licence de la référence\u00a0: à redessiner "
                                             "avant de diffuser.",
                            "An adopted ghost keeps the reference\u2019s name and licence in its note: redraw before "
                            "releasing."));
}

}  // namespace quillery::menus
