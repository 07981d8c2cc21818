// The element classes of GPX 1.1: each declares the children the schema gives it, as member
// nodes in schema order, so the imports reach a way point's latitude as wpt->lat. A child that
// may repeat is a List<T>: the list itself never stands in the document; attaching it makes a
// new registered T per occurrence, kept in items in document order.
#pragma once

#include "overlays/gpx/node.h"
#include "overlays/gpx/values.h"

#include <algorithm>

namespace gpx {

template <class T>
class List : public Node {
public:
    using Node::Node;
    ~List() override = default;

    Node* AttachAt(Node* position, Report* report) override
    {
        T* item = Register(new T(parent_, name_, kind_, mandatory_));
        if (parent_ != nullptr) parent_->InsertChild(item, position, report);
        const auto at = position != nullptr ? std::find(items_.begin(), items_.end(), position) : items_.end();
        items_.insert(at, item);
        return item;
    }

    bool RemoveItem(Node* item) override
    {
        const auto before = items_.size();
        if (item == nullptr)
            items_.clear();
        else
            std::erase(items_, item);
        return items_.size() != before;
    }

    // A new item, attached at the end: the way an export adds a way point.
    T* Attach() { return static_cast<T*>(AttachAt(nullptr, nullptr)); }
    const std::vector<T*>& Items() const noexcept { return items_; }

private:
    std::vector<T*> items_;
};

// The constructor every element class shares, so that a List can make its items.
#define GPX_ELEMENT_CONSTRUCTOR(Class) Class(Node* parent, std::string name, std::int32_t kind, bool mandatory)

class Link : public Node {
public:
    GPX_ELEMENT_CONSTRUCTOR(Link);
    URI href;
    String text, type;
};

class EMail : public Node {
public:
    GPX_ELEMENT_CONSTRUCTOR(EMail);
    String id, domain;
};

class Person : public Node {
public:
    GPX_ELEMENT_CONSTRUCTOR(Person);
    String name;
    EMail email;
    Link link;
};

class Copyright : public Node {
public:
    GPX_ELEMENT_CONSTRUCTOR(Copyright);
    String author;
    Unsigned year;
    URI license;
};

class Bounds : public Node {
public:
    GPX_ELEMENT_CONSTRUCTOR(Bounds);
    Latitude minlat;
    Longitude minlon;
    Latitude maxlat;
    Longitude maxlon;
};

// A way point, route point or track point (the name of its list says which).
class WPT : public Node {
public:
    GPX_ELEMENT_CONSTRUCTOR(WPT);
    Latitude lat;
    Longitude lon;
    Decimal ele;
    DateTime time;
    Degrees magvar;
    Decimal geoidheight;
    String name, cmt, desc, src, sym, type;
    Fix fix;
    Unsigned sat;
    Decimal hdop, vdop, pdop, ageofdgpsdata;
    DGPSStation dgpsid;
    List<Link> link;
};

class TRKSeg : public Node {
public:
    GPX_ELEMENT_CONSTRUCTOR(TRKSeg);
    Extensions extensions;
    List<WPT> trkpt;
};

// What routes and tracks share: their descriptive children and links. Each adds its list of
// points ("rtept") or segments ("trkseg"), which the schema places before the links.
class PathElement : public Node {
public:
    String name, cmt, desc, src;
    Unsigned number;
    String type;
    Extensions extensions;
    List<Link> link;

protected:
    GPX_ELEMENT_CONSTRUCTOR(PathElement);
    void DeclareWithParts(Node* parts);
};

class RTE : public PathElement {
public:
    GPX_ELEMENT_CONSTRUCTOR(RTE);
    List<WPT> rtept;
};

class TRK : public PathElement {
public:
    GPX_ELEMENT_CONSTRUCTOR(TRK);
    List<TRKSeg> trkseg;
};

class Metadata : public Node {
public:
    GPX_ELEMENT_CONSTRUCTOR(Metadata);
    String name, desc;
    Person author;
    Copyright copyright;
    DateTime time;
    String keywords;
    Bounds bounds;
    Extensions extensions;
    List<Link> link;
};

// The document root: an element named "gpx", mandatory, without parent.
class GPX : public Node {
public:
    GPX();
    String version, creator;
    Metadata metadata;
    Extensions extensions;
    List<WPT> wpt;
    List<RTE> rte;
    List<TRK> trk;
};

#undef GPX_ELEMENT_CONSTRUCTOR

}  // namespace gpx
