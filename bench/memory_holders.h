// What the peak-memory and soak runs report of the running program's memory: the resident size
// and its peak from the kernel, the heap from the allocator, and the large holders, each read from
// its owner with the render thread paused.
#pragma once

#include <malloc.h>
#include <sqlite3.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "net/web_map.h"
#include "portrayal/tiles/render_tile_cache.h"
#include "portrayal/view/render_thread.h"
#include "ui/canvas/picture_pages.h"
#include "ui/canvas/pixel_reserve.h"

namespace TavrikBench {

struct Memory {
    long rssKb = 0;
    long hwmKb = 0;
    long heapKb = 0;
};

// Resident and peak resident size of this process, and the heap in use (its free heap not given
// back first: this is what the process holds as it runs).
inline Memory MeasureMemory()
{
    Memory memory;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) memory.rssKb = std::atol(line.c_str() + 6);
        if (line.rfind("VmHWM:", 0) == 0) memory.hwmKb = std::atol(line.c_str() + 6);
    }
    const struct mallinfo2 heap = mallinfo2();
    memory.heapKb = static_cast<long>((heap.uordblks + heap.hblkhd) / 1024);
    return memory;
}

inline long Kb(std::size_t bytes) { return static_cast<long>(bytes / 1024); }

// One line of the large holders, in KiB:
//
//   holders <stage> heap_free_kb=<free heap the allocator keeps> images_kb=<large images' pixels>
//     reserve_kb=<pixel buffers ready for the next images> pictures_kb=<decoded pictures' pages,
//     web-map tiles among them> web_mosaics_kb=<web-map mosaics>
//     web_tiles_kb=<decoded web-map tiles> chart_tiles_kb=<coded rendered tiles>
//     decoded_chart_tiles_kb=<decoded rendered tiles> sqlite_kb=<SQLite's page caches and the
//     rest of its memory>
//
// UI thread, with the engine running.
inline void ReportHolders(const char* stage)
{
    using namespace Tavrik;
    RenderPauseGuard paused;
    const struct mallinfo2 heap = mallinfo2();
    std::size_t mosaics = 0, webTiles = 0;
    for (const auto* maps : {&WebMapRegistry::Instance().BaseMaps(), &WebMapRegistry::Instance().Overlays()}) {
        for (const auto& map : *maps) {
            const WebMap::PixelHoldings held = map->HeldPixels();
            mosaics += held.mosaics;
            webTiles += held.decodedTiles;
        }
    }
    const RenderTileCache* tiles = g_renderTileCache;
    std::printf("holders %s heap_free_kb=%ld images_kb=%ld reserve_kb=%ld pictures_kb=%ld web_mosaics_kb=%ld "
                "web_tiles_kb=%ld chart_tiles_kb=%ld decoded_chart_tiles_kb=%ld sqlite_kb=%ld\n",
                stage, Kb(heap.fordblks), Kb(PixelReserve::LentBytes()), Kb(PixelReserve::ReadyBytes()),
                Kb(PicturePages::LentBytes()), Kb(mosaics), Kb(webTiles), Kb(tiles != nullptr ? tiles->StoredBytes() : 0),
                Kb(tiles != nullptr ? tiles->DecodedBytes() : 0), Kb(static_cast<std::size_t>(sqlite3_memory_used())));
    std::fflush(stdout);
}

// Samples the resident size on a thread of its own and notes, at its highest, what the holders
// that can be read from any thread held: the large images, the pixel reserve, the decoded
// pictures and the heap. Report writes
//
//   peak rss_kb=<highest resident> images_kb=<large images' pixels> reserve_kb=<ready buffers>
//     pictures_kb=<decoded pictures' pages> heap_kb=<heap in use> heap_free_kb=<free heap the
//     allocator keeps>
class PeakWatch {
public:
    // Often enough to catch a frame's images, which live for tens of milliseconds.
    static constexpr std::chrono::milliseconds kPeriod{2};

    PeakWatch() : thread_([this] { Run(); }) {}
    ~PeakWatch()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    PeakWatch(const PeakWatch&) = delete;
    PeakWatch& operator=(const PeakWatch&) = delete;

    void Report()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        std::printf("peak rss_kb=%ld images_kb=%ld reserve_kb=%ld pictures_kb=%ld heap_kb=%ld heap_free_kb=%ld\n", rssKb_,
                    imagesKb_, reserveKb_, picturesKb_, heapKb_, heapFreeKb_);
        std::fflush(stdout);
    }

private:
    static long ResidentKb()
    {
        std::ifstream statm("/proc/self/statm");
        long size = 0, resident = 0;
        statm >> size >> resident;
        return resident * (sysconf(_SC_PAGESIZE) / 1024);
    }

    void Run()
    {
        while (!stop_) {
            const long rss = ResidentKb();
            if (rss > rssKb_) {
                const struct mallinfo2 heap = mallinfo2();
                rssKb_ = rss;
                imagesKb_ = Kb(Tavrik::PixelReserve::LentBytes());
                reserveKb_ = Kb(Tavrik::PixelReserve::ReadyBytes());
                picturesKb_ = Kb(Tavrik::PicturePages::LentBytes());
                heapKb_ = Kb(heap.uordblks + heap.hblkhd);
                heapFreeKb_ = Kb(heap.fordblks);
            }
            std::this_thread::sleep_for(kPeriod);
        }
    }

    std::atomic<bool> stop_{false};
    long rssKb_ = 0, imagesKb_ = 0, reserveKb_ = 0, picturesKb_ = 0, heapKb_ = 0, heapFreeKb_ = 0;
    std::thread thread_;
};

}  // namespace TavrikBench
