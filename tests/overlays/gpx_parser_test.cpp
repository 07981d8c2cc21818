// The GPX parser and writer: expat's errors and positions, the block loop, the layout and
// escaping of the writer, and texts that must come back byte for byte.
#include "gpx_test_support.h"

namespace Tavrik::test {
namespace {

// The tests turn node trees into text with WriteText and text into trees with ParseText, then
// compare the result with literal strings or with a second pass. Trees are either built by hand,
// through Attach, AttachToParent and AddChild, or come from a literal document. Parsing reports
// through several channels: the returned root, the complete flag, LastParser() for error text and
// position, and a RecordingReport that counts layout messages. LastParser() has to be read before
// the next ParseText, as it speaks for the latest parse. A document can fail and still return a
// root, or be well-formed and return none.
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

TEST_F(GpxTest, WriterLaysOutOneBlankPerLevelWithCrLf)
{
    gpx::GPX root;
    // The namespace goes in through AddChild by name, while version and creator are members of the
    // root; the expected text shows both kinds written in the order they were attached.
    root.AddChild("xmlns", gpx::kAttribute, nullptr)->SetValue("http://www.topografix.com/GPX/1/1");
    root.version.AttachToParent(nullptr)->SetValue("1.1");
    root.creator.AttachToParent(nullptr)->SetValue("Vostrafel");
    gpx::WPT* wpt = root.wpt.Attach();
    wpt->lat.AttachToParent(nullptr)->SetValue("1.5");
    wpt->lon.AttachToParent(nullptr)->SetValue("2.5");
    wpt->name.AttachToParent(nullptr)->SetValue("1");
    gpx::RTE* rte = root.rte.Attach();
    // Attached but given no value: the element still exists, so the writer must put out an open
    // and close pair, not leave it out or shorten it to a single tag.
    rte->name.AttachToParent(nullptr);
    EXPECT_EQ(WriteText(&root), std::string(kDeclaration) +
                                    "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" "
                                    "creator=\"Vostrafel\">\r\n"
                                    " <wpt lat=\"1.5\" lon=\"2.5\">\r\n"
                                    "  <name>1</name>\r\n"
                                    " </wpt>\r\n"
                                    " <rte>\r\n"
                                    "  <name></name>\r\n"
                                    " </rte>\r\n"
                                    "</gpx>\r\n");
    // A node that is not a document root is written without the declaration.
    EXPECT_EQ(WriteText(wpt), "<wpt lat=\"1.5\" lon=\"2.5\">\r\n <name>1</name>\r\n</wpt>\r\n");
}

TEST_F(GpxTest, MarkupCharactersAreEscapedAndReadBack)
{
    const std::string name = "Tom & Jerry's <route> \"A\"";
    gpx::GPX root;
    gpx::RTE* rte = root.rte.Attach();
    rte->name.AttachToParent(nullptr)->SetValue(name);
    // The same text is also stored as an attribute, because quotes matter there and not in element
    // text. The search below is satisfied by one escaped copy, so the two comparisons after the
    // parse are what cover both places.
    rte->AddChild("attr", gpx::kAttribute, nullptr)->SetValue(name);
    const std::string written = WriteText(&root);
    EXPECT_NE(written.find("Tom &amp; Jerry&apos;s &lt;route&gt; &quot;A&quot;"), std::string::npos) << written;
    gpx::GPX* back = ParseText(written);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->rte.Items()[0]->name.Value(), name);
    EXPECT_EQ(back->rte.Items()[0]->Attributes()[0]->Value(), name);
}

TEST_F(GpxTest, CharactersXmlCannotHoldAreDroppedOrReplaced)
{
    // Control characters, a byte that starts no UTF-8 sequence, a cut sequence, an encoded
    // surrogate and U+FFFF; tab, line feed and carriage return must survive as they are.
    const std::string value = std::string("a\x01\x1F" "b\xFF" "c\xE4\xB8" "d\xED\xA0\x80" "e\xEF\xBF\xBF" "f\t\n\r") +
                              "\xE4\xB8\xAD";
    gpx::GPX root;
    gpx::WPT* wpt = root.wpt.Attach();
    wpt->desc.AttachToParent(nullptr)->SetValue(value);
    // Attributes are the harder case: an XML parser turns a literal tab or line feed in an
    // attribute into a blank, and a literal carriage return into a line feed even in element text.
    // Equality after the round trip therefore needs these characters written as character
    // references.
    wpt->lat.AttachToParent(nullptr)->SetValue(value);
    bool complete = false;
    gpx::GPX* back = ParseText(WriteText(&root), nullptr, &complete);
    ASSERT_TRUE(complete) << LastParser().ErrorText();
    ASSERT_NE(back, nullptr);
    const std::string fffd = "\xEF\xBF\xBD";
    // Control characters vanish without a trace, while bad UTF-8 gives one U+FFFD for each byte:
    // FF gives one, the cut E4 B8 two, the surrogate ED A0 80 three and EF BF BF three. The valid
    // three-byte character at the end stays whole.
    const std::string expected = "ab" + fffd + "c" + fffd + fffd + "d" + fffd + fffd + fffd + "e" + fffd + fffd +
                                 fffd + "f\t\n\r\xE4\xB8\xAD";
    EXPECT_EQ(back->wpt.Items()[0]->desc.Value(), expected);
    EXPECT_EQ(back->wpt.Items()[0]->lat.Value(), expected) << "attribute values keep tab, line feed and return";
}

TEST_F(GpxTest, ChineseNamesAndLegJsonRoundTripByteExact)
{
    const std::string routeName = "长江口航线 B-2";
    // The legs are opaque text to the parser and writer, so the form with bars in place of quotes
    // must pass unchanged, as must the markup characters and apostrophes inside the third one.
    const std::vector<std::string> legs = {
        "{\"maxv\":12.5,\"tgname\":\"吴淞口\",\"xte\":50}",
        "{|maxv|:0,|xte|:0}",
        "{\"maxv\":8,\"tgname\":\"a&b <c> 'd'\",\"xte\":20}",
    };
    gpx::GPX root;
    root.version.AttachToParent(nullptr)->SetValue("1.1");
    gpx::RTE* rte = root.rte.Attach();
    rte->name.AttachToParent(nullptr)->SetValue(routeName);
    for (const std::string& leg : legs) {
        gpx::WPT* point = rte->rtept.Attach();
        point->lat.AttachToParent(nullptr)->SetValue("31.4");
        point->lon.AttachToParent(nullptr)->SetValue("121.6");
        point->name.AttachToParent(nullptr)->SetValue("转向点");
        point->desc.AttachToParent(nullptr)->SetValue(leg);
    }
    const std::string written = WriteText(&root);
    gpx::GPX* back = ParseText(written);
    ASSERT_NE(back, nullptr);
    const gpx::RTE* backRoute = back->rte.Items()[0];
    EXPECT_EQ(backRoute->name.Value(), routeName);
    ASSERT_EQ(backRoute->rtept.Items().size(), legs.size());
    for (std::size_t i = 0; i < legs.size(); ++i) {
        EXPECT_EQ(backRoute->rtept.Items()[i]->desc.Value(), legs[i]);
        EXPECT_EQ(backRoute->rtept.Items()[i]->name.Value(), "转向点");
    }
    EXPECT_EQ(WriteText(back), written) << "a second round trip changes nothing";
}

TEST_F(GpxTest, TextsSplitByExpatAndByBlocksMakeOneValue)
{
    // A value with references and line ends that straddles the 4096-byte block boundary.
    std::string desc(4000, 'x');
    desc += "&amp;line\n";
    desc += std::string(300, 'y');
    const std::string text = "<gpx><wpt><desc>" + desc + "&lt;end</desc></wpt></gpx>";
    gpx::GPX* root = ParseText(text);
    ASSERT_NE(root, nullptr);
    std::string expected(4000, 'x');
    expected += "&line\n" + std::string(300, 'y') + "<end";
    EXPECT_EQ(root->wpt.Items()[0]->desc.Value(), expected);
}

TEST_F(GpxTest, ParseErrorsCarryExpatsTextAndPosition)
{
    struct Case {
        std::string text;
        // Whether a root is expected despite the error: true once the gpx start tag was read
        // before the parse failed.
        bool rooted;
        std::string error;
        // Lines count from 1 and columns from 0, as expat gives them. In the fourth case the
        // unquoted 1 follows 12 characters, hence column 12; in the last, the second gpx starts
        // after the 11 characters of the first.
        int line, column;
    };
    const std::vector<Case> cases = {
        {"", false, "no element found", 1, 0},
        {"<?xml version=\"1.0\" encoding=\"GB2312\"?><gpx/>", false, "unknown encoding", 1, 30},
        {"<gpx>\n<wpt>\n</gpx>", true, "mismatched tag", 3, 2},
        {"<gpx><wpt a=1/></gpx>", true, "not well-formed (invalid token)", 1, 12},
        {"<gpx></gpx><gpx/>", true, "junk after document element", 1, 11},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected result, so the check fails if ParseText leaves
        // the flag untouched.
        bool complete = true;
        gpx::GPX* root = ParseText(c.text, nullptr, &complete);
        EXPECT_FALSE(complete) << c.text;
        EXPECT_EQ(root != nullptr, c.rooted) << c.text;
        EXPECT_EQ(LastParser().ErrorText(), c.error) << c.text;
        EXPECT_EQ(LastParser().ErrorLine(), c.line) << c.text;
        EXPECT_EQ(LastParser().ErrorColumn(), c.column) << c.text;
    }
}

TEST_F(GpxTest, AFileOfExactlyOneBlockEndsWithAnEmptyFinalBlock)
{
    std::string text = "<gpx><wpt><desc>";
    const std::string tail = "</desc></wpt></gpx>";
    // The opening tags are 16 bytes and the closing ones 19, so the filling is the block size less
    // 35, the number checked at the end. A full block does not show that the input is over; only
    // the empty read after it lets the parser finish.
    text += std::string(gpx::kParseBlockSize - text.size() - tail.size(), 'z') + tail;
    ASSERT_EQ(text.size(), gpx::kParseBlockSize);
    bool complete = false;
    gpx::GPX* root = ParseText(text, nullptr, &complete);
    EXPECT_TRUE(complete);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->wpt.Items()[0]->desc.Value().size(), gpx::kParseBlockSize - 35);
}

