// The imports' reader of GPX paths: what it holds while a file goes through it (one point's
// nodes, one path's points, never more than the limits), the texts held to their limit by the
// parser, and what it hands over of each kind of path.
#include "gpx_test_support.h"

#include "overlays/gpx_path_reader.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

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

// The paths a reader of routes and tracks hands over, in order.
struct TakenPaths {
    std::vector<GpxPath> paths;
    GpxPathReader::PathTaker Taker()
    {
        return [this](GpxPath& path) {
            paths.push_back(path);
            return true;
        };
    }
};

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
        TakenPaths taken;
        GpxPathReader reader(GpxPathKinds::kRoutesAndTracks, 20000, true, taken.Taker());
        EXPECT_LE(FeedInBlocks(track, reader), kMostNodes);
        ASSERT_EQ(taken.paths.size(), 1u);
        const GpxPath& segment = taken.paths[0];
        EXPECT_EQ(segment.name, "day");
        EXPECT_EQ(segment.segment, 1u);
        EXPECT_FALSE(segment.tooLarge);
        EXPECT_EQ(segment.points.size(), 20000u);
        EXPECT_TRUE(segment.legs.is_null()) << "no point has a leg, and a name is none";
        gpx::DeleteAllNodes();
    }
    // Past the limit the path is refused and holds no point at any time.
    TakenPaths taken;
    GpxPathReader reader(GpxPathKinds::kRoutesAndTracks, 1000, true, taken.Taker());
    EXPECT_LE(FeedInBlocks(track, reader), kMostNodes);
    ASSERT_EQ(taken.paths.size(), 1u);
    const GpxPath& segment = taken.paths[0];
    EXPECT_TRUE(segment.tooLarge);
    EXPECT_TRUE(segment.points.empty());
    EXPECT_TRUE(segment.legs.is_null());
    EXPECT_EQ(segment.pointElements, 20000u);
    testing::internal::GetCapturedStderr();
}

// A file of many routes is handed over route by route: when the taker has a route, the reader
// holds nothing of it any more, and the next route starts empty.
TEST_F(GpxTest, RoutesAreHandedOverOneByOneAndNotKept)
{
    std::string text = kHeader;
    for (int r = 0; r < 300; ++r) {
        text += "<rte><name>r" + std::to_string(r) + "</name>";
        for (int p = 0; p < 40; ++p) text += "<rtept lat=\"31.5\" lon=\"121.5\"/>";
        text += "</rte>";
    }
    text += "</gpx>";
    std::size_t routes = 0;
    std::size_t mostNodes = 0;
    GpxPathReader reader(GpxPathKinds::kRoutesAndTracks, kMaxRoutePoints, true, [&](GpxPath& path) {
        EXPECT_EQ(path.name, "r" + std::to_string(routes));
        EXPECT_EQ(path.points.size(), 40u);
        mostNodes = std::max(mostNodes, gpx::g_gpxNodes.size());
        ++routes;
        return true;
    });
    FeedInBlocks(text, reader);
    EXPECT_EQ(routes, 300u);
    EXPECT_EQ(reader.routeElements, 300u);
    EXPECT_LE(mostNodes, 1u) << "only the root stands while a route is taken";
    gpx::DeleteAllNodes();

    // A taker that says no stops the reading at once: no later route is read.
    routes = 0;
    GpxPathReader stopping(GpxPathKinds::kRoutesAndTracks, kMaxRoutePoints, true, [&](GpxPath&) {
        return ++routes < 3;
    });
    std::istringstream in(text);
    EXPECT_FALSE(gpx::ParseStream(in, stopping));
    EXPECT_TRUE(stopping.Stopped());
    EXPECT_TRUE(stopping.ErrorText().empty()) << "a stop is no error";
    EXPECT_EQ(routes, 3u);
    EXPECT_EQ(stopping.routeElements, 3u);
    gpx::DeleteAllNodes();
}

// A track's segments are named after it as each ends; a name the file gives only after a
// segment is found by a first reading, which a second reading is given.
TEST_F(GpxTest, TrackNamesGivenLateAreFoundByAFirstReading)
{
    const std::string text = std::string(kHeader) +
                             "<trk><name>early</name><trkseg/><trkseg/></trk>"
                             "<trk><trkseg/><name>late</name><trkseg/></trk>"
                             "<trk><name>a</name><trkseg/><name>b</name><trkseg/><name>a</name></trk>"
                             "<rte><name>after</name></rte></gpx>";
    GpxPathReader survey(GpxPathKinds::kNone, kMaxRoutePoints, true, {}, false);
    FeedInBlocks(text, survey);
    gpx::DeleteAllNodes();
    EXPECT_EQ(survey.LateTrackNames(), (std::map<std::size_t, std::string>{{1, "late"}, {2, "a"}}));
    EXPECT_TRUE(survey.RouteAfterTrack());

    TakenPaths taken;
    GpxPathReader reader(GpxPathKinds::kTracks, kMaxRoutePoints, true, taken.Taker());
    reader.UseTrackNames(survey.LateTrackNames());
    FeedInBlocks(text, reader);
    gpx::DeleteAllNodes();
    std::vector<std::pair<std::string, std::size_t>> named;
    for (const GpxPath& path : taken.paths) named.emplace_back(path.name, path.segment);
    EXPECT_EQ(named, (std::vector<std::pair<std::string, std::size_t>>{
                         {"early", 1}, {"early", 2}, {"late", 1}, {"late", 2}, {"a", 1}, {"a", 2}}))
        << "the routes are not taken in a reading of tracks";
}

