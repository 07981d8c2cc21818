// The shared behaviour of every GPX node: attaching, inserting, validating, removing, copying.
#include "overlays/gpx/node.h"

#include "overlays/gpx/children.h"
#include "overlays/gpx/report.h"

#include <algorithm>
#include <cstdlib>

namespace gpx {

std::vector<Node*> g_gpxNodes;

namespace {

// Attribute lists up to this length are scanned; longer ones keep a set of their names. Real
// documents carry a handful of attributes per element, so the set is made only for hostile ones.
constexpr std::size_t kScannedAttributeCount = 16;

char FoldAscii(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Folded(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded) c = FoldAscii(c);
    return folded;
}

bool HasExtensionsAncestor(const Node* node) noexcept
{
    for (; node != nullptr; node = node->Parent())
        if (EqualsNoCase(node->Name(), "extensions")) return true;
    return false;
}

// A node whose name the schema does not know: it keeps its own entry. The entry is a base, so that
// it is made before the node that points at it.
struct OwnEntry {
    NodeEntry own;
};

class PlainNode final : private OwnEntry, public Node {
public:
    PlainNode(Node* parent, std::string name, std::int32_t kind)
        : OwnEntry{{std::move(name), kind, false}}, Node(parent, own)
    {
    }
};

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

Node::Node(Node* parent, const NodeEntry& entry) noexcept : entry_(&entry), parent_(parent) {}

const ChildEntry& EntryOfMember(const Node& owner, const void* member)
{
    for (const ChildEntry& known : owner.KnownChildren())
        if (known.member(owner) == member) return known;
    // Members are declared only by the element classes, each listed in its class's table.
    std::abort();
}

const std::string& NoText() noexcept
{
    static const std::string none;
    return none;
}

Node::Links& Node::MadeLinks()
{
    if (links_ == nullptr) links_ = std::make_unique<Links>();
    return *links_;
}

std::span<Node* const> Node::Attributes() const noexcept
{
    if (links_ == nullptr) return {};
    return {links_->children.data(), links_->attributeCount};
}

std::span<Node* const> Node::Elements() const noexcept
{
    if (links_ == nullptr) return {};
    return std::span<Node* const>(links_->children).subspan(links_->attributeCount);
}

bool Node::IsPresent(std::string_view name, std::int32_t kind) const
{
    if (links_ == nullptr) return false;
    if (kind == kAttribute && links_->attributeCount > kScannedAttributeCount) {
        auto& names = links_->attributeNames;
        if (names == nullptr) {
            names = std::make_unique<std::unordered_set<std::string>>();
            for (const Node* attribute : Attributes()) names->insert(Folded(attribute->Name()));
        }
        return names->contains(Folded(name));
    }
    const auto list = kind == kAttribute ? Attributes() : Elements();
    return std::any_of(list.begin(), list.end(), [&](const Node* n) { return EqualsNoCase(n->Name(), name); });
}

void Node::InsertChild(Node* node, Node* position, Report* report)
{
    Links& links = MadeLinks();
    const bool attribute = node->Kind() == kAttribute;
    const auto first = static_cast<std::ptrdiff_t>(attribute ? 0 : links.attributeCount);
    const auto last = static_cast<std::ptrdiff_t>(attribute ? links.attributeCount : links.children.size());
    const auto begin = links.children.begin() + first;
    const auto end = links.children.begin() + last;
    auto at = end;
    if (position != nullptr) {
        at = std::find(begin, end, position);
        if (at == end && report != nullptr) report->Message(node, kReportInsertBeforeNotFound, {});
    }
    links.children.insert(at, node);
    if (!attribute) return;
    ++links.attributeCount;
    if (links.attributeNames != nullptr) links.attributeNames->insert(Folded(node->Name()));
}

Node* Node::AddChild(const std::string& name, std::int32_t kind, Report* report)
{
    return AddChildAt(nullptr, name, kind, report);
}

Node* Node::AttachToParent(Report* report) { return AttachAt(nullptr, report); }

Node* Node::AddChildAt(Node* position, const std::string& name, std::int32_t kind, Report* report)
{
    // The first known child of that name answers whatever its kind, so a "lat" element fills a
    // way point's "lat" attribute. Only where a child of the other kind stands already (the
    // attribute came with the start tag) would that overwrite it: the element is then kept as an
    // unknown one beside it, and nothing the file holds is lost.
    for (const ChildEntry& known : KnownChildren()) {
        if (!EqualsNoCase(known.name, name)) continue;
        if (known.kind == kind || !IsPresent(known.name, known.kind)) return known.attach(*this, known, position, report);
        break;
    }

    if (report != nullptr && !HasExtensionsAncestor(this)) report->Message(this, kReportUnknownChild, name);
    Node* plain = Register<Node>(new PlainNode(this, name, kind));
    // Unknown elements are kept in document order even when a name repeats (a logger's repeated
    // private elements, a route point's list of sub-points): each occurrence is its own node.
    // An attribute name stands once per element; a repeated one (only a second "gpx" start tag
    // can bring one) stays outside the document, so that what is written remains well-formed.
    if (kind == kAttribute) return plain->AttachAt(position, report);
    InsertChild(plain, position, report);
    return plain;
}

Node* Node::AttachAt(Node* position, Report* report)
{
    if (parent_ == nullptr) return this;
    if (parent_->IsPresent(Name(), Kind())) {
        if (report != nullptr) report->Message(this, kReportAlreadyPresent, {});
        return this;
    }
    parent_->InsertChild(this, position, report);
    return this;
}

void Node::CopyFrom(const Node& source, Report* report)
{
    SetValue(source.Value());
    for (const Node* attribute : source.Attributes()) AddChild(attribute->Name(), kAttribute, report)->CopyFrom(*attribute, report);
    for (const Node* element : source.Elements()) AddChild(element->Name(), kElement, report)->CopyFrom(*element, report);
}

bool Node::Validate(Report* report)
{
    bool valid = true;
    for (const ChildEntry& known : KnownChildren()) {
        if (!known.mandatory || IsPresent(known.name, known.kind)) continue;
        if (report != nullptr) report->Message(this, kReportMandatoryMissing, {});
        valid = false;
    }
    for (Node* attribute : Attributes()) valid = attribute->Validate(report) && valid;
    for (Node* element : Elements()) valid = element->Validate(report) && valid;
    return valid;
}

bool Node::RemoveChild(Node* child, Report* report)
{
    bool removed = false;
    if (links_ != nullptr) {
        auto& list = links_->children;
        for (std::size_t i = 0; i < list.size();) {
            Node* node = list[i];
            if (child != nullptr && node != child) {
                ++i;
                continue;
            }
            node->SetValue({});
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            if (i < links_->attributeCount) {
                --links_->attributeCount;
                links_->attributeNames.reset();
            } else {
                node->RemoveChild(nullptr, nullptr);
            }
            removed = true;
        }
        for (const ChildEntry& known : KnownChildren())
            if (known.removeItem != nullptr) known.removeItem(*this, child);
    }
    if (!removed && child != nullptr && report != nullptr) report->Message(this, kReportRemoveUnknown, child->Name());
    return removed;
}

void DeleteAllNodes()
{
    // Destructors never touch the registry, so it can be walked while its nodes go.
    for (Node* node : g_gpxNodes) delete node;
    g_gpxNodes.clear();
}

void DeleteNodesMadeSince(std::size_t mark)
{
    for (std::size_t i = mark; i < g_gpxNodes.size(); ++i) delete g_gpxNodes[i];
    if (mark < g_gpxNodes.size()) g_gpxNodes.resize(mark);
}

}  // namespace gpx
