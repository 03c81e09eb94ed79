#include "core/lang/lang.h"

#include <cerrno>
#include <ostream>

#include <fmt/format.h>

namespace quillery::lang {

std::ostream& operator<<(std::ostream& out, const Text& text) { return out << text.detail; }

bool is_english_code(std::string_view code) {
    return code.size() == 2 && (code[0] == 'e' || code[0] == 'E') && (code[1] == 'n' || code[1] == 'N');
}

namespace {

class IoCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "quillery-io"; }
    std::string message(int value) const override {
        switch (static_cast<IoError>(value)) {
            case IoError::invalid_data: return "stream did not contain valid UTF-8";
            case IoError::not_regular: return "not a regular file";
            case IoError::utf16: return "stream is UTF-16";
            case IoError::no_file_name: return "no file name";
            case IoError::too_large: return "file too large";
        }
        return "unknown error";
    }
};

struct Reason {
    const char* fr;
    const char* en;
};

// The kinds with a reason of their own; anything else gets the system's text.
const Reason* known_reason(const std::error_code& error) {
    static const Reason not_found{"dossier ou fichier introuvable", "folder or file not found"};
    static const Reason denied{"accès refusé", "permission denied"};
    static const Reason exists{"le fichier existe déjà", "the file already exists"};
    static const Reason not_dir{"un élément du chemin n’est pas un dossier", "a part of the path is not a folder"};
    static const Reason is_dir{"c’est un dossier", "it is a folder"};
    static const Reason read_only{"disque en lecture seule", "read-only disk"};
    static const Reason not_text{"ce n’est pas un fichier texte (UTF-8)", "not a text file (UTF-8)"};
    static const Reason full{"disque plein", "disk full"};
    static const Reason not_regular{"ce n’est pas un fichier ordinaire", "not a regular file"};
    static const Reason utf16{"texte en UTF-16 : seul l’UTF-8 est lu", "UTF-16 text: only UTF-8 is read"};
    static const Reason loop{"liens symboliques en boucle", "symbolic links in a loop"};
    static const Reason too_long{"nom de fichier trop long", "file name too long"};
    static const Reason no_file_name{"le chemin ne nomme aucun fichier", "the path names no file"};
    static const Reason too_large{"fichier trop grand", "file too large"};

    if (error.category() == io_category()) {
        switch (static_cast<IoError>(error.value())) {
            case IoError::invalid_data: return &not_text;
            case IoError::not_regular: return &not_regular;
            case IoError::utf16: return &utf16;
            case IoError::no_file_name: return &no_file_name;
            case IoError::too_large: return &too_large;
        }
        return nullptr;
    }
    if (error.category() != std::system_category() && error.category() != std::generic_category()) {
        return nullptr;
    }
    switch (error.value()) {
        case ENOENT: return &not_found;
        case EACCES:
        case EPERM: return &denied;
        case EEXIST: return &exists;
        case ENOTDIR: return &not_dir;
        case EISDIR: return &is_dir;
        case EROFS: return &read_only;
        case ENOSPC: return &full;
        case ELOOP: return &loop;
        case ENAMETOOLONG: return &too_long;
        default: return nullptr;
    }
}

}  // namespace

const std::error_category& io_category() {
    static const IoCategory category;
    return category;
}

std::error_code make_error_code(IoError e) { return {static_cast<int>(e), io_category()}; }

std::string io_reason(const std::error_code& error, bool english) {
    if (const Reason* reason = known_reason(error)) {
        return english ? reason->en : reason->fr;
    }
    std::string system_text = error.message();
    if (english) return system_text;
    return fmt::format("erreur du système ({})", system_text);
}

Text io_text(const std::error_code& error) { return {io_reason(error, true), io_reason(error, false)}; }

Text io_text(const std::error_code& error, std::string_view where) {
    return {fmt::format("{} : {}", where, io_reason(error, true)), fmt::format("{} : {}", where, io_reason(error, false))};
}

std::string in_quotes(bool english, std::string_view name) {
    return english ? fmt::format("\u201c{}\u201d", name) : fmt::format("\u00ab\u00a0{}\u00a0\u00bb", name);
}

std::string quote(std::string_view input, std::size_t max_chars) {
    std::size_t chars = 0, at = 0;
    while (at < input.size()) {
        if (chars == max_chars) return std::string(input.substr(0, at)) + "…";
        // Continuation bytes belong to the character before them.
        ++at;
        while (at < input.size() && (static_cast<unsigned char>(input[at]) & 0xC0) == 0x80) ++at;
        ++chars;
    }
    return std::string(input);
}

}  // namespace quillery::lang
