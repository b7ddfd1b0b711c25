// tests/kernel/StableListTest.cpp
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/stableList.h"

using Toolbox::StableList;

namespace {

// Entries read back by index across the chunk boundaries (8, 24, 56, ...),
// and none moves while the list grows past them.
TEST(StableList, EntriesKeepTheirIndexAndAddressAsItGrows) {
  StableList<std::string> list;
  EXPECT_TRUE(list.empty());
  std::vector<const std::string*> where;
  // Each entry's address is taken right after it is added, and the second loop compares it once
  // all 1000 are in, so an entry moved by a later chunk would fail there.
  for (int i = 0; i < 1000; ++i) {
    list.push_back("v" + std::to_string(i));
    where.push_back(&list[static_cast<std::size_t>(i)]);
  }
  ASSERT_EQ(1000u, list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ("v" + std::to_string(i), list[i]) << i;
    EXPECT_EQ(where[i], &list[i]) << i;
  }
}

TEST(StableList, SwapMoveAndClear) {
  StableList<std::string> a;
  StableList<std::string> b;
  for (int i = 0; i < 20; ++i) a.push_back(std::to_string(i));
  b.push_back("x");
  // Swapping exchanges whole contents: a ends with b's single entry, b with a's 20.
  a.swap(b);
  ASSERT_EQ(1u, a.size());
  EXPECT_EQ("x", a[0]);
  ASSERT_EQ(20u, b.size());
  EXPECT_EQ("19", b[19]);

  // The list built by the move keeps every entry; index 8 lies past the first chunk boundary.
  StableList<std::string> c(std::move(b));
  EXPECT_EQ(20u, c.size());
  EXPECT_EQ("8", c[8]);

  // After clear, the list starts again at index 0.
  c.clear();
  EXPECT_TRUE(c.empty());
  c.push_back("again");
  EXPECT_EQ("again", c[0]);
}

}  // namespace