TEST_F(GpxTest, ADocumentWithoutGpxRootReportsAndHasNoRoot)
{
    RecordingReport report;
    bool complete = false;
    gpx::GPX* root = ParseText("<kml a=\"1\"><b>t</b></kml>", &report, &complete);
    EXPECT_TRUE(complete) << "expat itself accepts the document";
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(LastParser().ErrorText(), "");
    EXPECT_EQ(LastParser().ErrorLine(), 0);
    // kml, its attribute and b start; the attribute's value and b's text; three ends.
    EXPECT_EQ(report.Count(gpx::kReportNoGpx), 3);
    // An attribute passes through the same start, value and end steps as an element, so it counts
    // in both totals: two texts and three ends make 5 here.
    EXPECT_EQ(report.Count(gpx::kReportMisformedLayout), 5);
}

TEST_F(GpxTest, ASecondGpxElementIsReportedAndItsChildrenGoToTheCurrentNode)
{
    RecordingReport report;
    gpx::GPX* root = ParseText("<gpx><gpx><wpt/></gpx><rte/></gpx>", &report);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(report.Count(gpx::kReportDoubleGpx), 1);
    // The inner gpx does not replace the root or hide its content: the way point inside it lands
    // in the outer root's own list.
    EXPECT_EQ(root->wpt.Items().size(), 1u);
}

