// The free collection's download, with a stand-in `curl` first on the search path: what it
// asks for, what it keeps, and the listing names it refuses to turn into paths.
#include <sys/stat.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "core/references/references.h"
#include "support/env_guard.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using references::CollectionEntry;

TEST(References, EscapesBracketsAndCommasOnly) {
    EXPECT_EQ(references::escape_file_name("Recursive[CASL,CRSV,MONO,slnt,wght].ttf"),
              "Recursive%5BCASL%2CCRSV%2CMONO%2Cslnt%2Cwght%5D.ttf");
    EXPECT_EQ(references::escape_file_name("Pinyon Script-Regular.ttf"), "Pinyon Script-Regular.ttf");
}

TEST(References, ListingNamesTakeObjectsWithStringNames) {
    EXPECT_EQ(references::listing_names(R"([{"name":"A.ttf","size":3},{"name":4},"x",{"type":"file"},{"name":"B.otf"}])"),
              (std::vector<std::string>{"A.ttf", "B.otf"}));
    EXPECT_TRUE(references::listing_names(R"({"name":"A.ttf"})").empty());
    EXPECT_TRUE(references::listing_names("not json").empty());
    EXPECT_TRUE(references::listing_names(R"([{"name":"A.ttf"})").empty());
}

TEST(References, ListingNamesBecomeFileNamesOfTheFolderOnly) {
    struct Case {
        std::string name;
        std::optional<std::string> file;
    };
    const Case cases[] = {
        {"Caveat[wght].ttf", "Caveat[wght].ttf"},
        {"Font-Regular.OTF", "Font-Regular.OTF"},
        {"../../evil.ttf", "evil.ttf"},
        {"/etc/fonts/x.ttf", "x.ttf"},
        {"", std::nullopt},
        {"..", std::nullopt},
        {"/", std::nullopt},
        {"dir/", std::nullopt},
        {".hidden.ttf", std::nullopt},
        {std::string("a\0b.ttf", 7), std::nullopt},
        {"..\\evil.ttf", std::nullopt},
        {"readme.txt", std::nullopt},
        {"font.ttf.sh", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(references::safe_file_name(c.name), c.file) << c.name;
}

// A `curl` that logs its arguments (one per line, a blank line after each run) and answers
// by the first rule whose text the address contains: it copies the rule's file to the
// destination (none for "-") and prints the rule's status; "000" when no rule matches.
class FakeCurl : public ::testing::Test {
protected:
    void SetUp() override {
        const std::filesystem::path script = bin_ / "curl";
        test::write_file(script, R"(#!/bin/sh
for a in "$@"; do printf '%s\n' "$a"; done >> "$FAKE_CURL_LOG"
echo >> "$FAKE_CURL_LOG"
dest=""; prev=""; url=""
for a in "$@"; do
  if [ "$prev" = "-o" ]; then dest="$a"; fi
  prev="$a"; url="$a"
done
while read -r sub status file; do
  case "$url" in
    *"$sub"*)
      if [ "$file" != "-" ]; then cp "$file" "$dest"; fi
      printf '%s' "$status"; exit 0;;
  esac
done < "$FAKE_CURL_RULES"
printf '000'
)");
        ::chmod(script.c_str(), 0755);
        ::setenv("PATH", (bin_.path().string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")).c_str(), 1);
        ::setenv("FAKE_CURL_LOG", (bin_ / "log").c_str(), 1);
        ::setenv("FAKE_CURL_RULES", (bin_ / "rules").c_str(), 1);
        test::write_file(bin_ / "rules", "");
        test::write_file(bin_ / "big", std::string(5000, 'F'));
        test::write_file(bin_ / "small", "<html>moved</html>");
    }
    void rules(const std::string& text) { test::write_file(bin_ / "rules", text); }
    // The arguments of each run.
    std::vector<std::vector<std::string>> runs() const {
        std::vector<std::vector<std::string>> out(1);
        std::string log = test::read_file(bin_ / "log");
        std::size_t start = 0;
        while (start < log.size()) {
            const std::size_t end = log.find('\n', start);
            const std::string line = log.substr(start, end - start);
            if (line.empty()) out.emplace_back();
            else out.back().push_back(line);
            start = end == std::string::npos ? log.size() : end + 1;
        }
        if (out.back().empty()) out.pop_back();
        return out;
    }
    const CollectionEntry entry{"Caveat", "caveat", "Caveat[wght].ttf", "note", "designers",
                                "https://fonts.google.com/specimen/Caveat", 395};
    test::EnvGuard env_{"PATH", "FAKE_CURL_LOG", "FAKE_CURL_RULES"};
    test::TempDir bin_;
    test::TempDir home_;
};

TEST_F(FakeCurl, FetchRunsCurlByArgvWithTimeLimits) {
    rules("/x.ttf 200 " + (bin_ / "big").string() + "\n");
    const std::filesystem::path dest = home_ / "out.ttf";
    EXPECT_EQ(references::fetch("https://example.org/x.ttf", dest), "200");
    ASSERT_EQ(runs().size(), 1u);
    EXPECT_EQ(runs()[0], (std::vector<std::string>{"-sL", "--connect-timeout", "10", "--max-time", "120", "-w",
                                                   "%{http_code}", "-o", dest.string(), "https://example.org/x.ttf"}));
    EXPECT_EQ(test::read_file(dest).size(), 5000u);
}

TEST_F(FakeCurl, DownloadsOnceThenReusesTheKeptFile) {
    rules("Caveat%5Bwght%5D.ttf 200 " + (bin_ / "big").string() + "\nOFL.txt 200 " + (bin_ / "small").string() + "\n");
    auto first = references::download_family(entry, home_ / "references");
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(*first, home_ / "references" / "Caveat[wght].ttf");
    ASSERT_EQ(runs().size(), 2u);
    EXPECT_EQ(runs()[0].back(), std::string(references::raw_host()) + "/google/fonts/main/ofl/caveat/Caveat%5Bwght%5D.ttf");
    EXPECT_TRUE(std::filesystem::exists(home_ / "references" / "caveat-OFL.txt"));
    auto again = references::download_family(entry, home_ / "references");
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *first);
    EXPECT_EQ(runs().size(), 2u) << "the kept file serves without curl";
}

TEST_F(FakeCurl, AMovedFileIsFoundInTheListing) {
    // A tiny error page in place of the font, then a listing with an italic variable font,
    // a hostile name and the static Regular.
    test::write_file(bin_ / "listing", R"([{"name":"Caveat-Italic[wght].ttf"},{"name":"../../../evil[x].ttf"},
        {"name":"OFL.txt"},{"name":"Caveat-Regular.ttf"}])");
    rules("contents/ofl/caveat 200 " + (bin_ / "listing").string() + "\nevil 200 " + (bin_ / "big").string() +
          "\nCaveat-Regular.ttf 200 " + (bin_ / "big").string() + "\nOFL.txt 200 " + (bin_ / "small").string() +
          "\nCaveat%5B 404 " + (bin_ / "small").string() + "\n");
    auto got = references::download_family(entry, home_ / "references");
    ASSERT_TRUE(got) << got.error();
    // The hostile name is cut to its last component: it stays inside the folder.
    EXPECT_EQ(got->parent_path(), home_ / "references");
    EXPECT_EQ(got->filename(), "evil[x].ttf");
    EXPECT_FALSE(std::filesystem::exists(home_ / "references" / "caveat.json")) << "the listing is not kept";
    EXPECT_FALSE(std::filesystem::exists(home_.path().parent_path() / "evil[x].ttf"));
}

TEST_F(FakeCurl, ListingOfOnlyItalicVariablesChoosesTheStaticRegular) {
    test::write_file(bin_ / "listing", R"([{"name":"Caveat-Italic[wght].ttf"},{"name":"Caveat-Regular.ttf"}])");
    rules("contents/ofl/caveat 200 " + (bin_ / "listing").string() + "\nCaveat-Regular.ttf 200 " +
          (bin_ / "big").string() + "\n");
    auto got = references::download_family(entry, home_ / "references");
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->filename(), "Caveat-Regular.ttf");
}

