// The element classes of GPX 1.1: each declares the children the schema gives it as members, so
// the imports reach a way point's latitude as wpt->lat, and lists them in schema order in its
// KnownChildren table (elements.cpp).
#pragma once

#include "overlays/gpx/children.h"
#include "overlays/gpx/values.h"

namespace gpx {

// What every element class declares beside its members.
#define GPX_ELEMENT(Class, Base) \
    using Base::Base;            \
    std::span<const ChildEntry> KnownChildren() const noexcept override

class Link : public Node {
public:
    GPX_ELEMENT(Link, Node);
    Slot<URI> href{this};
    Slot<String> text{this}, type{this};
};

class EMail : public Node {
public:
    GPX_ELEMENT(EMail, Node);
    Slot<String> id{this}, domain{this};
};

class Person : public Node {
public:
    GPX_ELEMENT(Person, Node);
    Slot<String> name{this};
    Slot<EMail> email{this};
    Slot<Link> link{this};
};

class Copyright : public Node {
public:
    GPX_ELEMENT(Copyright, Node);
    Slot<String> author{this};
    Slot<Unsigned> year{this};
    Slot<URI> license{this};
};

class Bounds : public Node {
public:
    GPX_ELEMENT(Bounds, Node);
    Slot<Latitude> minlat{this};
    Slot<Longitude> minlon{this};
    Slot<Latitude> maxlat{this};
    Slot<Longitude> maxlon{this};
};

// A way point, route point or track point (the name of its list says which).
class WPT : public Node {
public:
    GPX_ELEMENT(WPT, Node);
    Slot<Latitude> lat{this};
    Slot<Longitude> lon{this};
    Slot<Decimal> ele{this};
    Slot<DateTime> time{this};
    Slot<Degrees> magvar{this};
    Slot<Decimal> geoidheight{this};
    Slot<String> name{this}, cmt{this}, desc{this}, src{this}, sym{this}, type{this};
    Slot<Fix> fix{this};
    Slot<Unsigned> sat{this};
    Slot<Decimal> hdop{this}, vdop{this}, pdop{this}, ageofdgpsdata{this};
    Slot<DGPSStation> dgpsid{this};
    List<Link> link{this};
};

class TRKSeg : public Node {
public:
    GPX_ELEMENT(TRKSeg, Node);
    Slot<Extensions> extensions{this};
    List<WPT> trkpt{this};
};

// What routes and tracks share: their descriptive children and links. Each adds its list of
// points ("rtept") or segments ("trkseg"), which the schema places before the links.
class PathElement : public Node {
public:
    Slot<String> name{this}, cmt{this}, desc{this}, src{this};
    Slot<Unsigned> number{this};
    Slot<String> type{this};
    Slot<Extensions> extensions{this};
    List<Link> link{this};

protected:
    using Node::Node;
};

class RTE : public PathElement {
public:
    GPX_ELEMENT(RTE, PathElement);
    List<WPT> rtept{this};
};

class TRK : public PathElement {
public:
    GPX_ELEMENT(TRK, PathElement);
    List<TRKSeg> trkseg{this};
};

class Metadata : public Node {
public:
    GPX_ELEMENT(Metadata, Node);
    Slot<String> name{this}, desc{this};
    Slot<Person> author{this};
    Slot<Copyright> copyright{this};
    Slot<DateTime> time{this};
    Slot<String> keywords{this};
    Slot<Bounds> bounds{this};
    Slot<Extensions> extensions{this};
    List<Link> link{this};
};

// The document root: an element named "gpx", mandatory, without parent.
class GPX : public Node {
public:
    GPX();
    std::span<const ChildEntry> KnownChildren() const noexcept override;
    Slot<String> version{this}, creator{this};
    Slot<Metadata> metadata{this};
    Slot<Extensions> extensions{this};
    List<WPT> wpt{this};
    List<RTE> rte{this};
    List<TRK> trk{this};
};

#undef GPX_ELEMENT

}  // namespace gpx
