// The schema children of an element class. A child that stands once is a Slot: the node is made
// on first use, so that a way point with twenty possible children costs a pointer for each it
// does not have. A child that may repeat is a List: attaching it makes a new registered item per
// occurrence, kept in document order. Each element class lists its members in a table of
// ChildEntries (Known makes the entries), which is how the parser finds them by name.
#pragma once

#include "overlays/gpx/node.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace gpx {

// The empty text of a child that was never made.
const std::string& NoText() noexcept;

template <class T>
class Slot {
public:
    explicit Slot(Node* owner) noexcept : bits_(reinterpret_cast<std::uintptr_t>(owner) | kOwnerTag) {}
    ~Slot()
    {
        if (!IsOwner()) delete Child();
    }
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

    // The child's text; empty while the child is not made.
    const std::string& Value() const noexcept { return IsOwner() ? NoText() : Child()->Value(); }
    void SetValue(const std::string& value) { Made().SetValue(value); }
    Node* AttachToParent(Report* report) { return Made().AttachToParent(report); }
    Node* AttachAt(Node* position, Report* report) { return Made().AttachAt(position, report); }
    // Reaching into the child makes it, not yet attached to its parent.
    T& operator*() const { return Made(); }
    T* operator->() const { return &Made(); }

    // The parser's way in: the entry is known already, so the owner's table is not searched.
    Node* AttachWith(const NodeEntry& entry, Node* position, Report* report)
    {
        return Made(&entry).AttachAt(position, report);
    }

private:
    // Until the child is made the slot holds its owner, marked in the low bit (nodes are aligned
    // far beyond it); then it holds the child, whose parent is the owner.
    static constexpr std::uintptr_t kOwnerTag = 1;

    bool IsOwner() const noexcept { return (bits_ & kOwnerTag) != 0; }
    T* Child() const noexcept { return reinterpret_cast<T*>(bits_); }

    T& Made(const NodeEntry* entry = nullptr) const
    {
        if (IsOwner()) {
            Node* owner = reinterpret_cast<Node*>(bits_ & ~kOwnerTag);
            T* child = new T(owner, entry != nullptr ? *entry : EntryOfMember(*owner, this));
            bits_ = reinterpret_cast<std::uintptr_t>(child);
        }
        return *Child();
    }

    mutable std::uintptr_t bits_;
};

template <class T>
class List {
public:
    explicit List(Node* owner) noexcept : owner_(owner) {}
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    // A new item linked into the owner's list before position (at the end when null).
    Node* AttachAt(Node* position, Report* report) { return AttachWith(EntryOfMember(*owner_, this), position, report); }
    Node* AttachWith(const NodeEntry& entry, Node* position, Report* report)
    {
        T* item = Register(new T(owner_, entry));
        owner_->InsertChild(item, position, report);
        if (items_ == nullptr) items_ = std::make_unique<std::vector<T*>>();
        const auto at = position != nullptr ? std::find(items_->begin(), items_->end(), position) : items_->end();
        items_->insert(at, item);
        return item;
    }

    // Drops the item (every item when null) from the list; returns whether it was there.
    bool RemoveItem(Node* item)
    {
        if (items_ == nullptr) return false;
        const auto before = items_->size();
        if (item == nullptr)
            items_->clear();
        else
            std::erase(*items_, item);
        return items_->size() != before;
    }

    // A new item, attached at the end: the way an export adds a way point.
    T* Attach() { return static_cast<T*>(AttachAt(nullptr, nullptr)); }
    const std::vector<T*>& Items() const noexcept { return items_ != nullptr ? *items_ : NoItems(); }

private:
    static const std::vector<T*>& NoItems() noexcept
    {
        static const std::vector<T*> none;
        return none;
    }

    Node* owner_;
    // Made with the first item: most way points have no links.
    std::unique_ptr<std::vector<T*>> items_;
};

namespace detail {

template <class>
struct MemberOf;

template <class M, class C>
struct MemberOf<M C::*> {
    using Owner = C;
    using Type = M;
};

template <class>
struct IsList : std::false_type {};

template <class T>
struct IsList<List<T>> : std::true_type {};

}  // namespace detail

// The table entry of the member an element class declares for a schema child.
template <auto Member>
ChildEntry Known(const char* name, std::int32_t kind, bool mandatory)
{
    using Owner = typename detail::MemberOf<decltype(Member)>::Owner;
    using Type = typename detail::MemberOf<decltype(Member)>::Type;
    ChildEntry entry{{name, kind, mandatory}, nullptr, nullptr, nullptr};
    entry.attach = [](Node& owner, const ChildEntry& self, Node* position, Report* report) {
        return (static_cast<Owner&>(owner).*Member).AttachWith(self, position, report);
    };
    if constexpr (detail::IsList<Type>::value)
        entry.removeItem = [](Node& owner, Node* item) { return (static_cast<Owner&>(owner).*Member).RemoveItem(item); };
    entry.member = [](const Node& owner) -> const void* { return &(static_cast<const Owner&>(owner).*Member); };
    return entry;
}

}  // namespace gpx
