#include "limit_kinds.h"

#include <gtest/gtest.h>

#include <string>

#include "request_store.h"

namespace {

// The store's list of denial kinds, which fenwastat reports in its order,
// begins with the limits in theirs.
TEST(LimitKindsTest, TheStoreKnowsEveryLimitByItsWordInOrder) {
  for (int i = 0; i < kLimitCount; ++i) {
    const LimitKind& kind = kLimitKinds[i];
    EXPECT_EQ(static_cast<int>(kind.Kind), i);
    if (kind.Kind == Limit::kNone) continue;
    ASSERT_NE(kDenialKinds[i - 1], nullptr);
    EXPECT_EQ(std::string(kDenialKinds[i - 1]), kind.StoreWord);
    EXPECT_NE(std::string(kind.ReplyText), "");
    // A quota's log text names the line of FENWA.SET that denied.
    EXPECT_EQ(kind.Quota, std::string(kind.LogText).empty()) << kind.StoreWord;
  }
}

}  // namespace
