// The stand-in services: one loopback HTTP server answering the requests the program makes of
// its remote services, so that the program and its tests run on one machine.
//
//   tavrik_standin [--port N] [--symbols chartsymbols.xml] [--pslb file] [--data DIR] [--provision FILE]
//                  [--world land.json] [--request-wait-ms N] [--connection-threads N] [--bodies-in-flight-mb N]
//                  [--conversion-exchanges N] [--conversion-bytes N] [--conversion-idle-ms N]
//                  [--conversion-processes N] [--conversion-memory-mb N] [--conversion-cpu-seconds N]
//                  [--conversion-wall-seconds N] [--conversion-store-mb N] [--test-controls]
//                  [tile options of tile_faults.h]
//
// The storage service keeps its workspaces in DIR (default "tavrik-standin-data" in the working
// folder); without a provisioning file it serves the default workspace of provisioning.h. The
// server touches DIR only once its port is its own, and clears there what earlier runs left (the
// conversions' files, what killed commits left of the workspaces) only when no other server uses
// DIR (data_folder_lock.h).
// --request-wait-ms sets how long one request may keep the server waiting on its client in all
// (connection_limits.h; tests shorten it), --connection-threads how many connections it serves at
// once (tests that fill them all choose fewer), --bodies-in-flight-mb the room of the request
// bodies being received at once (tests that fill it choose less). The --conversion options set the limits of the
// AutoCAD conversion service (conversion_exchanges.h): the exchanges held at once, the drawing
// bytes they hold in all, the time after which an exchange no request uses is dropped and the
// conversions running at once; and the limits of each conversion's process
// (converter_command.h): its address space, its processor time, its wall time and the size of the
// store it writes. The update host's files are DIR/download/.
// --test-controls opens the routes and request headers with which tests make the server
// misbehave or read what it answered (test_routes.h, armed_faults.h, storage_faults.h, the tile
// log of tile_faults.h, reply_faults.h); without it they are not there, since any process of
// the machine could reach them without credentials.
// The port defaults to the one the program's services are on; 0 takes any free port. Once listening, the server writes "port N" and a
// line break on standard output; it runs until it is terminated.
#include "tools/drawing_converter/converter_command.h"
#include "tools/standin_server/armed_faults.h"
#include "tools/standin_server/chart_service.h"
#include "tools/standin_server/connection_limits.h"
#include "tools/standin_server/cs_list_service.h"
#include "tools/standin_server/data_folder_lock.h"
#include "tools/standin_server/dxf_conversion_service.h"
#include "tools/standin_server/reply_faults.h"
#include "tools/standin_server/storage_service.h"
#include "tools/standin_server/test_routes.h"
#include "tools/standin_server/tile_faults.h"
#include "tools/standin_server/tile_service.h"
#include "tools/standin_server/update_service.h"
#include "tools/standin_server/world_tiles.h"

#include "core/large_page_heap.h"
#include "core/reader.h"
#include "net/request_cipher.h"
#include "platform/resources.h"
#include "presentation/presentation_library.h"
#include "presentation/shipped_library.h"
#include "store/s57_dictionary.h"

#include <httplib.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

// Requests of one kept-alive connection are not counted: the benchmarks and the program reuse
// connections for as long as they like.
constexpr std::size_t kKeepAliveMaxCount = 1000000;
constexpr char kLoopback[] = "127.0.0.1";

// The program's default port of its cloud and chart services.
constexpr int kDefaultPort = 8089;

// The dictionary the program ships, embedded in this server as in the program.
bool LoadShippedDictionary(Tavrik::S57Dictionary& dictionary) {
    Tavrik::MemReader reader(Tavrik::FindResource("IDR_TAVRIK_DICT"));
    return dictionary.Load(&reader);
}

