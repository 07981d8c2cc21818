// Runs the render tool of the build tree from tests, a few processes at a time.
#pragma once

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace TavrikTest {

struct RenderRun {
    std::string arguments;
    std::string output;  // standard output and error
    bool ok = false;
};

// The build-tree folder the render tests write their pictures into, made on first use: tests may run
// in any order.
inline std::filesystem::path RenderViewsFolder() {
    const auto folder = std::filesystem::path(TAVRIK_BINARY_DIR) / "render_views";
    std::filesystem::create_directories(folder);
    return folder;
}

// The command lines are built by appending: g++ 12 warns, wrongly, that a chain of `+` on
// temporary strings writes out of bounds.
inline std::string RenderViewProgram() {
    std::string program = TAVRIK_BINARY_DIR;
    program += "/tools/render_view/render_view";
    return program;
}

inline std::vector<RenderRun> RunRenderViews(const std::vector<std::string>& arguments) {
    constexpr std::size_t kAtOnce = 4;
    std::vector<RenderRun> runs;
    for (const auto& a : arguments) runs.push_back(RenderRun{a, {}, false});
    for (std::size_t first = 0; first < runs.size(); first += kAtOnce) {
        std::vector<std::pair<FILE*, RenderRun*>> pipes;
        for (std::size_t i = first; i < runs.size() && i < first + kAtOnce; ++i) {
            std::string command = RenderViewProgram();
            command.append(" ").append(runs[i].arguments).append(" 2>&1");
            pipes.emplace_back(popen(command.c_str(), "r"), &runs[i]);
        }
        for (auto& [pipe, run] : pipes) {
            if (pipe == nullptr) continue;
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) run->output += buffer;
            run->ok = pclose(pipe) == 0;
        }
    }
    return runs;
}

struct ProbedPixel {
    int x = 0;
    int y = 0;
};

// The pixel of each probe the render tool printed ("probe LON,LAT X Y #RRGGBB"), in order.
inline std::vector<ProbedPixel> ProbedPixels(const std::string& output) {
    std::vector<ProbedPixel> pixels;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        char where[64];
        ProbedPixel pixel;
        if (std::sscanf(line.c_str(), "probe %63s %d %d", where, &pixel.x, &pixel.y) == 3) pixels.push_back(pixel);
    }
    return pixels;
}

}  // namespace TavrikTest