TEST_F(GpxTest, RepeatedAttributesOfASecondGpxElementStayOutOfTheDocument)
{
    RecordingReport report;
    gpx::GPX* root = ParseText("<gpx creator=\"a\" x=\"1\"><gpx creator=\"b\" x=\"2\"/></gpx>", &report);
    ASSERT_NE(root, nullptr);
    // One report for creator, which the model has as a member, and one for x, which is kept only
    // by name. In both cases the first value stays and the later one is dropped.
    EXPECT_EQ(report.Count(gpx::kReportAlreadyPresent), 2);
    ASSERT_EQ(root->Attributes().size(), 2u);
    EXPECT_EQ(root->Attributes()[1]->Value(), "1");
    bool complete = false;
    // Expat rejects a start tag that repeats an attribute, so a root that had gathered both sets
    // would be written as text that no longer parses.
    ASSERT_NE(ParseText(WriteText(root), nullptr, &complete), nullptr);
    EXPECT_TRUE(complete) << "the copy has each attribute once";
}

TEST_F(GpxTest, NamespaceAttributesAreKeptAndCommentsIgnored)
{
    RecordingReport report;
    gpx::GPX* root = ParseText(
        "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" xmlns:x=\"urn:x\" version=\"1.1\">"
        "<wpt lat=\"1\" lon=\"2\"><!-- note --><?pi data?><name>n</name></wpt></gpx>",
        &report);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->Attributes().size(), 3u);
    EXPECT_EQ(root->Attributes()[1]->Name(), "xmlns:x");
    // Both xmlns and xmlns:x are reported as unknown, yet they stay in the attribute list in
    // document order; a report does not mean that the node is lost.
    EXPECT_EQ(report.Count(gpx::kReportUnknownChild), 2);
    EXPECT_EQ(root->wpt.Items()[0]->name.Value(), "n");
    // The comment and the processing instruction leave no node, and lat and lon count as
    // attributes, so name is the only element.
    EXPECT_EQ(root->wpt.Items()[0]->Elements().size(), 1u);
}

