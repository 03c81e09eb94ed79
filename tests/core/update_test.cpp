// The update check's reading side: version numbers, the version file, its links and the
// endpoints a fetch reads, including the http road through `curl` found on the PATH.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/files/files.h"
#include "core/update/update.h"
#include "support/env_guard.h"
#include "support/test_support.h"

namespace {

using namespace quillery;
using update::Dispo;
using update::FetchError;

// The rows are judged against the program's own version, 1.3.0, so they have to be revised when
// that number goes up. Missing parts count as zero, a fourth part and suffixes such as "-beta" are
// ignored, and "1.3.0-beta" is therefore equal and not newer. A number too large to hold does not
// make a version newer.
TEST(UpdateVersion, ComparedWithOwnVersion) {
    const struct {
        const char* text;
        bool newer;
    } rows[] = {
        {"1.4", true},       {"v1.4.0", true},      {" 1 . 4 ", true}, {"2", true},       {"1.3.0", false},
        {"1.3.0-beta", false}, {"1.3.0+7", false}, {"1.3.0.9", false}, {"abc", false},   {"1.x.9", false},
        {"vv1.3.1", true},   {"+1.4.0", false},    {"1.3.99999999999999999999999", false},
    };
    for (const auto& row : rows) EXPECT_EQ(update::is_newer(row.text), row.newer) << row.text;
    // Digits are read up to the first other character, so "3-rc1" counts as 3, and 10 is a number
    // rather than text.
    EXPECT_EQ(update::parse_version("v2.10.3-rc1"), (update::Version{2, 10, 3}));
    EXPECT_EQ(update::parse_version("V1.2.3"), (update::Version{0, 2, 3}));  // only a lower-case v is dropped
}

TEST(UpdateDispo, ObjectAndArrayForms) {
    // Taken from the library rather than written out, so the rows keep using an allowed link if
    // the address changes.
    const std::string site(update::product_site());
    // The array form goes by position: version, date, link, notes, with one to four entries. "n"
    // is no allowed link, so the notes come out empty. Unknown keys are ignored, but a repeated
    // version, a blank one (even a Unicode space), a version that is not a string, or text after
    // the value makes the whole reply unreadable.
    const struct {
        std::string reply;
        std::optional<Dispo> expected;  // none: Unreadable
    } rows[] = {
        {R"({"version":"1.4.0"})", Dispo{"1.4.0", "", "", ""}},
        {R"({"url":")" + site + R"(/x","version":"1.4.0","date":"2026-01-02","other":[1,{"a":2}]})",
         Dispo{"1.4.0", "2026-01-02", site + "/x", ""}},
        {R"(["1.4.0"])", Dispo{"1.4.0", "", "", ""}},
        {R"(["1.4.0","d",")" + site + R"(","n"])", Dispo{"1.4.0", "d", site, ""}},
        {" \n[\"1.4.0\"]\t\n", Dispo{"1.4.0", "", "", ""}},
        {R"({"version":""})", std::nullopt},
        {R"({"version":" \t "})", std::nullopt},
        {"{\"version\":\"\u2003\"}", std::nullopt},
        {R"({"version":"1.4.0","version":"1.5.0"})", std::nullopt},
        {R"({"date":"x"})", std::nullopt},
        {R"({"version":4})", std::nullopt},
        {R"([])", std::nullopt},
        {R"(["1","2","3","4","5"])", std::nullopt},
        {R"(["1.4.0"] ["1.5.0"])", std::nullopt},
        {R"({"version":"1.4.0"} x)", std::nullopt},
        {R"("1.4.0")", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows) {
        const auto got = update::parse_dispo(row.reply);
        if (row.expected) {
            ASSERT_TRUE(got.has_value()) << row.reply;
            EXPECT_EQ(*got, *row.expected) << row.reply;
        } else {
            // This has to come before error(), which must not be called on a result that holds a
            // value.
            ASSERT_FALSE(got.has_value()) << row.reply;
            EXPECT_EQ(got.error(), FetchError::Unreadable) << row.reply;
        }
    }
}

TEST(UpdateDispo, LinksOnlyToTheMakersSites) {
    const std::string site(update::product_site());
    const std::string shop(update::shop_site());
    // A link must be the site itself or go on with a slash: site + "x" and site +
    // ".evil.example/x" share the prefix but name another host. Whitespace, control characters and
    // backslashes are refused anywhere, including the non-breaking space and U+0085.
    const struct {
        std::string link;
        bool kept;
    } rows[] = {
        {site, true},
        {site + "/x", true},
        {shop + "/buy?id=3", true},
        {site + "x", false},
        {site + ".evil.example/x", false},
        {"https://example.com/quillery", false},
        {site + "/a b", false},
        {site + "/a\\b", false},
        {site + "/a\u00a0b", false},
        {site + "/a\u0085b", false},
        {site + "/a\tb", false},
        {"http" + site.substr(5), false},
        {"", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(update::link_allowed(row.link), row.kept) << row.link;
        // A refused link never makes the reply unreadable: it becomes empty, and the
        // download entry falls back to the download page.
        std::string reply = "{\"version\":\"1.4.0\",\"url\":\"";
        // Builds the JSON string by hand. A bare backslash or tab would break the JSON, the reply
        // would be refused as a whole, and the link rule would never be reached. The other special
        // characters are multi-byte UTF-8 and may stand as they are.
        for (char c : row.link) {
            if (c == '\\' || c == '"') reply += '\\';
            if (c == '\t') {
                reply += "\\t";
                continue;
            }
            reply += c;
        }
        reply += "\",\"notes\":\"https://example.com\"}";
        const auto got = update::parse_dispo(reply);
        ASSERT_TRUE(got.has_value()) << reply;
        EXPECT_EQ(got->url, row.kept ? row.link : "") << row.link;
        // The notes link follows the same rule as the download link, and example.com is not one of
        // the sites.
        EXPECT_EQ(got->notes, "");
        EXPECT_EQ(update::download_url(*got), row.kept ? row.link : update::download_page()) << row.link;
    }
}

TEST(UpdateFetch, FileEndpoints) {
    test::TempDir dir;
    const auto plain = dir / "v.json";
    const auto spaced = dir / "a b.json";
    test::write_file(plain, R"({"version":"1.4.0"})");
    // A different version from the plain file, so the "%20" row proves that the decoded path was
    // the one read.
    test::write_file(spaced, R"(["1.5.0"])");
    test::write_file(dir / "bad.json", "not json");
    const std::string p = plain.string();
    const struct {
        std::string endpoint;
        std::optional<std::string> version;  // none: Unreachable
    } rows[] = {
        {"file://" + p, "1.4.0"},
        {"file://localhost" + p, "1.4.0"},
        {p, "1.4.0"},
        {"  " + p + "\n", "1.4.0"},
        {"file://" + (dir / "a%20b.json").string(), "1.5.0"},
        {"file://" + (dir / "a%2").string(), std::nullopt},
        {"file://", std::nullopt},
        {"file://localhost", std::nullopt},
        {(dir / "missing.json").string(), std::nullopt},
        {dir.path().string(), std::nullopt},
    };
    for (const auto& row : rows) {
        const auto got = update::fetch(row.endpoint);
        if (row.version) {
            ASSERT_TRUE(got.has_value()) << row.endpoint;
            EXPECT_EQ(got->version, *row.version);
        } else {
            ASSERT_FALSE(got.has_value()) << row.endpoint;
            EXPECT_EQ(got.error(), FetchError::Unreachable) << row.endpoint;
        }
    }
    // The file can be read but does not parse, which is a different error from a file that cannot
    // be read.
    const auto bad = update::fetch((dir / "bad.json").string());
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error(), FetchError::Unreadable);
}

// A fake `curl` first on the PATH records its arguments, one a line, and answers as told.
class FakeCurl {
public:
    // The guard is set up in the initializer list, before the body changes PATH. The member dir is
    // declared ahead of it and so already exists when its path is used below.
    FakeCurl() : guard_({"PATH"}) {
        // Copied into a string because setenv may invalidate the pointer from getenv. The old
        // directories stay on the PATH since the script itself needs `cat`; the fallback serves
        // when PATH is unset.
        const std::string old = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
        ::setenv("PATH", (dir.path().string() + ":" + old).c_str(), 1);
    }
    // May be called again to change the reply: body and script are overwritten, and the next fetch
    // picks them up.
    void answer(const std::string& body, int status) {
        // The body lives in its own file, so quotes and bytes such as "\xff\xfe" need no shell
        // escaping.
        test::write_file(dir / "body", body);
        // The arguments are written before the body is sent, and ">" replaces the earlier record,
        // so argv() shows the latest run only. The exit status comes last, which lets a row
        // deliver a good body and still fail.
        test::write_file(dir / "curl", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                           (dir / "argv").string() + "'\ncat '" + (dir / "body").string() +
                                           "'\nexit " + std::to_string(status) + "\n");
        ::chmod((dir / "curl").c_str(), 0755);
    }
    // Empty if the script has not run yet, so a fetch that never reached `curl` shows up as a
    // failed comparison.
    std::string argv() const { return files::read_text(dir / "argv").value_or(""); }
    test::TempDir dir;

private:
    test::EnvGuard guard_;
};

TEST(UpdateFetch, HttpThroughCurl) {
    FakeCurl curl;
    curl.answer(R"({"version":"1.4.0"})", 0);
    // The leading space is deliberate test input: the endpoint must still be recognised as http.
    const std::string endpoint = " https://updates.example/version.json";
    const auto got = update::fetch(endpoint);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->version, "1.4.0");
    // The endpoint goes over as configured, untrimmed, after the fixed arguments.
    EXPECT_EQ(curl.argv(), "-fsSL\n--max-time\n5\n-A\nQuillery/1.3.0\n https://updates.example/version.json\n");

    // A non-zero status outweighs a valid body. With status 0, bytes that are not UTF-8 count as
    // Unreachable, while proper text that is not a version file counts as Unreadable.
    const struct {
        std::string body;
        int status;
        FetchError error;
    } failures[] = {
        {R"({"version":"1.4.0"})", 22, FetchError::Unreachable},
        {"\xff\xfe", 0, FetchError::Unreachable},
        {"<html>", 0, FetchError::Unreadable},
    };
    for (const auto& row : failures) {
        curl.answer(row.body, row.status);
        const auto failed = update::fetch("http://updates.example/v");
        ASSERT_FALSE(failed.has_value()) << row.body;
        EXPECT_EQ(failed.error(), row.error) << row.body;
    }
}

TEST(UpdateFetch, NoCurlIsUnreachable) {
    test::EnvGuard guard({"PATH"});
    // An empty directory as the whole PATH makes sure that no installed `curl` is found. The
    // missing program is reported with the same error as a missing connection.
    test::TempDir empty;
    ::setenv("PATH", empty.path().c_str(), 1);
    const auto got = update::fetch("https://updates.example/v");
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), FetchError::Unreachable);
}

