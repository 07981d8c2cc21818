// The index of a cell's records by RCID: built from records in any order, with the later of two
// records of one identifier kept, and kept sorted through the insertions and deletions of updates.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "s57/record_index.h"
#include "s57/s57_records.h"

namespace {

using Tavrik::RecordIndex;
using Tavrik::S57FeatureRecord;

std::vector<std::unique_ptr<S57FeatureRecord>> Records(const std::vector<uint32_t>& ids) {
  std::vector<std::unique_ptr<S57FeatureRecord>> records;
  for (const uint32_t id : ids) {
    records.push_back(std::make_unique<S57FeatureRecord>());
    records.back()->RCID = id;
    records.back()->RVER = static_cast<uint16_t>(records.size());  // tells duplicates apart
  }
  return records;
}

std::vector<uint32_t> Ids(const RecordIndex<S57FeatureRecord>& index) {
  std::vector<uint32_t> ids;
  for (const auto& [id, record] : index) {
    EXPECT_EQ(record->RCID, id);
    ids.push_back(id);
  }
  return ids;
}

TEST(RecordIndexTest, AssignSortsAndKeepsTheLaterOfEqualIdentifiers) {
  const auto records = Records({7, 3, 9, 3, 1, 9, 9});
  RecordIndex<S57FeatureRecord> index;
  index.Assign(records);
  EXPECT_EQ(Ids(index), (std::vector<uint32_t>{1, 3, 7, 9}));
  EXPECT_EQ(index.at(3)->RVER, 4);
  EXPECT_EQ(index.at(9)->RVER, 7);
  EXPECT_EQ(index.count(2), 0u);
  EXPECT_THROW(index.at(2), std::out_of_range);

  index.Assign(Records({}));
  EXPECT_TRUE(index.empty());
}

TEST(RecordIndexTest, InsertionsAndDeletionsKeepTheOrder) {
  auto records = Records({10, 20, 30});
  RecordIndex<S57FeatureRecord> index;
  index.Assign(records);
  auto added = Records({25, 5, 40});
  for (const auto& record : added) index[record->RCID] = record.get();
  EXPECT_EQ(Ids(index), (std::vector<uint32_t>{5, 10, 20, 25, 30, 40}));
  index.erase(index.find(20));
  EXPECT_EQ(index.find(20), index.end());
  EXPECT_EQ(Ids(index), (std::vector<uint32_t>{5, 10, 25, 30, 40}));
  // Assigning an identifier that is there replaces its record in place.
  index[25] = records[0].get();
  EXPECT_EQ(index.size(), 5u);
  EXPECT_EQ(index.at(25), records[0].get());
}

}  // namespace