TEST_F(GpxTest, AGpx10FileSurvivesARoundTrip)
{
    const std::string text =
        "<?xml version=\"1.0\"?>\n"
        "<gpx version=\"1.0\" creator=\"old logger\" xmlns=\"http://www.topografix.com/GPX/1/0\">\n"
        "<url>http://example.org</url><urlname>home</urlname>\n"
        "<trk><name>T</name><trkseg>\n"
        "<trkpt lat=\"45.1\" lon=\"7.2\"><ele>10</ele><time>2004-01-01T10:00:00Z</time>"
        "<course>12.5</course><speed>3.1</speed></trkpt>\n"
        "<trkpt lat=\"45.2\" lon=\"7.3\"><course>13</course></trkpt>\n"
        "</trkseg></trk></gpx>\n";
    RecordingReport report;
    gpx::GPX* root = ParseText(text, &report);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->version.Value(), "1.0");
    EXPECT_EQ(report.Count(gpx::kReportUnknownChild), 6) << "xmlns, url, urlname, course twice, speed";
    const std::string written = WriteText(root);
    gpx::GPX* back = ParseText(written);
    ASSERT_NE(back, nullptr);
    // The comparison is with the first written text and not with the source, whose line ends and
    // layout the writer replaces by its own. From then on the text must be stable.
    EXPECT_EQ(WriteText(back), written);
    for (const char* kept : {"<url>http://example.org</url>", "<urlname>home</urlname>", "<course>12.5</course>",
                             "<speed>3.1</speed>", "<course>13</course>", "version=\"1.0\"",
                             "xmlns=\"http://www.topografix.com/GPX/1/0\""})
        EXPECT_NE(written.find(kept), std::string::npos) << kept;
}

TEST_F(GpxTest, MixedContentLayoutDoesNotGrowOverRoundTrips)
{
    // Here text follows a child element inside the same parent. If the source's indentation were
    // kept as part of that text and the writer added its own, each round trip would make the file
    // longer.
    gpx::GPX* root = ParseText(
        "<gpx>\n    <extensions>\n        <a>t</a>tail\n            </extensions>\n</gpx>");
    ASSERT_NE(root, nullptr);
    const std::string first = WriteText(root);
    gpx::GPX* back = ParseText(first);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(WriteText(back), first);
    EXPECT_NE(first.find("tail"), std::string::npos);
}

TEST_F(GpxTest, NestingBeyondTheLimitIsAParseError)
{
    std::string text = "<gpx>";
    // The gpx element is a level too, so this many more makes kMaxDepth + 1 open elements.
    for (int i = 0; i < gpx::kMaxDepth; ++i) text += "<e>";
    bool complete = true;
    ParseText(text, nullptr, &complete);
    EXPECT_FALSE(complete);
    // The text matters here: the elements are never closed, so the parse would fail at the end of
    // the input even without a depth limit, but with another message.
    EXPECT_EQ(LastParser().ErrorText(), "elements nested too deeply");
}

TEST_F(GpxTest, WriteReportsAFailedStream)
{
    gpx::GPX root;
    std::ostringstream out;
    // The stream is broken before the first byte, so nothing can be written and the return value
    // is the only sign of it.
    out.setstate(std::ios::badbit);
    EXPECT_FALSE(gpx::Writer().Write(out, &root));
}

}  // namespace
}  // namespace Tavrik::test
