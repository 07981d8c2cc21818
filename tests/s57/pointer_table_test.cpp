// The writer's table of values by object address: every entry found again through growth, an
// entry added twice kept once, and a missing one reported.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "s57/pointer_table.h"

namespace {

using Tavrik::PointerTable;

struct Object {
  int32_t id = 0;
};

TEST(PointerTableTest, FindsEveryEntryThroughGrowth) {
  // Objects apart in memory and neighbours in one array, as nodes and edges lie.
  std::vector<std::unique_ptr<Object>> apart;
  std::vector<Object> neighbours(5000);
  PointerTable<Object, int32_t> table;
  for (int32_t i = 0; i < 5000; ++i) {
    apart.push_back(std::make_unique<Object>());
    table[apart.back().get()] = i;
    table[&neighbours[static_cast<size_t>(i)]] = -i;
  }
  ASSERT_EQ(table.size(), 10000u);
  for (int32_t i = 0; i < 5000; ++i) {
    ASSERT_NE(table.Find(apart[static_cast<size_t>(i)].get()), nullptr);
    EXPECT_EQ(*table.Find(apart[static_cast<size_t>(i)].get()), i);
    EXPECT_EQ(table.at(&neighbours[static_cast<size_t>(i)]), -i);
  }
}

TEST(PointerTableTest, AddsAnObjectOnceAndReportsAMissingOne) {
  Object a, b, missing;
  PointerTable<Object, int32_t> table;
  EXPECT_EQ(table.Find(&a), nullptr) << "an empty table";
  table.Reserve(100);
  const auto [first, added] = table.TryEmplace(&a);
  ASSERT_TRUE(added);
  EXPECT_EQ(*first, 0) << "a new value starts value-initialised";
  *first = 7;
  const auto [again, addedAgain] = table.TryEmplace(&a);
  EXPECT_FALSE(addedAgain);
  EXPECT_EQ(*again, 7);
  table[&b] = 8;
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(table.Find(&missing), nullptr);
  EXPECT_THROW(table.at(&missing), std::out_of_range);
}

}  // namespace
