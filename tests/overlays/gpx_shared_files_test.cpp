// The shared GPX samples read through the model and written back, by the library and by the
// round-trip tool: the copies must be valid GPX 1.1 and read the same in gpsbabel and in GDAL's
// GPX driver (names, coordinates, elevations, times) as the originals.
#include "gpx_test_support.h"

#include "command_runner.h"
#include "overlays/gpx/gpx_file.h"
#include "tests/support/temp_folder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

namespace Tavrik::test {
namespace {

namespace fs = std::filesystem;

// The folder holds gpx-1.1.xsd beside the samples; the extension test in SampleFiles keeps it out
// of the list.
const fs::path kGpxFolder = fs::path(TAVRIK_SHARED_DATA) / "gpx";
const std::string kRoundTripTool = std::string(TAVRIK_BINARY_DIR) + "/tools/gpx_roundtrip/gpx_roundtrip";

std::vector<fs::path> SampleFiles()
{
    std::vector<fs::path> files;
    // A directory_iterator on a missing folder would throw; the empty list lets SetUp skip the
    // tests instead.
    if (!fs::is_directory(kGpxFolder)) return files;
    for (const auto& entry : fs::directory_iterator(kGpxFolder))
        if (entry.path().extension() == ".gpx") files.push_back(entry.path());
    // The iterator gives entries in no fixed order, so sorting makes each run take the samples in
    // the same order.
    std::sort(files.begin(), files.end());
    return files;
}

// Binary mode, so that comparisons are byte for byte. A file that cannot be opened reads as an
// empty string, which is why callers assert the tool's exit status first.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What gpsbabel reads from a file: way points, route points and track points with their names,
// coordinates, elevations and times, and the names of routes and tracks.
std::string GpsbabelView(const fs::path& file)
{
    std::string view;
    // One run per kind, appended in a fixed order, so a point that turned from a route point into
    // a track point changes the view.
    for (const char* kind : {"-w", "-r", "-t"})
        view += RunCommand(std::string("gpsbabel ") + kind + " -i gpx -f " + Quote(file) + " -o unicsv -F -").output;
    // The CSV rows describe points, so a second run as GPX supplies the names of routes and
    // tracks. Keeping just the name lines still compares their number and order.
    const std::string gpx = RunCommand("gpsbabel -i gpx -f " + Quote(file) + " -o gpx -F -").output;
    std::istringstream lines(gpx);
    for (std::string line; std::getline(lines, line);)
        if (line.find("<name>") != std::string::npos) view += line + "\n";
    return view;
}

// What GDAL's GPX driver reads: the layers and features with their names, elevations, times and
// geometries (the extension fields, which hold the layout of the extension text, are left out).
std::string GdalView(const fs::path& file)
{
    std::string view;
    std::istringstream lines(RunCommand("ogrinfo -ro -al -q " + Quote(file)).output);
    for (std::string line; std::getline(lines, line);) {
        // The blank after a field name ends the match: "  ele (Real) = 3" is kept, while a field
        // whose name merely begins with "ele" is not. The "OGRFeature(" line stays even for a
        // feature without a name or time, so a lost feature shows.
        const bool kept = line.starts_with("Layer name:") || line.starts_with("OGRFeature(") ||
                          line.starts_with("  name ") || line.starts_with("  ele ") || line.starts_with("  time ") ||
                          line.starts_with("  POINT") || line.starts_with("  LINESTRING") ||
                          line.starts_with("  MULTILINESTRING");
        if (kept) view += line + "\n";
    }
    return view;
}

class GpxSharedFilesTest : public GpxTest {
protected:
    // A skip in SetUp keeps the test body from running, so the tests may rely on files_ not being
    // empty.
    void SetUp() override
    {
        files_ = SampleFiles();
        if (files_.empty()) GTEST_SKIP() << "shared GPX samples missing in " << kGpxFolder;
    }
    std::vector<fs::path> files_;
    // GoogleTest builds a new fixture for each test, so copies with the same file name in
    // different tests do not meet.
    TempFolder temp_;
};

TEST_F(GpxSharedFilesTest, EverySampleParsesAndWritesBackStably)
{
    for (const fs::path& file : files_) {
        const gpx::GpxFileRead read = gpx::ReadGpxFile(file.string(), nullptr);
        // The assertions on the read come before the root is dereferenced for writing.
        ASSERT_TRUE(read.complete) << file << ": " << gpx::DescribeReadError(read);
        ASSERT_NE(read.root, nullptr) << file;
        const fs::path copy = temp_.Path() / file.filename();
        ASSERT_TRUE(gpx::WriteGpxFile(copy.string(), *read.root));
        // The nodes belong to a registry, not to the read result. They go only after the write,
        // and read.root must not be used from here on; freeing them per sample keeps them from
        // piling up until TearDown.
        gpx::DeleteAllNodes();

        // The tool does the same as the library, and a copy of the copy is the copy.
        const fs::path toolCopy = temp_.Path() / ("tool-" + file.filename().string());
        const CommandResult tool = RunCommand(kRoundTripTool + " " + Quote(file) + " " + Quote(toolCopy));
        ASSERT_EQ(tool.status, 0) << tool.output;
        EXPECT_EQ(ReadFile(toolCopy), ReadFile(copy)) << file;
        const fs::path second = temp_.Path() / ("second-" + file.filename().string());
        // The input here is the copy, not the sample. The first write may lay the text out
        // differently from the sample, but a second one must change nothing.
        ASSERT_EQ(RunCommand(kRoundTripTool + " " + Quote(copy) + " " + Quote(second)).status, 0);
        EXPECT_EQ(ReadFile(second), ReadFile(copy)) << file;
    }
}

TEST_F(GpxSharedFilesTest, CopiesOfValidSamplesValidateAgainstTheSchema)
{
    if (!HaveTool("xmllint")) GTEST_SKIP() << "xmllint is not installed";
    const fs::path schema = kGpxFolder / "gpx-1.1.xsd";
    if (!fs::exists(schema)) GTEST_SKIP() << "gpx-1.1.xsd missing";
    for (const fs::path& file : files_) {
        const std::string validate = "xmllint --noout --schema " + Quote(schema) + " ";
        // A sample that is not valid itself (mixed content in an extension) is only read.
        if (RunCommand(validate + Quote(file)).status != 0) continue;
        const fs::path copy = temp_.Path() / file.filename();
        ASSERT_EQ(RunCommand(kRoundTripTool + " " + Quote(file) + " " + Quote(copy)).status, 0) << file;
        // The same command that accepted the sample now judges the copy, so a failure here comes
        // from the round trip.
        const CommandResult result = RunCommand(validate + Quote(copy));
        EXPECT_EQ(result.status, 0) << file << "\n" << result.output;
    }
}

TEST_F(GpxSharedFilesTest, GpsbabelAndGdalReadTheSameFromCopies)
{
    const bool babel = HaveTool("gpsbabel");
    const bool gdal = HaveTool("ogr2ogr");
    // One of the two programs is enough to run the test; the other's checks are then left out.
    if (!babel && !gdal) GTEST_SKIP() << "neither gpsbabel nor ogr2ogr is installed";
    for (const fs::path& file : files_) {
        const fs::path copy = temp_.Path() / file.filename();
        ASSERT_EQ(RunCommand(kRoundTripTool + " " + Quote(file) + " " + Quote(copy)).status, 0) << file;
        if (babel) {
            const std::string original = GpsbabelView(file);
            // Two empty views would compare equal, so the original must first be shown to have
            // yielded CSV text.
            EXPECT_NE(original.find(','), std::string::npos) << file << ": gpsbabel read nothing";
            EXPECT_EQ(GpsbabelView(copy), original) << file;
        }
        if (gdal) {
            const std::string original = GdalView(file);
            // For the same reason at least one feature is required of the original; a sample
            // without any would fail here.
            EXPECT_NE(original.find("OGRFeature("), std::string::npos) << file << ": GDAL read nothing";
            EXPECT_EQ(GdalView(copy), original) << file;
        }
    }
}

TEST_F(GpxSharedFilesTest, UnknownExtensionsSurviveTheRoundTrip)
{
    for (const char* name : {"gpsbabel_gpxpassthrough11.gpx", "gpsbabel_gdb-sample-v3-ilinks.gpx"}) {
        const fs::path file = kGpxFolder / name;
        const fs::path copy = temp_.Path() / name;
        ASSERT_EQ(RunCommand(kRoundTripTool + " " + Quote(file) + " " + Quote(copy)).status, 0) << file;
        const std::string original = ReadFile(file);
        const std::string written = ReadFile(copy);
        // Every extension element of the original is in the copy as often as in the original.
        for (const char* tag : {"<foreign:something>", "<gpxx:rpt ", "<gpxx:RoutePointExtension>", "<gpxx:Subclass>"}) {
            std::size_t inOriginal = 0, inCopy = 0;
            // The search resumes one byte after each hit. A tag holds a single "<", at its start,
            // so hits cannot overlap and each counts once. A tag the sample lacks must be missing
            // from the copy too, as 0 equals 0.
            for (std::size_t at = original.find(tag); at != std::string::npos; at = original.find(tag, at + 1)) ++inOriginal;
            for (std::size_t at = written.find(tag); at != std::string::npos; at = written.find(tag, at + 1)) ++inCopy;
            EXPECT_EQ(inCopy, inOriginal) << name << " " << tag;
        }
    }
}

// Built on GpxTest with its own folder, so it runs even where the shared samples are missing.
TEST_F(GpxTest, TheToolKeepsChineseNamesAndLegJsonByteExact)
{
    TempFolder temp;
    // This is the text as it stands in the XML; the model gives it back decoded, with "&amp;" as
    // "&".
    const std::string name = "长江口航线 B-2 &amp; 吴淞";
    const std::string leg = "{&quot;maxv&quot;:12.5,&quot;tgname&quot;:&quot;吴淞口&quot;,&quot;xte&quot;:50}";
    const std::string pipes = "{|maxv|:0,|tgname|:|转向点|,|xte|:0}";
    const fs::path in = temp.Path() / "route.gpx";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the tool opens it.
    std::ofstream(in, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"test\"><rte><name>" << name
        << "</name><rtept lat=\"31.4\" lon=\"121.6\"><desc>" << leg << "</desc></rtept>"
        << "<rtept lat=\"31.5\" lon=\"121.7\"><desc>" << pipes << "</desc></rtept></rte></gpx>\n";
    const fs::path out = temp.Path() / "copy.gpx";
    ASSERT_EQ(RunCommand(kRoundTripTool + " " + Quote(in) + " " + Quote(out)).status, 0);
    const gpx::GpxFileRead read = gpx::ReadGpxFile(out.string(), nullptr);
    ASSERT_TRUE(read.complete);
    const gpx::RTE* route = read.root->rte.Items().at(0);
    // The name has been decoded and escaped by the tool, then decoded again here. Escaping twice
    // would leave "&amp;" in the value.
    EXPECT_EQ(route->name.Value(), "长江口航线 B-2 & 吴淞");
    EXPECT_EQ(route->rtept.Items().at(0)->desc.Value(), "{\"maxv\":12.5,\"tgname\":\"吴淞口\",\"xte\":50}");
    // Reading the model leaves the "|" form as it is, and it holds no markup, so the source text
    // is also the expected value.
    EXPECT_EQ(route->rtept.Items().at(1)->desc.Value(), pipes);
}

TEST_F(GpxSharedFilesTest, TheToolRefusesAFileThatDoesNotParse)
{
    const fs::path bad = temp_.Path() / "bad.gpx";
    std::ofstream(bad) << "<gpx version=\"1.1\">\n<wpt lat=\"1\" lon=\"2\">\n</gpx>\n";
    const fs::path out = temp_.Path() / "out.gpx";
    const CommandResult result = RunCommand(kRoundTripTool + " " + Quote(bad) + " " + Quote(out));
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(result.output, bad.string() + ": mismatched tag, line 3, column 2\n");
    EXPECT_FALSE(fs::exists(out));

    // Well-formed XML with another root: there is no syntax error to point at, so the position
    // stays at 0, 0. The output path is the one just shown not to exist, so the last check still
    // tells whether this run wrote it.
    const fs::path notGpx = temp_.Path() / "kml.gpx";
    std::ofstream(notGpx) << "<kml/>";
    const CommandResult other = RunCommand(kRoundTripTool + " " + Quote(notGpx) + " " + Quote(out));
    EXPECT_NE(other.status, 0);
    EXPECT_EQ(other.output, notGpx.string() + ": no gpx element, line 0, column 0\n");
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace Tavrik::test
