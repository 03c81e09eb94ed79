// The compiler's errors and notes and the readers' errors come out in the language the caller
// asks for.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <system_error>

#include "core/compile/compile.h"
#include "core/files/read_error.h"
#include "core/lang/lang.h"

namespace quillery {
namespace {

using K = compile::Error::Kind;
using R = files::ReadError::Kind;

compile::Error compile_error(K kind) { return compile::Error{.kind = kind}; }

files::ReadError read_error(R kind) {
    files::ReadError e;
    e.kind = kind;
    return e;
}

TEST(AskedLanguage, ErrorsAndNotesAreWordedInTheLanguageAsked) {
    struct Case {
        const char* what;
        std::function<std::string(bool english)> words;
        std::string english;
        std::string french;
    };
    const std::error_code not_found = std::make_error_code(std::errc::no_such_file_or_directory);
    const std::vector<Case> cases = {
        // The compiler's errors.
        {"a fixed text", [](bool en) { return compile_error(K::no_source).message_in(en); }, "no source to compile",
         "aucune source à compiler"},
        {"a fault of a file", [](bool en) {
             compile::Error e = compile_error(K::no_master);
             e.file = "Numbers.ufo";
             return e.message_in(en);
         },
         "Numbers.ufo : the font has no master to compile", "Numbers.ufo : la fonte n’a aucun master à compiler"},
        {"a value out of its table", [](bool en) {
             return compile::Error{.kind = K::kerning_out_of_range, .glyph = "a", .name = "b", .values = {"40000"}}.message_in(en);
         },
         "kerning a b: the value 40000 does not fit the GPOS table (−32768 to 32767)",
         "crénage a b : la valeur 40000 ne tient pas dans la table GPOS (de −32768 à 32767)"},
        {"glyphs listed with their reasons in both languages", [](bool en) {
             return compile::Error{.kind = K::not_interpolable_glyphs, .values = {"1", "a", "contours", "contours"}}.message_in(en);
         },
         "1 glyph(s) not interpolable: a (contours)", "1 glyphe(s) non interpolable(s) : a (contours)"},
        {"a text worded in both languages", [](bool en) {
             compile::Error e = compile::Error::worded("said in English");
             e.detail_fr = "dit en français";
             return e.message_in(en);
         },
         "said in English", "dit en français"},
        {"a syntax fault of the font's code", [](bool en) {
             return compile::Error{.kind = K::font_feature_syntax, .line = 4, .values = {"14", "expected ;", "sub a by b"}}.message_in(en);
         },
         "feature code, line 4, column 14: expected ; — “sub a by b”",
         "code de features, ligne 4, colonne 14 : expected ; — « sub a by b »"},
        {"the program's own fault", [](bool en) { return compile::internal_error("boom").message_in(en); },
         "the compiler stopped on an internal error: boom", "le compilateur s'est arrêté sur une erreur interne : boom"},
        {"a refused glyph name", [](bool en) {
             return compile::Error{.kind = K::glyph_name_refused, .glyph = std::string(256, 'g')}.message_in(en);
         },
         "a glyph name is longer than 255 bytes (post table) : " + std::string(80, 'g') + "…",
         "nom de glyphe de plus de 255 octets (table post) : " + std::string(80, 'g') + "…"},
        {"a fault the interpolation words", [](bool en) { return compile_error(K::no_default_master).message_in(en); },
         "no master sits at the default location of the axes", "aucun master n’est à l’emplacement par défaut des axes"},
        {"a reader's error inside a compiler's", [&](bool en) {
             compile::Error e = compile_error(K::read);
             e.read = read_error(R::not_project);
             return e.message_in(en);
         },
         "not a .quillery", "ce n’est pas un .quillery"},
        // The readers' errors.
        {"the JSON reader's fault at its place", [](bool en) {
             files::ReadError e = read_error(R::json);
             e.detail = "unexpected end";
             e.detail_fr = "fin inattendue";
             e.line = 3;
             e.column = 7;
             return e.message_in(en);
         },
         "unexpected end at line 3 column 7", "fin inattendue à la ligne 3, colonne 7"},
        {"a count of bytes", [](bool en) {
             files::ReadError e = read_error(R::file_too_large);
             e.value = 7516192768;
             e.offset = 1000;
             e.file = "big.ufo";
             return e.message_in(en);
         },
         "big.ufo : file too large: 7,516,192,768 bytes, for 1,000 at most",
         "big.ufo : fichier trop grand\u00a0: 7\u00a0516\u00a0192\u00a0768 octets, pour 1\u00a0000 au plus"},
        {"the system's refusal of a designspace", [&](bool en) {
             files::ReadError e = read_error(R::io);
             e.io = not_found;
             e.in_designspace = true;
             return e.message_in(en);
         },
         "failed to read designspace file: folder or file not found",
         "lecture du designspace impossible\u00a0: dossier ou fichier introuvable"},
        {"an XML fault without a line", [](bool en) {
             files::ReadError e = read_error(R::xml);
             e.detail = "bad token";
             e.detail_fr = "jeton invalide";
             e.offset = 12;
             return e.message_in(en);
         },
         "bad token (byte 12)", "jeton invalide (octet 12)"},
        {"a missing layer", [](bool en) {
             files::ReadError e = read_error(R::missing_layer);
             e.detail = "Bold";
             e.name = "fg";
             e.within = "A.ufo";
             return e.message_in(en);
         },
         "Bold: layer “fg” not found in A.ufo", "Bold : calque « fg » introuvable dans A.ufo"},
        {"a .glyphs syntax fault in a glyph of a named file", [](bool en) {
             files::ReadError e = read_error(R::glyphs_unexpected_character);
             e.detail = "}";
             e.line = 2;
             e.column = 5;
             e.file = "A.glyphs";
             e.glyph = "a";
             return e.message_in(en);
         },
         "Unable to parse A.glyphs: glyph “a”: Unexpected character '}' (line 2, column 5)",
         "Lecture impossible de A.glyphs\u00a0: glyphe «\u00a0a\u00a0» : Caractère inattendu «\u00a0}\u00a0» (ligne 2, colonne 5)"},
        {"the system's refusal of a .glyphs file", [&](bool en) {
             files::ReadError e = read_error(R::glyphs_io);
             e.io = not_found;
             e.file = "x.glyphs";
             return e.message_in(en);
         },
         "IO failure: x.glyphs: folder or file not found", "Échec de lecture\u00a0: x.glyphs\u00a0: dossier ou fichier introuvable"},
        // The notes a build's caller shows.
        {"the renamed glyphs", [](bool en) {
             return compile::name_changes_note(en, {{compile::NameChange::Kind::taken, "twin", "uni05D0", "uni05D0.1"}});
         },
         "1 glyph(s) named otherwise in the binary: twin as uni05D0.1 (the name uni05D0 is already an earlier glyph’s).",
         "1 glyphe(s) nommé(s) autrement dans la fonte : twin en uni05D0.1 (le nom uni05D0 est déjà celui d’un glyphe avant lui)."},
        {"how each feature is made", [](bool en) { return compile::generated_features_note(en, "", std::nullopt); },
         "At build time: kern is generated from the kerning pairs; mark is generated from the anchors; mkmk is generated from "
         "the anchors.",
         "À la compilation\u00a0: kern est généré d’après les paires de crénage\u00a0; mark est généré d’après les ancres\u00a0; "
         "mkmk est généré d’après les ancres."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool english : {true, false}) {
            EXPECT_EQ(c.words(english), english ? c.english : c.french) << (english ? "English" : "French");
        }
    }
}

}  // namespace
}  // namespace quillery
