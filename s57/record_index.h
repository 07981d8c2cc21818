// Tavrik::RecordIndex: the records of one kind of a decoded cell by record identifier (RCID), as a
// sorted list of (identifier, record) pairs. It points to records its reader owns and owns none.
// A cell's index is built once from its records and changed only by the few insertions and
// deletions of its update files, so one list searched by halves serves it in a quarter of the
// memory of a tree of 64-byte nodes; on decoding, fresh heap pages are what the time goes to.
#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Tavrik {

template <class Record>
class RecordIndex {
 public:
  using value_type = std::pair<uint32_t, Record*>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  // Indexes `records` (anything holding pointers to records with an RCID); where two records
  // share an identifier, the later one is kept, as assigning them one by one would.
  template <class List>
  void Assign(const List& records) {
    entries_.clear();
    entries_.reserve(records.size());
    for (const auto& record : records) entries_.emplace_back(record->RCID, &*record);
    // Cells usually list their records by ascending identifier; the stable sort would still take
    // a buffer of fresh memory the size of the list.
    const auto byIdentifier = [](const value_type& a, const value_type& b) { return a.first < b.first; };
    if (!std::is_sorted(entries_.begin(), entries_.end(), byIdentifier))
      std::stable_sort(entries_.begin(), entries_.end(), byIdentifier);
    // Keeps the last of each run of equal identifiers.
    auto kept = entries_.begin();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (kept != entries_.begin() && std::prev(kept)->first == it->first) {
        *std::prev(kept) = *it;
      } else {
        *kept++ = *it;
      }
    }
    entries_.erase(kept, entries_.end());
  }

  iterator find(uint32_t rcid) noexcept { return Find(entries_, rcid); }
  const_iterator find(uint32_t rcid) const noexcept { return Find(entries_, rcid); }
  // The record of `rcid`, inserted as null when there is none.
  Record*& operator[](uint32_t rcid) {
    iterator it = LowerBound(entries_, rcid);
    if (it == entries_.end() || it->first != rcid) it = entries_.insert(it, value_type(rcid, nullptr));
    return it->second;
  }
  Record* at(uint32_t rcid) const {
    const const_iterator it = find(rcid);
    if (it == entries_.end()) throw std::out_of_range("no record with this RCID");
    return it->second;
  }
  size_t count(uint32_t rcid) const noexcept { return find(rcid) == entries_.end() ? 0 : 1; }
  void erase(const_iterator it) { entries_.erase(it); }
  void clear() noexcept { entries_.clear(); }
  size_t size() const noexcept { return entries_.size(); }
  bool empty() const noexcept { return entries_.empty(); }
  iterator begin() noexcept { return entries_.begin(); }
  iterator end() noexcept { return entries_.end(); }
  const_iterator begin() const noexcept { return entries_.begin(); }
  const_iterator end() const noexcept { return entries_.end(); }

 private:
  template <class Entries>
  static auto LowerBound(Entries& entries, uint32_t rcid) noexcept {
    return std::lower_bound(entries.begin(), entries.end(), rcid,
                            [](const value_type& entry, uint32_t id) { return entry.first < id; });
  }
  template <class Entries>
  static auto Find(Entries& entries, uint32_t rcid) noexcept {
    const auto it = LowerBound(entries, rcid);
    return it != entries.end() && it->first == rcid ? it : entries.end();
  }

  std::vector<value_type> entries_;  // ascending by identifier, one entry per identifier
};

}  // namespace Tavrik