TEST_F(FakeCurl, NoNetworkGivesTheFrenchMessageAndLeavesNothing) {
    auto got = references::download_family(entry, home_ / "references");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(),
              "Caveat : téléchargement impossible (code 000) ; vérifiez la connexion, ou prenez le fichier sur "
              "https://fonts.google.com/specimen/Caveat");
    EXPECT_TRUE(std::filesystem::is_empty(home_ / "references"));
}

TEST_F(FakeCurl, ASecondFailureStillReportsTheFirstStatus) {
    test::write_file(bin_ / "listing", R"([{"name":"Caveat-Regular.ttf"}])");
    rules("contents/ofl/caveat 200 " + (bin_ / "listing").string() + "\nCaveat-Regular.ttf 500 -\nCaveat%5B 404 " +
          (bin_ / "small").string() + "\n");
    auto got = references::download_family(entry, home_ / "references");
    ASSERT_FALSE(got);
    EXPECT_NE(got.error().find("(code 404)"), std::string::npos) << got.error();
}

TEST(References, CurlThatCannotStartIsReported) {
    test::EnvGuard env{"PATH"};
    test::TempDir empty;
    ::setenv("PATH", empty.path().c_str(), 1);
    auto got = references::fetch("https://example.org/x.ttf", empty / "x");
    ASSERT_FALSE(got);
    EXPECT_TRUE(got.error().starts_with("curl : ")) << got.error();
}

}  // namespace
}  // namespace quillery