// The second field of Finished decides whether quiet outcomes are told: with false, an equal
// version or a failed fetch gives no text, with true each gets one. A newer version is shown
// either way.
TEST(UpdateTexts, OutcomesByKindAndLanguage) {
    using update::Finished;
    const Dispo newer{"1.4.0", "", "", ""};
    // The same number as the program's own version, hence not newer.
    const Dispo same{"1.3.0", "", "", ""};
    const struct {
        Finished finished;
        // None means that there is nothing to show, which differs from an empty text.
        std::optional<std::string> english;
        std::optional<std::string> french;
    } rows[] = {
        {{newer, false, {}}, "Quillery 1.4.0 is available… (Help menu)", "Quillery 1.4.0 est disponible… (menu Aide)"},
        {{newer, true, {}}, "Quillery 1.4.0 is available… (Help menu)", "Quillery 1.4.0 est disponible… (menu Aide)"},
        {{same, false, {}}, std::nullopt, std::nullopt},
        {{same, true, {}}, "Quillery 1.3.0 is up to date.", "Quillery 1.3.0 est à jour."},
        {{std::unexpected(FetchError::Unreachable), false, {}}, std::nullopt, std::nullopt},
        {{std::unexpected(FetchError::Unreachable), true, {}}, "Could not check for updates (no connection?).",
         "Impossible de vérifier les mises à jour (pas de connexion\u00a0?)."},
        {{std::unexpected(FetchError::Unreadable), true, {}},
         "Could not check for updates: the server's response could not be read.",
         "Impossible de vérifier les mises à jour\u00a0: réponse illisible du serveur."},
        {{std::unexpected(FetchError::Unreachable), false, std::string("Resource temporarily unavailable")},
         "Could not start the update check: Resource temporarily unavailable.",
         "Impossible de lancer la vérification des mises à jour\u00a0: Resource temporarily unavailable."},
    };
    // In the last row the third field holds a start error. It is shown even though the second
    // field is false, and it replaces the text for the Unreachable result beside it.
    for (const auto& row : rows) {
        EXPECT_EQ(update::status_text(row.finished, true), row.english);
        // The French texts have a non-breaking space before the colon and the question mark; an
        // ordinary space there would fail the comparison.
        EXPECT_EQ(update::status_text(row.finished, false), row.french);
    }
}

}  // namespace
