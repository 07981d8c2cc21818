// The schema children of each element class, in schema order.
#include "overlays/gpx/elements.h"

namespace gpx {

namespace {

// Builds, for the element classes, the tables that tie a child's name in a document to the member
// standing for it, with its kind and whether it must be there. Node::AddChildAt takes the first
// row whose name matches without regard to case, Node::Validate looks for absent mandatory rows,
// and EntryOfMember finds a row by its member's address. That last search aborts when a member has
// no row, so a new member needs one too. The tables are function statics, made on the first call
// and kept until the program exits, so spans and references to rows stay valid.
constexpr bool kMandatory = true;
constexpr bool kOptional = false;

// Node stores the address of its entry and makes no copy, so this one needs static storage. No
// table lists "gpx"; the parser recognises that name itself.
const NodeEntry kRootEntry{"gpx", kElement, kMandatory};

}  // namespace

// A link with a text but no href fails Validate. The kind of a row does not bar the other kind on
// reading: a text="x" attribute fills the text element's member as long as no text element is
// present yet.
std::span<const ChildEntry> Link::KnownChildren() const noexcept
{
    static const ChildEntry children[] = {
        Known<&Link::href>("href", kAttribute, kMandatory),
        Known<&Link::text>("text", kElement, kOptional),
        Known<&Link::type>("type", kElement, kOptional),
    };
    return children;
}

std::span<const ChildEntry> EMail::KnownChildren() const noexcept
{
    // Validate reports once per absent mandatory row, so an email with neither attribute gives two
    // messages and one false result.
    static const ChildEntry children[] = {
        Known<&EMail::id>("id", kAttribute, kMandatory),
        Known<&EMail::domain>("domain", kAttribute, kMandatory),
    };
    return children;
}

// With no mandatory row an empty person is valid. An email or link is checked only once it is
// linked into the person, because Validate descends through the lists of attached children and not
// through the members.
std::span<const ChildEntry> Person::KnownChildren() const noexcept
{
    static const ChildEntry children[] = {
        Known<&Person::name>("name", kElement, kOptional),
        Known<&Person::email>("email", kElement, kOptional),
        Known<&Person::link>("link", kElement, kOptional),
    };
    return children;
}

std::span<const ChildEntry> Copyright::KnownChildren() const noexcept
{
    // The author here is a plain text attribute, while the author in Metadata is a Person element.
    // Each class searches only its own table, so the two do not clash.
    static const ChildEntry children[] = {
        Known<&Copyright::author>("author", kAttribute, kMandatory),
        Known<&Copyright::year>("year", kElement, kOptional),
        Known<&Copyright::license>("license", kElement, kOptional),
    };
    return children;
}

std::span<const ChildEntry> Bounds::KnownChildren() const noexcept
{
    // Every corner is needed: bounds holding only minlat and minlon fail with two messages.
    static const ChildEntry children[] = {
        Known<&Bounds::minlat>("minlat", kAttribute, kMandatory),
        Known<&Bounds::minlon>("minlon", kAttribute, kMandatory),
        Known<&Bounds::maxlat>("maxlat", kAttribute, kMandatory),
        Known<&Bounds::maxlon>("maxlon", kAttribute, kMandatory),
    };
    return children;
}

// One table serves way points, route points and track points, since the name of a point comes from
// the list that holds it. Only lat and lon are mandatory; a point with just those two passes the
// presence check. The link row stands for a List, so a point may carry several, while the other
// rows are slots for a single child.
std::span<const ChildEntry> WPT::KnownChildren() const noexcept
{
    static const ChildEntry children[] = {
        Known<&WPT::lat>("lat", kAttribute, kMandatory),
        Known<&WPT::lon>("lon", kAttribute, kMandatory),
        Known<&WPT::ele>("ele", kElement, kOptional),
        Known<&WPT::time>("time", kElement, kOptional),
        Known<&WPT::magvar>("magvar", kElement, kOptional),
        Known<&WPT::geoidheight>("geoidheight", kElement, kOptional),
        Known<&WPT::name>("name", kElement, kOptional),
        Known<&WPT::cmt>("cmt", kElement, kOptional),
        Known<&WPT::desc>("desc", kElement, kOptional),
        Known<&WPT::src>("src", kElement, kOptional),
        Known<&WPT::sym>("sym", kElement, kOptional),
        Known<&WPT::type>("type", kElement, kOptional),
        Known<&WPT::fix>("fix", kElement, kOptional),
        Known<&WPT::sat>("sat", kElement, kOptional),
        Known<&WPT::hdop>("hdop", kElement, kOptional),
        Known<&WPT::vdop>("vdop", kElement, kOptional),
        Known<&WPT::pdop>("pdop", kElement, kOptional),
        Known<&WPT::ageofdgpsdata>("ageofdgpsdata", kElement, kOptional),
        Known<&WPT::dgpsid>("dgpsid", kElement, kOptional),
        Known<&WPT::link>("link", kElement, kOptional),
    };
    return children;
}

std::span<const ChildEntry> TRKSeg::KnownChildren() const noexcept
{
    // Neither row is mandatory, so a segment without points passes. Row order does not arrange a
    // segment's children: InsertChild keeps them in the order they were attached.
    static const ChildEntry children[] = {
        Known<&TRKSeg::extensions>("extensions", kElement, kOptional),
        Known<&TRKSeg::trkpt>("trkpt", kElement, kOptional),
    };
    return children;
}

// Routes and tracks differ only in their list of parts, which stands before the links.
#define GPX_PATH_CHILDREN(Class, parts)                               \
    Known<&Class::name>("name", kElement, kOptional),                 \
        Known<&Class::cmt>("cmt", kElement, kOptional),               \
        Known<&Class::desc>("desc", kElement, kOptional),             \
        Known<&Class::src>("src", kElement, kOptional),               \
        Known<&Class::number>("number", kElement, kOptional),         \
        Known<&Class::type>("type", kElement, kOptional),             \
        Known<&Class::extensions>("extensions", kElement, kOptional), \
        Known<&Class::parts>(#parts, kElement, kOptional), Known<&Class::link>("link", kElement, kOptional)

std::span<const ChildEntry> RTE::KnownChildren() const noexcept
{
    // The second argument is used twice: as the member, &RTE::rtept, and, turned into a string, as
    // the name looked for in the file, "rtept". Renaming the member would therefore also change
    // which element is recognised.
    static const ChildEntry children[] = {GPX_PATH_CHILDREN(RTE, rtept)};
    return children;
}

std::span<const ChildEntry> TRK::KnownChildren() const noexcept
{
    // Points belong to a segment and have no row here, so a trkpt placed directly under a trk
    // becomes a plain node and not a WPT.
    static const ChildEntry children[] = {GPX_PATH_CHILDREN(TRK, trkseg)};
    return children;
}

#undef GPX_PATH_CHILDREN

std::span<const ChildEntry> Metadata::KnownChildren() const noexcept
{
    static const ChildEntry children[] = {
        Known<&Metadata::name>("name", kElement, kOptional),
        Known<&Metadata::desc>("desc", kElement, kOptional),
        Known<&Metadata::author>("author", kElement, kOptional),
        Known<&Metadata::copyright>("copyright", kElement, kOptional),
        Known<&Metadata::time>("time", kElement, kOptional),
        Known<&Metadata::keywords>("keywords", kElement, kOptional),
        Known<&Metadata::bounds>("bounds", kElement, kOptional),
        Known<&Metadata::extensions>("extensions", kElement, kOptional),
        Known<&Metadata::link>("link", kElement, kOptional),
    };
    return children;
}

// The null parent marks the top of the tree: AttachAt returns at once without linking the node
// anywhere, and the parser's step to the parent at the closing tag leaves it with no current node.
GPX::GPX() : Node(nullptr, kRootEntry) {}

std::span<const ChildEntry> GPX::KnownChildren() const noexcept
{
    // Other attributes of the root, such as xmlns declarations, match no row and are kept as plain
    // nodes, each passed to the report as an unknown child.
    static const ChildEntry children[] = {
        Known<&GPX::version>("version", kAttribute, kMandatory),
        Known<&GPX::creator>("creator", kAttribute, kMandatory),
        Known<&GPX::metadata>("metadata", kElement, kOptional),
        Known<&GPX::extensions>("extensions", kElement, kOptional),
        Known<&GPX::wpt>("wpt", kElement, kOptional),
        Known<&GPX::rte>("rte", kElement, kOptional),
        Known<&GPX::trk>("trk", kElement, kOptional),
    };
    return children;
}

}  // namespace gpx
