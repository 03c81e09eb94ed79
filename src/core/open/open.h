// Opening a font file: the one road from a path to a finished font, shared by the window and
// the command-line modes. The reader is chosen by the file's extension; every reader ends with
// the same finishing step (`loaded::finish`) and fills the font's `load_notes` with what it
// repaired or could not carry over.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/read_error.h"
#include "core/model/declarations.h"

namespace quillery::open {

// The extension of a path's last component in lower case: the text after its last "."; empty
// for a name without one, a name whose only "." leads it, and "..".
std::string extension_of(std::string_view path);
// "quillery", or "sorrelwyn" of the earlier files.
bool is_project_extension(std::string_view extension);

// A kind of file that opens: the name the Open dialog gives it and its extensions (lower case,
// without the dot).
struct FileKind {
    std::string_view label;
    std::vector<std::string_view> extensions;
};
// Every kind that `open_font` reads, in the Open dialog's order: project files, .glyphs files,
// UFO sources, font binaries.
const std::vector<FileKind>& file_kinds();
// Every extension of `file_kinds`, in their order.
std::vector<std::string> openable_extensions();

// Reads the font the file holds, by extension: project files, `.glyphs` and `.glyphspackage`,
// `.ufo` and `.designspace`, font binaries (`.ttf`, `.otf`, `.ttc`, `.otc`, and `.woff` and
// `.woff2` unpacked first). Files
// that are not regular files are refused rather than waited on or read without end. The error
// is worded where it is shown (`files::ReadError::message`).
struct OpenOptions {
    // Without them, the background layers of UFO sources are not read (`ufo::ImportOptions`).
    bool backgrounds = true;
};
std::expected<model::Font, files::ReadError> open_font(const std::filesystem::path& path, const OpenOptions& options = {});

// What the file held that the font does not keep: each kind of data left out with its count
// ("2,130 background layers, 840 hints and 131 metrics keys are not kept."), then the kerning
// pairs that name a group the file does not define; empty when nothing was left out. Opening
// says it, and so do the exports of sources, which cannot write what was never read.
std::string left_out_text(const model::ImportNotes& notes, bool english);

// Where the non-finite values opening repaired were (`ImportNotes::repairs`), for the message of
// the repair: each record and what of it, "A in Regular: nodes, advance width; master Bold:
// kerning", the first eight and "…" after them; empty when no record is known.
std::string repairs_text(const model::ImportNotes& notes, bool english);

// What the notes say beyond repairs and broken cycles (paths and code points left out, rule
// conditions dropped, values read as others, glyphs in two kerning groups of a side, kerning pairs
// the build leaves out as the source asks (counted when a source is opened), and what
// `left_out_text` says), as one text in the given language; empty when there is nothing to say.
std::string notes_summary(const model::ImportNotes& notes, bool english);

}  // namespace quillery::open
