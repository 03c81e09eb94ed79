// Reading the metadata record kept beside each backup copy.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/secours/secours.h"
#include "core/lang/lang.h"

namespace quillery {
namespace {

using secours::Meta;
using testing::HasSubstr;

TEST(BackupMeta, WrittenFormReadsBack) {
    const Meta saved_doc{0x1a2b3c4d5e6f7788u, "Ma Famille \"Test\"", "/home/ada/Fonts/é.quillery", 1700000000u,
                         4294967295u};
    const Meta never_saved{7, "Sans titre", std::nullopt, 0, 42};
    EXPECT_EQ(secours::meta_text(never_saved),
              "{\n  \"id\": 7,\n  \"family\": \"Sans titre\",\n  \"path\": null,\n  \"saved\": 0,\n  \"pid\": 42\n}");
    for (const Meta& meta : {saved_doc, never_saved}) {
        auto back = secours::read_meta(false, secours::meta_text(meta));
        ASSERT_TRUE(back.has_value()) << back.error();
        EXPECT_EQ(*back, meta);
    }
}

TEST(BackupMeta, AcceptedTexts) {
    struct Case {
        const char* text;
        Meta expected;
    };
    const Case cases[] = {
        {R"({"id":1,"family":"F","saved":5})", {1, "F", std::nullopt, 5, 0}},
        {R"({"saved":5,"family":"F","id":1,"path":null})", {1, "F", std::nullopt, 5, 0}},
        {R"({"id":1,"family":"F","path":"/p","saved":5,"pid":4294967295})", {1, "F", "/p", 5, 4294967295u}},
        {R"({"id":18446744073709551615,"family":"","saved":0})", {18446744073709551615u, "", std::nullopt, 0, 0}},
        {R"({"id":1,"x":{"y":[1,2,{"z":null}]},"family":"F","more":true,"saved":5})", {1, "F", std::nullopt, 5, 0}},
        {"[1,\"F\",null,5]", {1, "F", std::nullopt, 5, 0}},
        {"[1,\"F\",\"/p\",5,9]", {1, "F", "/p", 5, 9}},
        {" \n\t{\"id\":1,\"family\":\"F\",\"saved\":5} \r\n", {1, "F", std::nullopt, 5, 0}},
    };
    for (const Case& c : cases) {
        auto meta = secours::read_meta(false, c.text);
        ASSERT_TRUE(meta.has_value()) << c.text << ": " << meta.error();
        EXPECT_EQ(*meta, c.expected) << c.text;
    }
}

TEST(BackupMeta, RejectedTextsAndTheirMessages) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"id":1,"saved":5})", "missing field `family`"},
        {R"({"id":1,"family":"F"})", "missing field `saved`"},
        {R"({"saved":5})", "missing field `id`"},
        {R"({"id":1,"family":"F","saved":1.7e9})", "invalid type: floating point"},
        {R"({"id":-1,"family":"F","saved":5})", "invalid value: integer `-1`"},
        {R"({"id":"1f","family":"F","saved":5})", "invalid type: string \"1f\""},
        {R"({"id":1,"family":"F","saved":5,"pid":4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"id":1,"family":"F","saved":5,"id":1})", "duplicate field `id`"},
        {R"({"id":1,"family":null,"saved":5})", "invalid type: null, expected a string"},
        {"[1,\"F\",null]", "invalid length 3, expected struct Meta with 5 elements"},
        {"[1,\"F\",null,5,0,0]", "trailing characters"},
        {"[1,\"F\",null,5,]", "trailing comma"},
        {R"({"id":1,"family":"F","saved":5} x)", "trailing characters"},
        {R"({"id":1,"family":"F","saved":5}{})", "trailing characters"},
        {"\"meta\"", "invalid type: string \"meta\", expected struct Meta"},
        {"", "EOF while parsing a value"},
    };
    for (const auto& [text, message] : cases) {
        // The reader's English words, which other JSON tools share.
        auto meta = secours::read_meta(true, text);
        ASSERT_FALSE(meta.has_value()) << text;
        EXPECT_THAT(meta.error(), HasSubstr(message)) << text;
    }
}

}  // namespace
}  // namespace quillery
