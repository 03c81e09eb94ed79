// The Help family: the welcome screen, the demonstration font, crash reports and updates.
#include "app/app/app.h"
#include "app/app/commands/commands.h"
#include "app/app/menu_commands.h"
#include "app/app/update_check.h"
#include "app/plantage/plantage.h"
#include "app/platform/platform.h"
#include "core/demo/demo.h"
#include "core/update/update.h"

namespace quillery::app::commands {

void add_help(std::vector<Command>& out) {
    out.push_back({.id = "help.welcome", .english = "Welcome screen", .french = "Écran d’accueil",
                   .run = [](App& app, const Params&) { app::welcome_screen(app); }});
    // demo::font() is called when the command runs, not at registration, and its font is added as
    // a further document.
    out.push_back({.id = "help.demo_font", .english = "Open the demo font",
                   .french = "Ouvrir la fonte de démonstration",
                   .run = [](App& app, const Params&) { app.add_document(demo::font(), std::nullopt); }});
    // The request goes through a flag of plantage, not through App, which is why the parameter has
    // no name.
    out.push_back({.id = "help.crash_reports", .english = "Crash reports…", .french = "Rapports de plantage…",
                   .run = [](App&, const Params&) { plantage::REPORTS_OPEN.store(true); }});
    // Labelled with the version found, while a newer one is known.
    out.push_back({.id = "help.download_update",
                   .enabled = [](const App&) { return update::available().has_value(); },
                   .run = [](App&, const Params&) {
                       // The update is asked for again here, although enabled has already tested
                       // it, because the answer may differ by the time the command runs. Holding
                       // it in newer lets the test and the dereference use one value.
                       if (const auto newer = update::available()) platform::open_link(update::download_url(*newer));
                   }});
    out.push_back({.id = "help.update_at_launch", .english = "Check for updates at launch",
                   .french = "Vérifier les mises à jour au lancement",
                   .run = [](App& app, const Params&) {
                       // Flips the very field whose address state returns below, so the displayed
                       // state follows without a second copy.
                       app.settings.update_check = !app.settings.update_check;
                       // The change is made before saving and is not undone on failure: the new
                       // value holds in memory, and the error goes to the status.
                       if (auto saved = app.settings.save(); !saved) app.status = saved.error();
                   },
                   .state = [](App& app) { return &app.settings.update_check; }});
    // Does not consult the launch setting, so a check can be asked for with that setting off.
    out.push_back({.id = "help.check_updates", .english = "Check for updates now",
                   .french = "Vérifier les mises à jour maintenant",
                   .run = [](App&, const Params&) { update::start_check(platform::wake, true); }});
}

}  // namespace quillery::app::commands
