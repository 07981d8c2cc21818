// The schema children of each element class, declared in schema order: AddChild searches them
// in this order and Validate checks the mandatory ones.
#include "overlays/gpx/elements.h"

namespace gpx {

namespace {

constexpr bool kMandatory = true;
constexpr bool kOptional = false;

}  // namespace

Link::Link(Node* parent, std::string name, std::int32_t kind, bool mandatory)
    : Node(parent, std::move(name), kind, mandatory),
      href(this, "href", kAttribute, kMandatory),
      text(this, "text", kElement, kOptional),
      type(this, "type", kElement, kOptional)
{
    Declare({&href, &text, &type});
}

EMail::EMail(Node* parent, std::string name, std::int32_t kind, bool mandatory)
    : Node(parent, std::move(name), kind, mandatory),
      id(this, "id", kAttribute, kMandatory),
      domain(this, "domain", kAttribute, kMandatory)
{
    Declare({&id, &domain});
}

Person::Person(Node* parent, std::string name, std::int32_t kind, bool mandatory)
    : Node(parent, std::move(name), kind, mandatory),
      name(this, "name", kElement, kOptional),
      email(this, "email", kElement, kOptional),
      link(this, "link", kElement, kOptional)
{
    Declare({&this->name, &email, &link});
}

Copyright::Copyright(Node* parent, std::string name, std::int32_t kind, bool mandatory)
    : Node(parent, std::move(name), kind, mandatory),
      author(this, "author", kAttribute, kMandatory),
      year(this, "year", kElement, kOptional),
      license(this, "license", kElement, kOptional)
{
    Declare({&author, &year, &license});
}

Bounds::Bounds(Node* parent, std::string name, std::int32_t kind, bool mandatory)
    : Node(parent, std::move(name), kind, mandatory),
      minlat(this, "minlat", kAttribute, kMandatory),
      minlon(this, "minlon", kAttribute, kMandatory),
      maxlat(this, "maxlat", kAttribute, kMandatory),
      maxlon(this, "maxlon", kAttribute, kMandatory)
{
    Declare({&minlat, &minlon, &maxlat, &maxlon});
}

WPT::WPT(Node* parent, std::string name, std::int32_t kind, bool mandatory)
    : Node(parent, std::move(name), kind, mandatory),
      lat(this, "lat", kAttribute, kMandatory),
      lon(this, "lon", kAttribute, kMandatory),
      ele(this, "ele", kElement, kOptional),
      time(this, "time", kElement, kOptional),
      magvar(this, "magvar", kElement, kOptional),
      geoidheight(this, "geoidheight", kElement, kOptional),
      name(this, "name", kElement, kOptional),
      cmt(this, "cmt", kElement, kOptional),
      desc(this, "desc", kElement, kOptional),
      src(this, "src", kElement, kOptional),
      sym(this, "sym", kElement, kOptional),
      type(this, "type", kElement, kOptional),
      fix(this, "fix", kElement, kOptional),
      sat(this, "sat", kElement, kOptional),
      hdop(this, "hdop", kElement, kOptional),
      vdop(this, "vdop", kElement, kOptional),
      pdop(this, "pdop", kElement, kOptional),
      ageofdgpsdata(this, "ageofdgpsdata", kElement, kOptional),
      dgpsid(this, "dgpsid", kElement, kOptional),
      link(this, "link", kElement, kOptional)
{
    Declare({&lat, &lon, &ele, &time, &magvar, &geoidheight, &this->name, &cmt, &desc, &src, &sym, &type, &fix,
             &sat, &hdop, &vdop, &pdop, &ageofdgpsdata, &dgpsid, &link});
}

TRKSeg::TRKSeg(Node* parent, std::string name, std::int32_t kind, bool mandatory)
    : Node(parent, std::move(name), kind, mandatory),
      extensions(this, "extensions", kElement, kOptional),
      trkpt(this, "trkpt", kElement, kOptional)
{
    Declare({&extensions, &trkpt});
}

PathElement::PathElement(Node* parent, std::string name, std::int32_t kind, bool mandatory)
    : Node(parent, std::move(name), kind, mandatory),
      name(this, "name", kElement, kOptional),
      cmt(this, "cmt", kElement, kOptional),
      desc(this, "desc", kElement, kOptional),
      src(this, "src", kElement, kOptional),
      number(this, "number", kElement, kOptional),
      type(this, "type", kElement, kOptional),
      extensions(this, "extensions", kElement, kOptional),
      link(this, "link", kElement, kOptional)
{
}

void PathElement::DeclareWithParts(Node* parts)
{
    Declare({&this->name, &cmt, &desc, &src, &number, &type, &extensions, parts, &link});
}

RTE::RTE(Node* parent, std::string name, std::int32_t kind, bool mandatory)
    : PathElement(parent, std::move(name), kind, mandatory), rtept(this, "rtept", kElement, kOptional)
{
    DeclareWithParts(&rtept);
}

TRK::TRK(Node* parent, std::string name, std::int32_t kind, bool mandatory)
    : PathElement(parent, std::move(name), kind, mandatory), trkseg(this, "trkseg", kElement, kOptional)
{
    DeclareWithParts(&trkseg);
}

Metadata::Metadata(Node* parent, std::string name, std::int32_t kind, bool mandatory)
    : Node(parent, std::move(name), kind, mandatory),
      name(this, "name", kElement, kOptional),
      desc(this, "desc", kElement, kOptional),
      author(this, "author", kElement, kOptional),
      copyright(this, "copyright", kElement, kOptional),
      time(this, "time", kElement, kOptional),
      keywords(this, "keywords", kElement, kOptional),
      bounds(this, "bounds", kElement, kOptional),
      extensions(this, "extensions", kElement, kOptional),
      link(this, "link", kElement, kOptional)
{
    Declare({&this->name, &desc, &author, &copyright, &time, &keywords, &bounds, &extensions, &link});
}

GPX::GPX()
    : Node(nullptr, "gpx", kElement, kMandatory),
      version(this, "version", kAttribute, kMandatory),
      creator(this, "creator", kAttribute, kMandatory),
      metadata(this, "metadata", kElement, kOptional),
      extensions(this, "extensions", kElement, kOptional),
      wpt(this, "wpt", kElement, kOptional),
      rte(this, "rte", kElement, kOptional),
      trk(this, "trk", kElement, kOptional)
{
    Declare({&version, &creator, &metadata, &extensions, &wpt, &rte, &trk});
}

}  // namespace gpx
