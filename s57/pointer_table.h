// Tavrik::PointerTable: values kept by the address of an object, in one array searched by open
// addressing. The cell writer looks up an offset for every node, feature and edge of a cell (tens
// of thousands); a node-based hash map made and freed one allocation per entry, which took a
// seventh of the write. The table is only ever searched, never walked, so its order (which
// follows addresses) never reaches a file.
//
// The table owns its values; the objects behind the keys are the caller's. A null key is not
// allowed: it marks an empty slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Tavrik {

template <class Key, class Value>
class PointerTable {
 public:
  // Makes room for `count` entries without growing again.
  void Reserve(std::size_t count) {
    std::size_t capacity = kMinCapacity;
    while (capacity < count * kSlotsPerEntry) capacity *= 2;
    if (capacity > slots_.size()) Rehash(capacity);
  }

  // The value of `key` and true when it was added now (value-initialised), false when it was
  // there already.
  std::pair<Value*, bool> TryEmplace(const Key* key) {
    if ((count_ + 1) * kSlotsPerEntry > slots_.size()) Rehash(slots_.empty() ? kMinCapacity : 2 * slots_.size());
    Slot& slot = slots_[IndexFor(key)];
    if (slot.key == key) return {&slot.value, false};
    slot.key = key;
    ++count_;
    return {&slot.value, true};
  }
  Value& operator[](const Key* key) { return *TryEmplace(key).first; }

  // The value of `key`, or null when it is not there.
  const Value* Find(const Key* key) const noexcept {
    if (slots_.empty()) return nullptr;
    const Slot& slot = slots_[IndexFor(key)];
    return slot.key == key ? &slot.value : nullptr;
  }
  // The value of `key`; throws std::out_of_range when it is not there, as a map's at() does.
  const Value& at(const Key* key) const {
    const Value* value = Find(key);
    if (value == nullptr) throw std::out_of_range("no entry for this object");
    return *value;
  }

  std::size_t size() const noexcept { return count_; }

 private:
  // At most half the slots are used, so that a search meets an empty slot within a few steps.
  static constexpr std::size_t kSlotsPerEntry = 2;
  static constexpr std::size_t kMinCapacity = 16;

  struct Slot {
    const Key* key = nullptr;
    Value value{};
  };

  // The slot that holds `key`, or the empty slot where it would go.
  std::size_t IndexFor(const Key* key) const noexcept {
    const std::size_t mask = slots_.size() - 1;
    // Fibonacci hashing of the address without its alignment bits spreads neighbouring objects.
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
    std::size_t at = static_cast<std::size_t>(((address >> 3) * 0x9E3779B97F4A7C15ull) >> 20) & mask;
    while (slots_[at].key != nullptr && slots_[at].key != key) at = (at + 1) & mask;
    return at;
  }

  void Rehash(std::size_t capacity) {
    std::vector<Slot> old(capacity);
    old.swap(slots_);
    for (Slot& slot : old) {
      if (slot.key != nullptr) slots_[IndexFor(slot.key)] = std::move(slot);
    }
  }

  std::vector<Slot> slots_;  // a power of two in size, or empty
  std::size_t count_ = 0;
};

}  // namespace Tavrik
