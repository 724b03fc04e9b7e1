#include "texts.h"

#include <gtest/gtest.h>

#include "harness.h"

namespace {

TEST(Texts, BothFormsAreTheSameText) {
  for (std::size_t i = 0; i < renumber::text::all_count; ++i) {
    const renumber::Text& t = *renumber::text::all[i];
    EXPECT_EQ(rt::cp949(t.utf8), t.cp949) << t.utf8;
  }
}

}  // namespace
