// The field's own tools as references: shpdump for what a shapefile holds, cs2cs for where its
// vertices belong, ogrinfo for what GDAL draws of a drawing. Tests skip when a tool is not
// installed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Tavrik::test {

// Standard output of a shell command; empty when it cannot run.
inline std::string CommandOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

inline bool ToolInstalled(const std::string& tool) {
    return !CommandOutput("command -v " + tool + " 2>/dev/null").empty();
}

// The points of every geometry GDAL reads from a file, as ogrinfo summarises them.
inline std::uint64_t OgrinfoPoints(const std::string& path) {
    const std::string summary = CommandOutput("ogrinfo -ro -al -q -geom=SUMMARY '" + path + "' 2>/dev/null");
    std::uint64_t points = 0;
    const std::regex counted(R"(: (\d+) points)");
    for (auto it = std::sregex_iterator(summary.begin(), summary.end(), counted); it != std::sregex_iterator(); ++it)
        points += std::stoull((*it)[1].str());
    for (std::size_t at = summary.find("POINT : "); at != std::string::npos; at = summary.find("POINT : ", at + 1))
        ++points;
    return points;
}

struct DumpedShape {
    int vertices = 0;
    int parts = 0;
    std::vector<std::pair<double, double>> points;
};

// The records of a shapefile as shpdump lists them, vertices at full precision.
inline std::vector<DumpedShape> ShpDump(const std::string& path) {
    std::vector<DumpedShape> shapes;
    std::istringstream lines(CommandOutput("shpdump -precision 17 '" + path + "'"));
    std::string line;
    bool inBounds = false;
    while (std::getline(lines, line)) {
        if (line.rfind("Shape:", 0) == 0) {
            DumpedShape shape;
            std::sscanf(line.c_str() + line.find("nVertices="), "nVertices=%d, nParts=%d", &shape.vertices, &shape.parts);
            shapes.push_back(shape);
            inBounds = false;
        } else if (line.find("Bounds:") != std::string::npos) {
            inBounds = true;
        } else if (inBounds && line.find(" to (") != std::string::npos) {
            inBounds = false;
        } else if (!shapes.empty() && line.find('(') != std::string::npos) {
            double x = 0;
            double y = 0;
            if (std::sscanf(line.c_str() + line.find('(') + 1, "%lf,%lf", &x, &y) == 2) shapes.back().points.emplace_back(x, y);
        }
    }
    return shapes;
}

// Points transformed by cs2cs between two PROJ.4 definitions, to the millimetre.
inline std::vector<std::pair<double, double>> Cs2cs(const std::vector<std::pair<double, double>>& points,
                                                   const std::string& from, const std::string& to,
                                                   const std::string& scratchFile) {
    {
        FILE* file = std::fopen(scratchFile.c_str(), "w");
        if (!file) return {};
        for (const auto& [x, y] : points) std::fprintf(file, "%.12f %.12f\n", x, y);
        std::fclose(file);
    }
    std::istringstream lines(CommandOutput("cs2cs -f %.4f " + from + " +to " + to + " < '" + scratchFile + "'"));
    std::vector<std::pair<double, double>> out;
    double x = 0;
    double y = 0;
    double z = 0;
    while (lines >> x >> y >> z) out.emplace_back(x, y);
    return out;
}

}  // namespace Tavrik::test
