// The host of the scripts run from the interface, on the session: what a run reads of the
// active document and how its result becomes one undo step.
#include "app/ui/scripts/session_host.h"

#include <map>
#include <utility>

#include "app/session/session.h"
#include "core/files/files.h"
#include "core/model/glyph.h"

namespace quillery::ui::scripts {

namespace {

namespace fs = std::filesystem;

// The entries of the edit line that name a glyph the script renamed take its new name, as
// after a rename in the inspector. A glyph of `before` whose name `after` lacks was renamed
// when the glyph at its place in `after` has a name `before` lacks; failing that (glyphs
// added or removed around it), when one glyph of such a new name is the same but for its name.
void follow_renames(std::vector<std::string>& line, const model::Font& before, const model::Font& after) {
    std::map<std::string, std::string, std::less<>> renamed;
    for (std::string& entry : line) {
        if (after.glyph_index(entry) || renamed.contains(entry)) continue;
        const auto at = before.glyph_index(entry);
        if (!at) continue;
        const auto is_new = [&](const model::Glyph& g) { return !before.glyph_index(g.name); };
        const model::Glyph* found = nullptr;
        if (*at < after.glyphs.size() && is_new(after.glyphs[*at])) {
            found = &after.glyphs[*at];
        } else {
            model::Glyph unnamed = before.glyphs[*at];
            for (const model::Glyph& g : after.glyphs) {
                if (!is_new(g)) continue;
                unnamed.name = g.name;
                if (unnamed == g) {
                    found = &g;
                    break;
                }
            }
        }
        if (found) renamed.emplace(entry, found->name);
    }
    for (std::string& entry : line)
        if (auto it = renamed.find(entry); it != renamed.end()) entry = it->second;
}

class SessionHost final : public Host {
public:
    explicit SessionHost(app::Session& session) : session_(session) {}

    Clock::time_point now() const override { return session_.services.clock->now(); }
    const model::Font& font() const override { return session_.doc().font; }

    std::vector<std::string> selection() const override {
        std::vector<std::string> names;
        const model::Font& font = session_.doc().font;
        for (std::size_t index : session_.targets())
            if (index < font.glyphs.size()) names.push_back(font.glyphs[index].name);
        return names;
    }

    std::string current_master() const override { return session_.doc().master_id; }
    bool backdrop_follows() const override { return session_.settings.backdrop_follows; }
    StartRevision revision() const override { return {session_.doc().backup_id, session_.revision}; }
    void set_status(std::string text) override { session_.status = std::move(text); }
    void report_error(std::string_view message) override { session_.report_error(message); }

    void install_result(model::Font font) override {
        session_.checkpoint();
        app::Document& doc = session_.doc();
        const model::Font before = std::exchange(doc.font, std::move(font));
        doc.font.reindex();
        follow_renames(doc.edit_view.edit_line, before, doc.font);
        if (!doc.font.master_mut(doc.master_id))
            doc.master_id = doc.font.masters.empty() ? std::string() : doc.font.masters.front().id;
        doc.edit_view.sync_with_font(doc.font);
        session_.touch();
    }

    std::expected<std::optional<std::string>, std::string> choose_open_path(const fs::path& folder) override {
        return session_.services.dialogs->open_file({app::FileFilter{"Lua", {"lua"}}}, folder.string());
    }
    std::expected<std::optional<std::string>, std::string> choose_save_path(const fs::path& folder,
                                                                         std::string_view proposed_name) override {
        return session_.services.dialogs->save_file({app::FileFilter{"Lua", {"lua"}}}, proposed_name, folder.string());
    }
    void reveal(const fs::path& path) override { files::reveal_in_finder(path); }
    bool english() const override { return session_.english; }

private:
    app::Session& session_;
};

}  // namespace

std::unique_ptr<Host> session_host(app::Session& session) { return std::make_unique<SessionHost>(session); }

}  // namespace quillery::ui::scripts
