// Every test of the application starts on a thread that speaks the application's default
// language (English): a test that changed the language, directly or through an App made
// with other settings, does not decide the language of the tests after it.
#include <gtest/gtest.h>

#include "core/lang/lang.h"

namespace quillery {
namespace {

class DefaultLanguage final : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { lang::set_english(true); }
};

const bool installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new DefaultLanguage);
    return true;
}();

}  // namespace
}  // namespace quillery
