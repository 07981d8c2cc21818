// The client of the AutoCAD conversion service: a drawing goes up in gzip chunks of 1 MiB with
// the conversion parameters on the last one, and the converted store comes back block by block,
// appended to "<data folder><dataset name>.ode" (which the import dialog has created empty).
// The exchange is a chain of background tasks, one request outstanding at a time; every step is
// decided on the UI thread in the completions, and every end of an exchange calls the callback
// once: with the dataset name on success, with a message (ANSI code page) on failure.
#pragma once

#include "core/task_manager.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Tavrik {

// Bytes of the drawing per upload request.
inline constexpr std::int32_t kConversionChunkBytes = 1048576;
// Chunk replies in a row that do not move the upload forward before it is given up: a service
// that lost a chunk asks for it again, one that keeps asking has failed.
inline constexpr int kMaxUploadStalls = 3;

// The parameters of one conversion; the import dialog keeps it alive until the exchange ended.
struct ConversionRequest {
    std::string sourcePath;        // UTF-8 path of the drawing
    std::string datasetName;       // UTF-8; names the local store
    std::string sourceDefinition;  // PROJ.4 definition of the drawing's coordinates
    std::string targetDefinition;  // PROJ.4 definition of the store's Mercator projection
    double xOffset = 0.0;
    double yOffset = 0.0;
};

// (success, dataset name or message); owned by the dialog, alive until the exchange ended.
using ConversionCallback = std::function<void(bool success, const std::string& text)>;

// Starts an exchange on the task manager (the program's one unless a test passes its own).
void StartConversionUpload(const ConversionCallback& callback, const ConversionRequest& request,
                           TaskManager& tasks = TaskManager::Instance());

// The file-name part of a narrow path: after a drive prefix and the last '/' or '\'.
std::string PathFileName(const std::string& path);

// A double as a standard stream writes it with default settings ("0", "1.5", "1e+07").
std::string DefaultDoubleText(double value);

}  // namespace Tavrik
