// The base node of the in-memory GPX document. Every element and every attribute of a document
// is a Node; the element classes (elements.h) declare their schema children as member nodes and
// the value classes (values.h) check their text. A name the schema does not know becomes a plain
// Node, so nothing a file holds is lost on the way back out.
//
// Ownership: a node never deletes the nodes in its lists. Known children are members of their
// parent and die with it; every node made on the heap (list items, plain nodes for unknown names,
// the parser's root) is entered into g_gpxNodes, which DeleteAllNodes empties. One document is
// built, used and released at a time, on the UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace gpx {

class Report;

constexpr std::int32_t kAttribute = 0;
constexpr std::int32_t kElement = 1;

// ASCII case folding: GPX names are compared without regard to case.
bool EqualsNoCase(std::string_view a, std::string_view b) noexcept;

class Node {
public:
    Node(Node* parent, std::string name, std::int32_t kind, bool mandatory);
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
    virtual bool RemoveItem(Node* item);

    const std::string& Name() const noexcept { return name_; }
    std::int32_t Kind() const noexcept { return kind_; }
    bool IsMandatory() const noexcept { return mandatory_; }
    const std::vector<Node*>& Attributes() const noexcept { return links_ ? links_->attributes : NoNodes(); }
    const std::vector<Node*>& Elements() const noexcept { return links_ ? links_->elements : NoNodes(); }
    const std::vector<Node*>& KnownChildren() const noexcept { return links_ ? links_->known : NoNodes(); }

    // Whether the list of the given kind holds a node of that name.
    bool IsPresent(std::string_view name, std::int32_t kind) const;
    // Puts node into this node's list of its kind, before position when that is in the list
    // (reported with code 9 and appended when it is not).
    void InsertChild(Node* node, Node* position, Report* report);

protected:
    // Called by the element classes' constructors with their member children in schema order.
    void Declare(std::initializer_list<Node*> children);
    // The list of that kind, made with the other lists on first use.
    std::vector<Node*>& ListOfKind(std::int32_t kind);

    std::string name_;
    std::int32_t kind_;
    bool mandatory_;
    std::string value_;
    Node* parent_;

private:
    // The lists of a node with children. Most nodes of a document are values that never have
    // any, and a track holds a way point per position with twenty known children: the lists are
    // made only for a node that gets one, which keeps a large track's nodes small.
    struct Links {
        std::vector<Node*> known;
        std::vector<Node*> attributes;
        std::vector<Node*> elements;
        // The case-folded names of the attributes, made once the list is long enough for a scan
        // to cost more than the set: a start tag may carry any number of attributes, and checking
        // each against all before it made reading one element quadratic. Dropped when an
        // attribute goes.
        std::unique_ptr<std::unordered_set<std::string>> attributeNames;
    };

    static const std::vector<Node*>& NoNodes() noexcept;
    Links& MadeLinks();

    mutable std::unique_ptr<Links> links_;
};

// Every node made on the heap by the model or the parser, ordered by address.
extern std::set<Node*> g_gpxNodes;

// Deletes every registered node and empties the registry.
void DeleteAllNodes();

// Enters a heap node into the registry and returns it.
template <class T>
T* Register(T* node)
{
    g_gpxNodes.insert(node);
    return node;
}

}  // namespace gpx