struct Options {
    int port = kDefaultPort;
    std::string symbols = TAVRIK_DEFAULT_CHART_SYMBOLS;
    std::string pslb = TAVRIK_DEFAULT_PSLB;
    std::string data = "tavrik-standin-data";
    std::string provision;
    std::string world = TAVRIK_DEFAULT_WORLD_ATLAS;
    std::chrono::milliseconds requestWait = Tavrik::Standin::kDefaultRequestWaitBudget;
    long connectionThreads = static_cast<long>(Tavrik::Standin::kMaxConnectionThreads);
    std::size_t bodiesInFlightMb = Tavrik::Standin::kMaxBodiesInFlightBytes >> 20;
    Tavrik::Standin::TestControls testControls = Tavrik::Standin::TestControls::kOff;
    Tavrik::Standin::TileFaults tileFaults;
    Tavrik::Standin::ConversionLimits conversionLimits;
    Tavrik::Standin::ConverterLimits converterLimits;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--test-controls") {
            options.testControls = Tavrik::Standin::TestControls::kOn;
            continue;
        }
        if (i + 1 == argc) return false;
        const std::string value = argv[++i];
        if (name == "--port") options.port = std::atoi(value.c_str());
        else if (name == "--symbols") options.symbols = value;
        else if (name == "--pslb") options.pslb = value;
        else if (name == "--data") options.data = value;
        else if (name == "--provision") options.provision = value;
        else if (name == "--world") options.world = value;
        else if (name == "--request-wait-ms") options.requestWait = std::chrono::milliseconds(std::atoi(value.c_str()));
        else if (name == "--connection-threads") options.connectionThreads = std::atol(value.c_str());
        else if (name == "--bodies-in-flight-mb") options.bodiesInFlightMb = std::strtoul(value.c_str(), nullptr, 10);
        else if (name == "--conversion-exchanges") options.conversionLimits.exchanges = std::strtoul(value.c_str(), nullptr, 10);
        else if (name == "--conversion-bytes") options.conversionLimits.heldBytes = std::strtoul(value.c_str(), nullptr, 10);
        else if (name == "--conversion-idle-ms") options.conversionLimits.idle = std::chrono::milliseconds(std::atol(value.c_str()));
        else if (name == "--conversion-processes") options.conversionLimits.converting = std::strtoul(value.c_str(), nullptr, 10);
        else if (name == "--conversion-memory-mb") options.converterLimits.addressSpaceMb = std::strtoull(value.c_str(), nullptr, 10);
        else if (name == "--conversion-cpu-seconds") options.converterLimits.cpuSeconds = std::atoi(value.c_str());
        else if (name == "--conversion-wall-seconds") options.converterLimits.wallSeconds = std::atoi(value.c_str());
        else if (name == "--conversion-store-mb") options.converterLimits.storeMb = std::strtoull(value.c_str(), nullptr, 10);
        else if (!options.tileFaults.Accept(name, value)) return false;
    }
    return options.port >= 0 && options.port <= 0xFFFF && options.requestWait.count() > 0 &&
           options.connectionThreads > 0 && options.connectionThreads <= static_cast<long>(Tavrik::Standin::kMaxConnectionThreads) &&
           options.bodiesInFlightMb > 0 && options.bodiesInFlightMb <= (Tavrik::Standin::kMaxBodiesInFlightBytes >> 20) &&
           options.conversionLimits.exchanges > 0 && options.conversionLimits.idle.count() > 0 &&
           options.conversionLimits.converting > 0 &&
           options.converterLimits.addressSpaceMb > 0 &&
           options.converterLimits.addressSpaceMb <= Tavrik::Standin::kConverterMaxAddressSpaceMb &&
           options.converterLimits.cpuSeconds > 0 &&
           options.converterLimits.cpuSeconds <= Tavrik::Standin::kConverterMaxCpuSeconds &&
           options.converterLimits.wallSeconds > 0 && options.converterLimits.storeMb > 0 &&
           options.converterLimits.storeMb <= Tavrik::Standin::kConverterMaxStoreMb;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace Tavrik;
    using namespace Tavrik::Standin;
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: tavrik_standin [--port N] [--symbols file] [--pslb file] [--data DIR] [--provision FILE] [--world file] [--request-wait-ms N] [--connection-threads N] [--bodies-in-flight-mb N] [--conversion-exchanges N] [--conversion-bytes N] [--conversion-idle-ms N] [--conversion-processes N] [--conversion-memory-mb N] [--conversion-cpu-seconds N] [--conversion-wall-seconds N] [--conversion-store-mb N] [--test-controls] [tile options]\n");
        return 2;
    }
    // A rule request takes a few MB of heap on whichever of the many pool threads serves it. With
    // an allocator arena per thread each request met a cold arena and faulted its heap in anew
    // (about 600 faults a request); one arena on the heap reserve, kept rather than handed back,
    // serves every request from memory already touched.
    mallopt(M_ARENA_MAX, 1);
    ReserveLargePageHeap(kProgramHeapReserveBytes);
    InitRequestCipher();

    // The chart service answers only when its tables and the presentation library are there;
    // the other routes work without them.
    LookupTables tables;
    S57Dictionary dictionary;
    PresentationLibrary library;
    std::unique_ptr<ChartService> chartService;
    if (tables.Load(options.symbols) && LoadShippedDictionary(dictionary) &&
        LoadShippedPresentationLibrary(library, options.pslb))
        chartService = std::make_unique<ChartService>(tables, dictionary, library);

    LimitedServer server(options.requestWait, static_cast<std::size_t>(options.connectionThreads), options.testControls,
                         options.bodiesInFlightMb << 20);
    server.set_keep_alive_max_count(kKeepAliveMaxCount);
    server.Post("/chart/2", [&chartService](const httplib::Request& request, httplib::Response& response) {
        std::vector<std::uint8_t> records;
        const int result = chartService ? chartService->Answer(request.body, records) : kChartServiceUnavailable;
        SendServiceReply(request, response, result, records);
    });
    // Without the world data the tile routes answer 404.
    WorldTiles world;
    world.Load(options.world);
    TileService tiles(world, options.tileFaults);
    tiles.AddRoutes(server);
    const auto provisioning = options.provision.empty() ? std::optional(Provisioning::Default())
                                                        : Provisioning::Load(options.provision);
    if (!provisioning) {
        std::fprintf(stderr, "tavrik_standin: cannot read the provisioning file %s\n", options.provision.c_str());
        return 2;
    }
    StorageService storage(options.data, *provisioning);
    storage.AddRoutes(server);
    ArmedFaults armedFaults;
    AddCoordinateSystemListRoute(server, armedFaults);
    ConversionService conversion(options.data, armedFaults, options.conversionLimits, options.converterLimits);
    conversion.AddRoutes(server);
    UpdateService updates(options.data, armedFaults);
    updates.AddRoutes(server);
    if (options.testControls == TestControls::kOn) {
        AddTestRoutes(server);
        armedFaults.AddRoute(server);
        storage.AddFaultRoutes(server);
        tiles.AddLogRoute(server);
    }

    const int port = options.port == 0 ? server.bind_to_any_port(kLoopback) : (server.bind_to_port(kLoopback, options.port) ? options.port : -1);
    if (port <= 0 || !server.RaiseListenBacklog()) {
        std::fprintf(stderr, "tavrik_standin: cannot listen on %s:%d\n", kLoopback, options.port);
        return 1;
    }
    // Only now that the port is this server's: a start that fails leaves the data folder as it was.
    const DataFolderLock folderLock(options.data, [&conversion, &storage] {
        conversion.ClearLeftovers();
        storage.ClearLeftovers();
    });
    if (!folderLock.Held())
        std::fprintf(stderr, "tavrik_standin: cannot lock the data folder %s; what earlier runs left there stays\n",
                     options.data.c_str());
    std::printf("port %d\n", port);
    std::fflush(stdout);
    return server.listen_after_bind() ? 0 : 1;
}
