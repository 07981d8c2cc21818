// The imports' reader of GPX paths: what it holds while a file goes through it (one point's
// nodes, never more than the limits), the texts held to their limit by the parser, and what it
// keeps of each kind of path.
#include "gpx_test_support.h"

#include "overlays/gpx_path_reader.h"

#include <algorithm>

namespace Tavrik::test {
namespace {

constexpr char kHeader[] = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\">";

// A track of `count` points as a logger writes them, each with an elevation, a time and a name.
std::string LoggedTrack(int count)
{
    std::string text = std::string(kHeader) + "<trk><name>day</name><trkseg>";
    for (int i = 0; i < count; ++i)
        text += "<trkpt lat=\"31." + std::to_string(i) + "\" lon=\"121\"><ele>3.5</ele><time>2024-05-01T00:00:00Z</time>"
                "<name>P" + std::to_string(i) + "</name><extensions><speed>4</speed></extensions></trkpt>\n";
    return text + "</trkseg></trk></gpx>\n";
}

// Feeds the text in the import's blocks and returns the most nodes the registry held between two.
std::size_t FeedInBlocks(const std::string& text, gpx::Parser& parser)
{
    std::size_t most = 0;
    for (std::size_t at = 0; at <= text.size(); at += gpx::kParseBlockSize) {
        const std::size_t size = std::min(gpx::kParseBlockSize, text.size() - at);
        EXPECT_TRUE(parser.Parse(text.data() + at, static_cast<int>(size), size < gpx::kParseBlockSize));
        most = std::max(most, gpx::g_gpxNodes.size());
    }
    return most;
}

TEST_F(GpxTest, ATrackIsHeldPointByPointAndNothingPastThePointLimit)
{
    constexpr std::size_t kMostNodes = 20;
    // Each point's extensions are reported on the standard error stream: kept out of the log.
    testing::internal::CaptureStderr();
    const std::string track = LoggedTrack(20000);
    {
        // Within the limit: every point kept, and the registry never holds more than the root
        // with its attributes, the track with its name, its segment and one point with its
        // children.
        GpxPathReader reader(GpxPathKinds::kRoutesAndTracks, 20000, true);
        EXPECT_LE(FeedInBlocks(track, reader), kMostNodes);
        ASSERT_EQ(reader.tracks.size(), 1u);
        EXPECT_EQ(reader.tracks[0].name, "day");
        ASSERT_EQ(reader.tracks[0].segments.size(), 1u);
        const GpxPath& segment = reader.tracks[0].segments[0];
        EXPECT_FALSE(segment.tooLarge);
        EXPECT_EQ(segment.points.size(), 20000u);
        EXPECT_TRUE(segment.legs.is_null()) << "no point has a leg, and a name is none";
        gpx::DeleteAllNodes();
    }
    // Past the limit the path is refused and holds no point at any time.
    GpxPathReader reader(GpxPathKinds::kRoutesAndTracks, 1000, true);
    std::size_t mostNodes = 0;
    std::size_t mostPoints = 0;
    for (std::size_t at = 0; at <= track.size(); at += gpx::kParseBlockSize) {
        const std::size_t size = std::min(gpx::kParseBlockSize, track.size() - at);
        ASSERT_TRUE(reader.Parse(track.data() + at, static_cast<int>(size), size < gpx::kParseBlockSize));
        mostNodes = std::max(mostNodes, gpx::g_gpxNodes.size());
        if (!reader.tracks.empty() && !reader.tracks[0].segments.empty())
            mostPoints = std::max(mostPoints, reader.tracks[0].segments[0].points.size());
    }
    EXPECT_LE(mostNodes, kMostNodes);
    EXPECT_LE(mostPoints, 1000u);
    const GpxPath& segment = reader.tracks[0].segments[0];
    EXPECT_TRUE(segment.tooLarge);
    EXPECT_TRUE(segment.points.empty());
    EXPECT_TRUE(segment.legs.is_null());
    EXPECT_EQ(segment.pointElements, 20000u);
    testing::internal::GetCapturedStderr();
}

TEST_F(GpxTest, TextsPastTheLimitAreHeldCutAndRefuseTheirPath)
{
    // The parser holds a text to one byte past its limit, in one piece or in many (a long text
    // comes from expat in blocks), in an element or in an attribute.
    const std::string megabyte(1 << 20, 'n');
    gpx::Parser parser(nullptr);
    parser.LimitTexts(10);
    const std::string text = std::string(kHeader) + "<rte><name>" + megabyte + "</name><desc>a&amp;b&amp;c&amp;d&amp;e&amp;f&amp;g</desc>" +
                             "<rtept lat=\"" + megabyte + "\" lon=\"1\"/></rte></gpx>";
    FeedInBlocks(text, parser);
    ASSERT_NE(parser.Root(), nullptr);
    const gpx::RTE& rte = *parser.Root()->rte.Items().at(0);
    EXPECT_EQ(rte.name.Value(), std::string(11, 'n'));
    EXPECT_EQ(rte.desc.Value(), "a&b&c&d&e&f") << "pieces joined up to one past the limit";
    EXPECT_EQ(rte.rtept.Items().at(0)->lat.Value(), std::string(11, 'n'));
    gpx::DeleteAllNodes();

    // The reader refuses a path with a text past kMaxGpxTextBytes that it reads: a route's name,
    // a coordinate or a leg; a way point's name it does not read.
    const std::string longText(kMaxGpxTextBytes + 1, '1');
    GpxPathReader reader(GpxPathKinds::kRoutesAndTracks, kMaxRoutePoints, true);
    FeedInBlocks(std::string(kHeader) + "<rte><rtept lat=\"" + longText + "\" lon=\"1\"/></rte>" +
                     "<rte><rtept lat=\"1\" lon=\"1\"><desc>" + longText + "</desc></rtept></rte>" +
                     "<rte><rtept lat=\"1\" lon=\"1\"><name>" + longText + "</name></rtept></rte>" +
                     "<rte><name>" + longText + "</name><rtept lat=\"1\" lon=\"1\"/></rte>" +
                     "<rte><rtept lat=\"1\" lon=\"1\"><desc>" + std::string(kMaxGpxTextBytes, ' ') + "</desc></rtept></rte></gpx>",
                 reader);
    ASSERT_EQ(reader.routes.size(), 5u);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(reader.routes[i].tooLarge) << i;
    EXPECT_FALSE(reader.routes[2].tooLarge);
    EXPECT_EQ(reader.routes[2].points.size(), 1u);
    // A name past the limit comes cut to one byte more, which the import refuses.
    EXPECT_EQ(reader.routes[3].name.size(), kMaxGpxTextBytes + 1);
    EXPECT_FALSE(reader.routes[4].tooLarge);
    EXPECT_EQ(reader.routes[4].points.size(), 1u);
    gpx::DeleteAllNodes();
}

TEST_F(GpxTest, EachImportReadsItsOwnPathsAndCountsTheOthers)
{
    const std::string text = std::string(kHeader) +
                             "<wpt lat=\"1\" lon=\"2\"><desc>{|maxv|:7,|xte|:1}</desc><sym>x</sym></wpt>"
                             "<rte><name>R</name><rtept lat=\"3\" lon=\"4\"/></rte>"
                             "<trk><trkseg><trkpt lat=\"5\" lon=\"6\"/></trkseg></trk>"
                             "<wpt lat=\"abc\" lon=\"2\"/><wpt lat=\"95\" lon=\"2\"/></gpx>";
    GpxPathReader routes(GpxPathKinds::kRoutesAndTracks, kMaxRoutePoints, true);
    FeedInBlocks(text, routes);
    EXPECT_EQ(routes.wayPointElements, 3u);
    EXPECT_EQ(routes.wayPoints.pointElements, 0u) << "the route import takes no way point";
    ASSERT_EQ(routes.routes.size(), 1u);
    EXPECT_EQ(routes.routes[0].name, "R");
    EXPECT_EQ(routes.tracks.at(0).segments.at(0).points.size(), 1u);
    gpx::DeleteAllNodes();

    GpxPathReader wayPoints(GpxPathKinds::kWayPoints, kMaxRoutePoints, true);
    FeedInBlocks(text, wayPoints);
    EXPECT_TRUE(wayPoints.routes.empty());
    EXPECT_TRUE(wayPoints.tracks.empty());
    EXPECT_EQ(wayPoints.routeElements, 1u);
    EXPECT_EQ(wayPoints.trackElements, 1u);
    const GpxPath& path = wayPoints.wayPoints;
    EXPECT_EQ(path.pointElements, 3u);
    EXPECT_EQ(path.points.size(), 1u) << "a coordinate that is no number or lies past a pole is left out";
    EXPECT_EQ(path.pointsOffEarth, 2u);
    EXPECT_EQ(path.legs, nlohmann::json::parse(R"([{"maxv":7,"xte":1}])"));
    gpx::DeleteAllNodes();
}

}  // namespace
}  // namespace Tavrik::test
