// The GPX object model: the schema children of each class, attaching and reporting, value
// checks, removal and the registry.
#include "gpx_test_support.h"

#include <iostream>

namespace Tavrik::test {
namespace {

// "name:A|E[:M]" for each known child in declaration order.
std::string DescribeKnownChildren(const gpx::Node& node)
{
    // Built from what the class declares, not from what is attached, so a node without any
    // children still gives its full list.
    std::string text;
    for (const gpx::ChildEntry& child : node.KnownChildren()) {
        if (!text.empty()) text += ' ';
        text += child.name + (child.kind == gpx::kAttribute ? ":A" : ":E") + (child.mandatory ? ":M" : "");
    }
    return text;
}

TEST_F(GpxTest, KnownChildrenFollowTheSchemaInDeclarationOrder)
{
    // Nothing is attached to this root, yet its single members can be followed down to their own
    // classes, as the metadata lines below do.
    gpx::GPX root;
    EXPECT_EQ(DescribeKnownChildren(root), "version:A:M creator:A:M metadata:E extensions:E wpt:E rte:E trk:E");
    EXPECT_EQ(DescribeKnownChildren(*root.metadata),
              "name:E desc:E author:E copyright:E time:E keywords:E bounds:E extensions:E link:E");
    EXPECT_EQ(DescribeKnownChildren(*root.metadata->author), "name:E email:E link:E");
    EXPECT_EQ(DescribeKnownChildren(*root.metadata->author->email), "id:A:M domain:A:M");
    EXPECT_EQ(DescribeKnownChildren(*root.metadata->copyright), "author:A:M year:E license:E");
    EXPECT_EQ(DescribeKnownChildren(*root.metadata->bounds), "minlat:A:M minlon:A:M maxlat:A:M maxlon:A:M");
    EXPECT_EQ(DescribeKnownChildren(*root.metadata->author->link), "href:A:M text:E type:E");
    // wpt, rte and trk are lists, so an item has to be attached before there is a node to
    // describe.
    gpx::WPT* wpt = root.wpt.Attach();
    EXPECT_EQ(DescribeKnownChildren(*wpt),
              "lat:A:M lon:A:M ele:E time:E magvar:E geoidheight:E name:E cmt:E desc:E src:E sym:E type:E fix:E "
              "sat:E hdop:E vdop:E pdop:E ageofdgpsdata:E dgpsid:E link:E");
    gpx::RTE* rte = root.rte.Attach();
    EXPECT_EQ(DescribeKnownChildren(*rte), "name:E cmt:E desc:E src:E number:E type:E extensions:E rtept:E link:E");
    gpx::TRK* trk = root.trk.Attach();
    EXPECT_EQ(DescribeKnownChildren(*trk), "name:E cmt:E desc:E src:E number:E type:E extensions:E trkseg:E link:E");
    EXPECT_EQ(DescribeKnownChildren(*trk->trkseg.Attach()), "extensions:E trkpt:E");
    // The value classes know no children; the route point takes its list's name.
    EXPECT_EQ(DescribeKnownChildren(*wpt->lat), "");
    EXPECT_EQ(rte->rtept.Attach()->Name(), "rtept");
}

TEST_F(GpxTest, ReportCodesHaveTheirTexts)
{
    // The codes in use run from 0 to 9; one above and one below that range get the fallback text.
    const std::vector<std::pair<int, std::string>> table = {
        {0, "Ok"},
        {1, "Trying to add an already present node, ignored"},
        {2, "Unknown child node added"},
        {3, "Mandatory node is missing"},
        {4, "Trying to remove an unknown child node, ignored"},
        {5, "Node has an incorrect value"},
        {6, "GPX source contains a double gpx element"},
        {7, "GPX source contains no gpx element"},
        {8, "GPX source has a misformed layout"},
        {9, "Insert before node not found, added"},
        {10, "Unknown warning"},
        {-1, "Unknown warning"},
    };
    for (const auto& [code, text] : table) EXPECT_EQ(gpx::ReportText(code), text) << code;
}

TEST_F(GpxTest, ReportCerrPrintsOneLinePerMessage)
{
    gpx::GPX root;
    gpx::RTE* rte = root.rte.Attach();
    std::ostringstream captured;
    // The standard error stream writes into the local buffer from here on. It has to be given its
    // old buffer back before captured goes out of scope, or later output would go to a destroyed
    // object.
    std::streambuf* old = std::cerr.rdbuf(captured.rdbuf());
    gpx::ReportCerr report;
    // The line names the parent, and the name of the child it did not know follows as the
    // message's text.
    rte->AddChild("foo", gpx::kElement, &report);
    // The word at the start follows the node's kind, and an empty text leaves off the colon and
    // what comes after it.
    report.Message(&*root.version, gpx::kReportIncorrectValue, "");
    // Without a node the line has only the code's text, since there is nothing to name.
    report.Message(nullptr, gpx::kReportNoGpx, "");
    std::cerr.rdbuf(old);
    EXPECT_EQ(captured.str(),
              "Element rte : Unknown child node added: foo.\n"
              "Attribute version : Node has an incorrect value.\n"
              "GPX source contains no gpx element.\n");
}

TEST_F(GpxTest, AttachingAKnownChildTwiceKeepsOneNode)
{
    RecordingReport report;
    // The second name element is led to the node made for the first, so the route keeps one child
    // and the later value overwrites the earlier.
    gpx::GPX* root = ParseText("<gpx><rte><name>first</name><name>second</name></rte></gpx>", &report);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->rte.Items().size(), 1u);
    const gpx::RTE* rte = root->rte.Items()[0];
    EXPECT_EQ(rte->Elements().size(), 1u);
    EXPECT_EQ(rte->name.Value(), "second");
    ASSERT_EQ(report.Count(gpx::kReportAlreadyPresent), 1);
    // The message is about the child that was already there, not about its parent.
    EXPECT_EQ(report.messages[0].nodeName, "name");
}

TEST_F(GpxTest, UnknownChildrenAreReportedOutsideExtensionsAndAllKeptInDocumentOrder)
{
    RecordingReport report;
    // Both parents hold elements the schema does not know. Inside extensions any element is
    // expected, while in the route each one is reported.
    gpx::GPX* root = ParseText(
        "<gpx><extensions><a:x>1</a:x><a:y>2</a:y></extensions>"
        "<rte><p:e>1</p:e><p:f>2</p:f><p:e>3</p:e></rte></gpx>",
        &report);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->extensions->Elements().size(), 2u);

