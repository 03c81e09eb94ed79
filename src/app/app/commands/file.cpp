// The File family: documents created, opened, closed, saved and exported, the Font info
// and Export windows, and the keys that move between the open fonts and their masters.
#include <fmt/format.h>

#include "app/app/app.h"
#include "app/app/commands/commands.h"
#include "app/app/menu_commands.h"
#include "app/ui/specimen/host.h"
#include "core/lang/lang.h"

namespace quillery::app::commands {

namespace {

// Opens a folder the user chooses, by the same road as a file chosen in Open….
void open_ufo_folder(App& app) {
    // The picker answers in two layers: the outer value says whether the dialog itself worked, and
    // the inner one whether a folder was chosen. They are unwrapped in that order, since the inner
    // value exists only when the outer one holds no error.
    auto chosen = app.services.dialogs->pick_folder(lang::tr(app.english, "Choisir un dossier .ufo", "Choose a .ufo folder"));
    if (!chosen) {
        app.report_error(chosen.error());
        return;
    }
    // A dialog closed without a choice is not an error, so it ends here with no message. The test
    // must come before the double dereference below, which would otherwise read an empty value.
    if (!*chosen) return;
    // The first star unwraps the dialog's result, the second the optional path inside it.
    app.open_path(**chosen);
}

}  // namespace

// Appends the family's commands to the caller's list without clearing it. Entries use designated
// initialisers, which C++ accepts only in the order in which Command declares its members, so a
// new field has to be slotted in at its declared place. The lambdas run later, when a command is
// fired, and nothing in App is touched during registration.
void add_file(std::vector<Command>& out) {
    out.push_back({.id = "file.new", .english = "New font", .french = "Nouvelle fonte", .shortcut = "Ctrl+N",
                   .run = [](App& app, const Params&) { app.new_document(); }});
    // Running this raises a flag and creates no document by itself, unlike file.new above.
    out.push_back({.id = "file.new_handwritten", .english = "New handwritten font…",
                   .french = "Nouvelle fonte manuscrite…",
                   .run = [](App& app, const Params&) { app.handwritten.open = true; }});
    out.push_back({.id = "file.open", .english = "Open…", .french = "Ouvrir…", .shortcut = "Ctrl+O",
                   .run = [](App& app, const Params&) { app.open_dialog(); }});
    out.push_back({.id = "file.open_ufo", .english = "Open UFO folder…", .french = "Ouvrir un dossier UFO…",
                   .run = [](App& app, const Params&) {
                       open_ufo_folder(app);
                   }});
    // A file by its path: a recent file's entry, labelled with the path it hands over, and
    // "open PATH" in scripts.
    out.push_back({.id = "file.open_path", .run = [](App& app, const Params& p) { app.open_path(joined_words(p.words)); },
                   .word = "open"});
    out.push_back({.id = "file.close", .english = "Close the font", .french = "Fermer la fonte", .shortcut = "Ctrl+W",
                   .run = [](App& app, const Params&) { app.close_document(); }});
    out.push_back({.id = "file.save", .english = "Save", .french = "Enregistrer", .shortcut = "Ctrl+S",
                   .run = [](App& app, const Params&) { app.save(); }});
    out.push_back({.id = "file.save_as", .english = "Save as…", .french = "Enregistrer sous…",
                   .shortcut = "Ctrl+Shift+S", .run = [](App& app, const Params&) { app.save_as(); }});
    // The key toggles the window the entry opens.
    out.push_back({.id = "file.font_info", .english = "Font info…", .french = "Infos de fonte…", .shortcut = "Ctrl+I",
                   .run = [](App& app, const Params& p) {
                       // A key press with the window shown gives false and closes it; a second
                       // press gives true. From another source the result is true whatever the
                       // flag was, so choosing the entry with the window already open leaves it
                       // open.
                       app.info.show_info = p.source == Source::Key ? !app.info.show_info : true;
                   }});
    out.push_back({.id = "file.cross", .english = "Cross with another font…", .french = "Croiser avec une autre fonte…",
                   .run = [](App& app, const Params&) {
                       app::cross_with_file(app);
                   }});
    // Works on app.specimen, the same state that the card folder command below is given.
    out.push_back({.id = "file.specimen", .english = "Import a scanned specimen…",
                   .french = "Importer un spécimen scanné…", .run = [](App& app, const Params&) {
                       ui::specimen::pick_specimen_image(app, app.specimen);
                   }});
    out.push_back({.id = "file.card_folder", .english = "Import a folder of cards…",
                   .french = "Importer un dossier de fiches…",
                   .run = [](App& app, const Params&) {
                       ui::specimen::pick_card_folder(app, app.specimen);
                   },
                   .tip_english = "One font per image in the folder (specimen cards, alphabet sheets), with each "
                                  "image's text in name.txt or transcription.txt; fonts and reports in the “fontes” "
                                  "subfolder.",
                   .tip_french = "Une fonte par image du dossier (fiches de spécimen, planches d’alphabets), avec le "
                                 "texte de chaque image dans nom.txt ou transcription.txt ; fontes et rapports dans le "
                                 "sous-dossier « fontes »."});
    out.push_back({.id = "file.writing_grid", .english = "Writing grid…", .french = "Grille d’écriture…",
                   .run = [](App& app, const Params&) { app.grid_window.open = true; }});
    out.push_back({.id = "file.export_glyphs", .english = "Export as .glyphs…", .french = "Exporter en .glyphs…",
                   .run = [](App& app, const Params&) { app::export_glyphs_file(app); }});
    out.push_back({.id = "file.export", .english = "Export…", .french = "Exporter…", .shortcut = "Ctrl+E",
                   .run = [](App& app, const Params&) { app.export_state.open = true; }});
    out.push_back({.id = "file.review", .english = "Review in Quillery Control", .french = "Relire dans Quillery Control",
                   .shortcut = "Ctrl+Shift+C", .run = [](App& app, const Params&) { app.review_in_companion(); },
                   .tip_english = "Saves the font and opens it in Quillery Control, the free review tool, on the "
                                  "current glyph. Control then follows every save.",
                   .tip_french = "Enregistre la fonte et l’ouvre dans Quillery Control, l’outil gratuit de relecture, "
                                 "sur le glyphe en cours. Control suit ensuite chaque enregistrement."});

    // The open fonts in tab order, from the keyboard; with one font the keys are left alone.
    const auto several = [](const App& app) { return app.documents.size() >= 2; };
    // The predicate captures nothing and is stored in both entries, so it stays valid after this
    // function returns. It is given the App when asked, and so follows fonts being opened and
    // closed.
    out.push_back({.id = "file.next_font", .shortcut = "Ctrl+Shift+]", .enabled = several,
                   .run = [](App& app, const Params&) { app.cycle_document(1); }, .keyboard_only = true});
    // Uses the same predicate and the same method as the entry above, with -1 to go the other way,
    // so the two keys are available under the same condition.
    out.push_back({.id = "file.previous_font", .shortcut = "Ctrl+Shift+[", .enabled = several,
                   .run = [](App& app, const Params&) { app.cycle_document(-1); }, .keyboard_only = true});
    // Ctrl+1 to Ctrl+9: the font's masters in order; a number past the last does nothing.
    static constexpr std::string_view master_ids[] = {"file.master_1", "file.master_2", "file.master_3",
                                                      "file.master_4", "file.master_5", "file.master_6",
                                                      "file.master_7", "file.master_8", "file.master_9"};
    // Runs parallel to master_ids: position n - 1 in both arrays belongs to master n. The two
    // lists and the bound of the loop below have to change together.
    static constexpr std::string_view master_keys[] = {"Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4", "Ctrl+5",
                                                       "Ctrl+6", "Ctrl+7", "Ctrl+8", "Ctrl+9"};
    // Counts from 1 so that n equals the digit on the key; the arrays and the masters are indexed
    // with n - 1.
    for (std::size_t n = 1; n <= 9; ++n) {
        // The lambda takes n by value because the loop variable is gone when the key is pressed; a
        // reference would dangle. This capture also means that run must hold a callable with
        // state, which a plain function pointer cannot.
        out.push_back({.id = master_ids[n - 1], .shortcut = master_keys[n - 1],
                       .run = [n](App& app, const Params&) {
                           // Looked up at the key press, not at registration, so the command acts
                           // on the document that is current then.
                           Document& d = app.doc();
                           // With three masters, n = 3 selects masters[2], while n = 4 fails the
                           // test and changes nothing. A font without masters fails it for each n.
                           if (n <= d.font.masters.size()) {
                               // The document remembers the master by its id, not by its position
                               // in the list.
                               d.master_id = d.font.masters[n - 1].id;
                               // Clears the selection along with the switch, so one made in the
                               // former master is not carried over. Pressing the key of the master
                               // already shown clears it too, while a number past the last keeps
                               // it.
                               d.edit_view.clear_selection();
                           }
                       },
                       .keyboard_only = true});
    }
}

}  // namespace quillery::app::commands
