// The outside world of the application, behind interfaces that tests replace: native
// dialogs, the clock and the environment (dialogs.cpp, state.cpp).
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillery::app {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
};

// Native file and message dialogs. A chosen path, none when the user cancelled, or an
// error when the dialog could not appear. File dialogs start in `start_folder` when one is
// given; an open-file dialog shows `title` when one is given.
class Dialogs {
public:
    enum class Answer { Save, DontSave, Cancel };
    virtual ~Dialogs() = default;
    virtual std::expected<std::optional<std::string>, std::string> open_file(const std::vector<FileFilter>& filters,
                                                                          const std::string& start_folder = {},
                                                                          std::string_view title = {}) = 0;
    virtual std::expected<std::optional<std::string>, std::string> save_file(const std::vector<FileFilter>& filters,
                                                                          std::string_view proposed_name,
                                                                          const std::string& start_folder = {}) = 0;
    virtual void error(std::string_view title, std::string_view text) = 0;
    // A message of level Info with a single OK button; where none can appear, standard error.
    virtual void info(std::string_view title, std::string_view text);
    // A folder chosen by the user, under that window title (none when cancelled); an error
    // when no folder picker can appear.
    virtual std::expected<std::optional<std::string>, std::string> pick_folder(std::string_view) {
        return std::unexpected(std::string("no dialog"));
    }
    // Save changes to the named document before it closes? Asked in the language given.
    virtual Answer confirm_unsaved(bool english, std::string_view document_name) = 0;
    // Whether `confirm_unsaved` can show a question at all; when it cannot, the window asks
    // in a window of its own.
    virtual bool can_ask() const { return true; }
};

// zenity when it is installed; otherwise dialogs that report that they cannot appear
// (the window layer replaces them with its in-window dialogs).
std::unique_ptr<Dialogs> system_dialogs();

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::steady_clock::time_point now() const { return std::chrono::steady_clock::now(); }
};

class Environment {
public:
    virtual ~Environment() = default;
    virtual std::optional<std::string> get(const char* name) const;
};

}  // namespace quillery::app