    // Repeated unknown elements each keep their own node, in document order.
    const gpx::RTE* rte = root->rte.Items()[0];
    // The one-node rule holds for known children only: the second p:e gets a node of its own and
    // is not reported as already present.
    ASSERT_EQ(rte->Elements().size(), 3u);
    EXPECT_EQ(rte->Elements()[2]->Name(), "p:e");
    EXPECT_EQ(rte->Elements()[2]->Value(), "3");
    EXPECT_EQ(report.Count(gpx::kReportAlreadyPresent), 0);
    // All three come from the route. The message names the parent here, unlike the one for a child
    // already present.
    ASSERT_EQ(report.Count(gpx::kReportUnknownChild), 3);
    for (const auto& m : report.messages) EXPECT_EQ(m.nodeName, "rte");

    const std::string written = WriteText(root);
    // The search may match anywhere in a line, but the second line follows the line break
    // directly, so its indent must be exactly two spaces. Its element lies two levels below the
    // root, which makes one space for each level.
    EXPECT_NE(written.find("  <a:x>1</a:x>\r\n  <a:y>2</a:y>\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("  <p:e>1</p:e>\r\n  <p:f>2</p:f>\r\n  <p:e>3</p:e>\r\n"), std::string::npos) << written;
}

TEST_F(GpxTest, MembersAndTheParserReachTheSameChildren)
{
    gpx::GPX* root = ParseText("<gpx><rte><rtept lat=\"1\" lon=\"2\"><name>a</name></rtept></rte></gpx>");
    ASSERT_NE(root, nullptr);
    gpx::RTE* rte = root->rte.Items()[0];
    gpx::WPT* point = rte->rtept.Items()[0];
    // A child the file did not give reads empty and is not made by reading it.
    EXPECT_EQ(point->desc.Value(), "");
    // Only the parsed name is there; reading desc must not have attached it, or it would be
    // written out as an empty element.
    EXPECT_EQ(point->Elements().size(), 1u);

    RecordingReport report;
    // Attaching through the member gives back the node the parser made and reports that it was
    // already present.
    EXPECT_EQ(point->name.AttachToParent(&report), point->Elements()[0]) << "the parsed name is the member's";
    EXPECT_EQ(report.Count(gpx::kReportAlreadyPresent), 1);
    point->desc.AttachToParent(&report)->SetValue("d");
    // Known names match whatever their case, so this finds the node just attached through the
    // member and does not make a second one.
    EXPECT_EQ(point->AddChild("DESC", gpx::kElement, &report)->Value(), "d");
    ASSERT_EQ(point->Elements().size(), 2u);

    // A list's items made through the member follow those the parser made, in the owner's list too.
    gpx::WPT* added = rte->rtept.Attach();
    ASSERT_EQ(rte->rtept.Items().size(), 2u);
    EXPECT_EQ(rte->rtept.Items()[1], added);
    // An item is held both by its own list and by the owner's list of elements, and both have to
    // end with the new one.
    EXPECT_EQ(rte->Elements().back(), added);
    EXPECT_EQ(added->Name(), "rtept");
    EXPECT_NE(WriteText(root).find("<desc>d</desc>"), std::string::npos);
}

TEST_F(GpxTest, AnElementNamedLikeAKnownAttributeFillsIt)
{
    RecordingReport report;
    // The two elements match attributes the schema declares, LON without regard to case, and those
    // attributes are still free, so the values go there.
    gpx::GPX* root = ParseText("<gpx><wpt><lat>12.5</lat><LON>3</LON><name>n</name></wpt></gpx>", &report);
    ASSERT_NE(root, nullptr);
    const gpx::WPT* wpt = root->wpt.Items()[0];
    EXPECT_EQ(wpt->lat.Value(), "12.5");
    EXPECT_EQ(wpt->lon.Value(), "3");
    EXPECT_EQ(wpt->Attributes().size(), 2u);
    EXPECT_EQ(wpt->Elements().size(), 1u) << "only the name stays an element";
    EXPECT_EQ(report.Count(gpx::kReportUnknownChild), 0);
    // Written out again, the two values stand in the opening tag and no longer as elements.
    EXPECT_NE(WriteText(wpt).find("<wpt lat=\"12.5\" lon=\"3\">"), std::string::npos) << WriteText(wpt);
}

TEST_F(GpxTest, AnElementNamedLikeAnAttributeAlreadyThereIsKeptBesideIt)
{
    RecordingReport report;
    // Here both attributes already have values from the tag, and these win. The two elements are
    // kept as ordinary unknown children, so the file's data is not lost.
    gpx::GPX* root = ParseText("<gpx><wpt lat=\"1.5\" lon=\"2\"><lat>12.5</lat><LON>3</LON></wpt></gpx>", &report);
    ASSERT_NE(root, nullptr);
    const gpx::WPT* wpt = root->wpt.Items()[0];
    EXPECT_EQ(wpt->lat.Value(), "1.5");
    EXPECT_EQ(wpt->lon.Value(), "2");
    ASSERT_EQ(wpt->Elements().size(), 2u);
    EXPECT_EQ(wpt->Elements()[0]->Value(), "12.5");
    // One report for each element that could not fill its attribute.
    EXPECT_EQ(report.Count(gpx::kReportUnknownChild), 2);
    EXPECT_NE(WriteText(wpt).find("<lat>12.5</lat>"), std::string::npos) << "the element is written back out";
}

TEST_F(GpxTest, AnElementWithManyAttributesKeepsEachOnceWhateverItsCase)
{
    constexpr int kAttributeCount = 20'000;
    std::string text = "<gpx><wpt lat=\"1\" lon=\"2\"";
    // Names run from a0 to a19999, all different from each other and from lat and lon.
    for (int i = 0; i < kAttributeCount; ++i) text += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    // Case variants of names already there, after the list has grown long.
    text += " A7=\"x\" LAT=\"9\"/></gpx>";
    RecordingReport report;
    gpx::GPX* root = ParseText(text, &report);
    ASSERT_NE(root, nullptr);
    const gpx::WPT* wpt = root->wpt.Items()[0];
    // The generated attributes plus lat and lon; A7 and LAT add none.
    ASSERT_EQ(wpt->Attributes().size(), static_cast<std::size_t>(kAttributeCount) + 2);
    // The last one is a19999, so the two case variants were not appended after it.
    EXPECT_EQ(wpt->Attributes().back()->Value(), std::to_string(kAttributeCount - 1));
    EXPECT_EQ(report.Count(gpx::kReportAlreadyPresent), 2);
}

TEST_F(GpxTest, InsertingBeforeAMissingPositionAppendsAndReports)
{
    gpx::GPX root;
    RecordingReport report;
    gpx::WPT* first = root.wpt.Attach();
    // AttachAt gives back the general node type. The cast holds because items made through the wpt
    // list are way points.
    gpx::WPT* before = static_cast<gpx::WPT*>(root.wpt.AttachAt(first, &report));
    EXPECT_EQ(root.wpt.Items().front(), before);
    // The new item has to come first in both lists, the way points and the root's elements.
    EXPECT_EQ(root.Elements().front(), before);
    // A child of the metadata and not of the root, so it cannot mark a place among the way points.
    gpx::Node* stranger = root.metadata->AddChild("name", gpx::kElement, nullptr);
    root.wpt.AttachAt(stranger, &report);
    EXPECT_EQ(report.Count(gpx::kReportInsertBeforeNotFound), 1);
    // The item whose place was not found is still added, which makes three.
    EXPECT_EQ(root.wpt.Items().size(), 3u);
}

// One check: the name of a way point's child, the text to give it, and whether that text should
// pass.
struct ValueCase {
    std::string className;
    std::string value;
    bool valid;
};

TEST_F(GpxTest, ValueClassesCheckTheirText)
{
    gpx::GPX root;
    gpx::WPT* wpt = root.wpt.Attach();
    // Range limits are inclusive, so 90 passes and 90.0001 does not. Numbers may be empty or have
    // blanks around them, but not inside, and exponents are refused. fix takes its words exactly,
    // with neither case nor blanks forgiven, and name takes any text.
    const std::vector<ValueCase> cases = {
        {"lat", "90", true},      {"lat", "90.0001", false}, {"lat", "-90", true},     {"lat", "", true},
        {"lat", "  12.5 ", true}, {"lat", "1e1", false},     {"lat", "+45.", true},    {"lat", "4 5", false},
        {"lon", "-180", true},    {"lon", "180.001", false}, {"magvar", "360", true},   {"magvar", "-1", false},
        {"ele", "-12345.5", true}, {"ele", "abc", false},    {"dgpsid", "1023", true}, {"dgpsid", "1024", false},
        {"dgpsid", " 7 ", true},  {"sat", "", true},         {"sat", " 12 ", true},    {"sat", "-1", false},
        {"fix", "3d", true},      {"fix", "3D", false},      {"fix", "none", true},    {"fix", " pps", false},
        {"name", "\x01 anything", true},
    };
    for (const auto& c : cases) {
        RecordingReport report;
        // "lat" and "lon" are attributes: asked for again by their own kind, the same node answers.
        const bool attribute = c.className == "lat" || c.className == "lon";
        // A name that comes up again gives the same node, which then takes the next value. No
        // report is passed, so these repeats are not counted among the messages checked below.
        gpx::Node* node = wpt->AddChild(c.className, attribute ? gpx::kAttribute : gpx::kElement, nullptr);
        node->SetValue(c.value);
        EXPECT_EQ(node->Validate(&report), c.valid) << c.className << " '" << c.value << "'";
        EXPECT_EQ(report.Count(gpx::kReportIncorrectValue), c.valid ? 0 : 1) << c.className;
        if (!c.valid) {
            // The report carries the text as it was given, blanks included.
            EXPECT_EQ(report.messages[0].text, c.value);
        }
    }
}

TEST_F(GpxTest, DecimalParseAccumulatesAFloat)
{
    // Starts away from zero, so the next two lines show that blank text counts as valid and really
    // writes 0.
    float value = 1.0f;
    EXPECT_TRUE(gpx::Decimal::Parse(" \t", value));
    EXPECT_EQ(value, 0.0f);
    EXPECT_TRUE(gpx::Decimal::Parse("-118.605", value));
    // Only close, because adding digit after digit in single precision rounds along the way. The
    // 0.5 below has an exact binary form and can be compared directly.
    EXPECT_NEAR(value, -118.605f, 1e-4f);
    EXPECT_TRUE(gpx::Decimal::Parse(".5", value));
    EXPECT_EQ(value, 0.5f);
    // A second decimal point and an exponent are both refused.
    EXPECT_FALSE(gpx::Decimal::Parse("1.2.3", value));
    EXPECT_FALSE(gpx::Decimal::Parse("1E5", value));
}

TEST_F(GpxTest, ValidateReportsMissingMandatoryChildren)
{
    RecordingReport report;
    // Parsed without a report, so the messages counted below come from Validate alone.
    gpx::GPX* root = ParseText("<gpx version=\"1.1\"><wpt lat=\"1\"/><rte><name>x</name></rte></gpx>");
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(root->Validate(&report));
    // The root lacks its creator, the way point its longitude; the route has no mandatory child.
    ASSERT_EQ(report.Count(gpx::kReportMandatoryMissing), 2);
    // The message names the node that lacks the child. The root's comes first, before those of its
    // children.
    EXPECT_EQ(report.messages[0].nodeName, "gpx");
    EXPECT_EQ(report.messages[1].nodeName, "wpt");
}

TEST_F(GpxTest, RemoveChildUnlinksAndReportsUnknownChildren)
{
    gpx::GPX* root = ParseText("<gpx version=\"1.1\"><wpt lat=\"1\" lon=\"2\"><name>n</name></wpt><rte/></gpx>");
    ASSERT_NE(root, nullptr);
    gpx::WPT* wpt = root->wpt.Items()[0];
    RecordingReport report;
    // Removing takes the way point out of the root's lists but leaves the object usable, which is
    // why the pointer is still read below.
    EXPECT_TRUE(root->RemoveChild(wpt, &report));
    EXPECT_TRUE(root->wpt.Items().empty());
    EXPECT_EQ(wpt->name.Value(), "") << "a removed element is emptied";
    EXPECT_FALSE(root->RemoveChild(wpt, &report));
    ASSERT_EQ(report.Count(gpx::kReportRemoveUnknown), 1);
    // The text names the child that could not be removed.
    EXPECT_EQ(report.messages[0].text, "wpt");

    RecordingReport quiet;
    // Null stands for all children: attributes, elements and the typed lists are emptied in one
    // call.
    EXPECT_TRUE(root->RemoveChild(nullptr, &quiet));
    EXPECT_TRUE(root->Attributes().empty());
    EXPECT_TRUE(root->Elements().empty());
    EXPECT_TRUE(root->rte.Items().empty());
    // With nothing left to remove the answer is false, but unlike an unknown child this is not
    // reported.
    EXPECT_FALSE(root->RemoveChild(nullptr, &quiet));
    EXPECT_TRUE(quiet.messages.empty());
}

TEST_F(GpxTest, CopyFromCopiesTheWholeSubtree)
{
    gpx::GPX* source = ParseText(
        "<gpx version=\"1.1\"><rte><name>r</name><rtept lat=\"1\" lon=\"2\"><desc>d</desc></rtept>"
        "<rtept lat=\"3\" lon=\"4\"/><x:y>u</x:y></rte></gpx>");
    ASSERT_NE(source, nullptr);
    // Starts as an empty root, so everything in its text must have come from the copy.
    gpx::GPX copy;
    copy.CopyFrom(*source, nullptr);
    // Comparing the written text covers values, order and the unknown x:y element in one check.
    EXPECT_EQ(WriteText(&copy), WriteText(source));
    ASSERT_EQ(copy.rte.Items().size(), 1u);
    // The copies must also be reachable through the typed lists, which the text alone would not
    // show.
    EXPECT_EQ(copy.rte.Items()[0]->rtept.Items().size(), 2u);
}

TEST_F(GpxTest, DeleteAllNodesEmptiesTheRegistry)
{
    // Starts from an empty registry, so the count below includes only the nodes of this text.
    gpx::DeleteAllNodes();
    EXPECT_TRUE(gpx::g_gpxNodes.empty());
    ASSERT_NE(ParseText("<gpx><wpt/><u/></gpx>"), nullptr);
    // gpx, wpt and the unknown u. Schema children that the text does not give are not counted.
    EXPECT_EQ(gpx::g_gpxNodes.size(), 3u);
    gpx::DeleteAllNodes();
    EXPECT_TRUE(gpx::g_gpxNodes.empty());
}

}  // namespace
}  // namespace Tavrik::test
