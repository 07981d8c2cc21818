// The base node of the in-memory GPX document. Every element and every attribute of a document
// is a Node; the element classes (elements.h) declare their schema children (children.h) and the
// value classes (values.h) check their text. A name the schema does not know becomes a plain
// node, so nothing a file holds is lost on the way back out.
//
// Ownership: a node never deletes the nodes in its lists. A known child that stands once is made
// by its parent's slot on first use and dies with the parent; every other node made on the heap
// (list items, plain nodes for unknown names, the parser's root) is entered into g_gpxNodes, which
// DeleteAllNodes empties. One document is built, used and released at a time, on the UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace gpx {

class Report;

constexpr std::int32_t kAttribute = 0;
constexpr std::int32_t kElement = 1;

// What a node is called and how it stands in its parent. The schema's names are static; a plain
// node keeps its own.
struct NodeEntry {
    std::string name;
    std::int32_t kind;
    bool mandatory;
};

class Node;

// One child the schema gives an element: its name and kind, and how to reach the member of the
// element that stands for it (children.h makes these).
struct ChildEntry : NodeEntry {
    // Makes the child if need be and links it into the owner's list, as Node::AttachAt does.
    Node* (*attach)(Node& owner, const ChildEntry& entry, Node* position, Report* report);
    // Drops the item from a repeating child's list of items; null for a child that stands once.
    bool (*removeItem)(Node& owner, Node* item);
    // The address of the member, by which a member finds its own entry.
    const void* (*member)(const Node& owner);
};

// ASCII case folding: GPX names are compared without regard to case.
bool EqualsNoCase(std::string_view a, std::string_view b) noexcept;

class Node {
public:
    // entry outlives the node: a schema table's entry or the plain node's own.
    Node(Node* parent, const NodeEntry& entry) noexcept;
    virtual ~Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    virtual const std::string& Value() const noexcept { return value_; }
    virtual void SetValue(const std::string& value) { value_ = value; }
    // AddChildAt without a position.
    virtual Node* AddChild(const std::string& name, std::int32_t kind, Report* report);
    // AttachAt without a position.
    virtual Node* AttachToParent(Report* report);
    virtual Node* Parent() const noexcept { return parent_; }
    // Attaches the known child of that name (whatever its kind), or a new plain node when the
    // name is unknown; position, when given, is a node of this node's lists to insert before.
    virtual Node* AddChildAt(Node* position, const std::string& name, std::int32_t kind, Report* report);
    // Links this node into its parent's list of its kind; returns the node that now stands in
    // the document (this one, also when a node of the same name was there already).
    virtual Node* AttachAt(Node* position, Report* report);
    virtual void CopyFrom(const Node& source, Report* report);
    virtual bool Validate(Report* report);
    // Unlinks the given child (every child when null); returns whether anything was unlinked.
    virtual bool RemoveChild(Node* child, Report* report);
    // The children the schema gives this node's class, in schema order: AddChild searches them in
    // this order and Validate checks the mandatory ones.
    virtual std::span<const ChildEntry> KnownChildren() const noexcept { return {}; }

    const std::string& Name() const noexcept { return entry_->name; }
    std::int32_t Kind() const noexcept { return entry_->kind; }
    bool IsMandatory() const noexcept { return entry_->mandatory; }
    // The children of each kind in document order.
    std::span<Node* const> Attributes() const noexcept;
    std::span<Node* const> Elements() const noexcept;

    // Whether the list of the given kind holds a node of that name.
    bool IsPresent(std::string_view name, std::int32_t kind) const;
    // Puts node into this node's list of its kind, before position when that is in the list
    // (reported with code 9 and appended when it is not).
    void InsertChild(Node* node, Node* position, Report* report);

protected:
    const NodeEntry* entry_;
    Node* parent_;
    std::string value_;

private:
    // The children of a node that has any: its attributes, then its elements. Most nodes of a
    // document are values that never have any, so this is made only for a node that gets one,
    // and one list serves both kinds, which keeps a large track's way points small.
    struct Links {
        std::vector<Node*> children;
        std::size_t attributeCount = 0;
        // The case-folded names of the attributes, made once the list is long enough for a scan
        // to cost more than the set: a start tag may carry any number of attributes, and checking
        // each against all before it made reading one element quadratic. Dropped when an
        // attribute goes.
        std::unique_ptr<std::unordered_set<std::string>> attributeNames;
    };

    Links& MadeLinks();

    mutable std::unique_ptr<Links> links_;
};

// The entry of the owner's child whose member stands at that address.
const ChildEntry& EntryOfMember(const Node& owner, const void* member);

// Every node made on the heap by the model or the parser, in the order they were made.
extern std::vector<Node*> g_gpxNodes;

// Deletes every registered node and empties the registry.
void DeleteAllNodes();
// Deletes the nodes registered after the registry held `mark` nodes. A reader that is done with
// an element made since then (its items, its unknown children) drops it this way, so that a
// document read element by element never holds more than the element at hand; the caller has
// unlinked that element from the nodes that stay.
void DeleteNodesMadeSince(std::size_t mark);

// Enters a heap node into the registry and returns it.
template <class T>
T* Register(T* node)
{
    g_gpxNodes.push_back(node);
    return node;
}

}  // namespace gpx
