// The shared behaviour of every GPX node: attaching, inserting, validating, removing, copying.
#include "overlays/gpx/node.h"

#include "overlays/gpx/report.h"

#include <algorithm>

namespace gpx {

std::set<Node*> g_gpxNodes;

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

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

Node::Node(Node* parent, std::string name, std::int32_t kind, bool mandatory)
    : name_(std::move(name)), kind_(kind), mandatory_(mandatory), parent_(parent)
{
}

const std::vector<Node*>& Node::NoNodes() noexcept
{
    static const std::vector<Node*> none;
    return none;
}

Node::Links& Node::MadeLinks()
{
    if (links_ == nullptr) links_ = std::make_unique<Links>();
    return *links_;
}

std::vector<Node*>& Node::ListOfKind(std::int32_t kind)
{
    Links& links = MadeLinks();
    return kind == kAttribute ? links.attributes : links.elements;
}

void Node::Declare(std::initializer_list<Node*> children) { MadeLinks().known.assign(children); }

bool Node::IsPresent(std::string_view name, std::int32_t kind) const
{
    if (links_ == nullptr) return false;
    if (kind == kAttribute && links_->attributes.size() > kScannedAttributeCount) {
        auto& names = links_->attributeNames;
        if (names == nullptr) {
            names = std::make_unique<std::unordered_set<std::string>>();
            for (const Node* attribute : links_->attributes) names->insert(Folded(attribute->Name()));
        }
        return names->contains(Folded(name));
    }
    const auto& list = kind == kAttribute ? links_->attributes : links_->elements;
    return std::any_of(list.begin(), list.end(), [&](const Node* n) { return EqualsNoCase(n->Name(), name); });
}

void Node::InsertChild(Node* node, Node* position, Report* report)
{
    auto& list = ListOfKind(node->Kind());
    if (node->Kind() == kAttribute && links_->attributeNames != nullptr) links_->attributeNames->insert(Folded(node->Name()));
    if (position != nullptr) {
        const auto at = std::find(list.begin(), list.end(), position);
        if (at != list.end()) {
            list.insert(at, node);
            return;
        }
        if (report != nullptr) report->Message(node, kReportInsertBeforeNotFound, {});
    }
    list.push_back(node);
}

Node* Node::AddChild(const std::string& name, std::int32_t kind, Report* report)
{
    return AddChildAt(nullptr, name, kind, report);
}

Node* Node::AttachToParent(Report* report) { return AttachAt(nullptr, report); }

Node* Node::AddChildAt(Node* position, const std::string& name, std::int32_t kind, Report* report)
{
    // A known child answers only to its own kind: a "lat" element must not overwrite the "lat"
    // attribute of a way point; it is kept as an unknown element instead.
    for (Node* known : KnownChildren())
        if (known->Kind() == kind && EqualsNoCase(known->Name(), name)) return known->AttachAt(position, report);

    if (report != nullptr && !HasExtensionsAncestor(this)) report->Message(this, kReportUnknownChild, name);
    Node* plain = Register(new Node(this, name, kind, false));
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
    if (parent_->IsPresent(name_, kind_)) {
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
    if (links_ == nullptr) return valid;
    for (const Node* known : links_->known) {
        if (!known->IsMandatory() || IsPresent(known->Name(), known->Kind())) continue;
        if (report != nullptr) report->Message(this, kReportMandatoryMissing, {});
        valid = false;
    }
    for (Node* attribute : links_->attributes) valid = attribute->Validate(report) && valid;
    for (Node* element : links_->elements) valid = element->Validate(report) && valid;
    return valid;
}

bool Node::RemoveChild(Node* child, Report* report)
{
    bool removed = false;
    const auto unlink = [&](std::vector<Node*>& list, bool element) {
        for (auto it = list.begin(); it != list.end();) {
            if (child != nullptr && *it != child) {
                ++it;
                continue;
            }
            (*it)->SetValue({});
            if (element) (*it)->RemoveChild(nullptr, nullptr);
            it = list.erase(it);
            removed = true;
        }
    };
    if (links_ != nullptr) {
        const std::size_t attributes = links_->attributes.size();
        unlink(links_->attributes, false);
        if (links_->attributes.size() != attributes) links_->attributeNames.reset();
        unlink(links_->elements, true);
        for (Node* known : links_->known) known->RemoveItem(child);
    }
    if (!removed && child != nullptr && report != nullptr) report->Message(this, kReportRemoveUnknown, child->Name());
    return removed;
}

bool Node::RemoveItem(Node*) { return false; }

void DeleteAllNodes()
{
    // Destructors never touch the registry, so it can be walked while its nodes go.
    for (Node* node : g_gpxNodes) delete node;
    g_gpxNodes.clear();
}

}  // namespace gpx