// The model places an attribute named like a child element as that child: "<gpx rte=...>" makes
// a route, "<rte rtept=...>" a way point of it (without coordinates), "<trk trkseg=...>" a
// segment. The reader reads them as the model has them, and holds nothing of them after.
TEST_F(GpxTest, AttributesNamedLikePathsAreReadAsTheModelPlacesThem)
{
    testing::internal::CaptureStderr();
    TakenPaths taken;
    GpxPathReader reader(GpxPathKinds::kRoutesAndTracks, kMaxRoutePoints, true, taken.Taker());
    FeedInBlocks("<gpx version=\"1.1\" rte=\"a\"><rte rtept=\"b\"><rtept lat=\"1\" lon=\"2\"/></rte>"
                 "<trk trkseg=\"c\"><name>T</name></trk><wpt trk=\"d\"/></gpx>",
                 reader);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(reader.routeElements, 2u);
    EXPECT_EQ(reader.trackElements, 1u);
    ASSERT_EQ(taken.paths.size(), 3u);
    EXPECT_TRUE(taken.paths[0].points.empty());
    EXPECT_EQ(taken.paths[1].pointElements, 2u);
    EXPECT_EQ(taken.paths[1].pointsOffEarth, 1u);
    EXPECT_EQ(taken.paths[1].points.size(), 1u);
    EXPECT_EQ(taken.paths[2].segment, 1u);
    EXPECT_EQ(gpx::g_gpxNodes.size(), 1u) << "only the root is left";
    gpx::DeleteAllNodes();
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
    TakenPaths taken;
    GpxPathReader reader(GpxPathKinds::kRoutesAndTracks, kMaxRoutePoints, true, taken.Taker());
    FeedInBlocks(std::string(kHeader) + "<rte><rtept lat=\"" + longText + "\" lon=\"1\"/></rte>" +
                     "<rte><rtept lat=\"1\" lon=\"1\"><desc>" + longText + "</desc></rtept></rte>" +
                     "<rte><rtept lat=\"1\" lon=\"1\"><name>" + longText + "</name></rtept></rte>" +
                     "<rte><name>" + longText + "</name><rtept lat=\"1\" lon=\"1\"/></rte>" +
                     "<rte><rtept lat=\"1\" lon=\"1\"><desc>" + std::string(kMaxGpxTextBytes, ' ') + "</desc></rtept></rte></gpx>",
                 reader);
    const std::vector<GpxPath>& routes = taken.paths;
    ASSERT_EQ(routes.size(), 5u);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(routes[i].tooLarge) << i;
    EXPECT_FALSE(routes[2].tooLarge);
    EXPECT_EQ(routes[2].points.size(), 1u);
    // A name past the limit comes cut to one byte more, which the import refuses.
    EXPECT_EQ(routes[3].name.size(), kMaxGpxTextBytes + 1);
    EXPECT_FALSE(routes[4].tooLarge);
    EXPECT_EQ(routes[4].points.size(), 1u);
    gpx::DeleteAllNodes();
}

TEST_F(GpxTest, EachImportReadsItsOwnPathsAndCountsTheOthers)
{
    const std::string text = std::string(kHeader) +
                             "<wpt lat=\"1\" lon=\"2\"><desc>{|maxv|:7,|xte|:1}</desc><sym>x</sym></wpt>"
                             "<rte><name>R</name><rtept lat=\"3\" lon=\"4\"/></rte>"
                             "<trk><trkseg><trkpt lat=\"5\" lon=\"6\"/></trkseg></trk>"
                             "<wpt lat=\"abc\" lon=\"2\"/><wpt lat=\"95\" lon=\"2\"/></gpx>";
    TakenPaths taken;
    GpxPathReader routes(GpxPathKinds::kRoutesAndTracks, kMaxRoutePoints, true, taken.Taker());
    FeedInBlocks(text, routes);
    EXPECT_EQ(routes.wayPointElements, 3u);
    EXPECT_EQ(routes.wayPoints.pointElements, 0u) << "the route import takes no way point";
    ASSERT_EQ(taken.paths.size(), 2u);
    EXPECT_EQ(taken.paths[0].name, "R");
    EXPECT_EQ(taken.paths[1].segment, 1u);
    EXPECT_EQ(taken.paths[1].points.size(), 1u);
    gpx::DeleteAllNodes();

    TakenPaths none;
    GpxPathReader wayPoints(GpxPathKinds::kWayPoints, kMaxRoutePoints, true, none.Taker());
    FeedInBlocks(text, wayPoints);
    EXPECT_TRUE(none.paths.empty());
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
