// The hidden objects as the chart draws them; see hidden_object_display.h.
#include "editing/hidden_object_display.h"

#include <filesystem>

// Loads the hidden objects into a local table and publishes it whole, so the snapshot is handed a
// finished table.
Tavrik::FrameSnapshot<Tavrik::HiddenObjectTable>& HiddenObjectDisplaySnapshot()
{
    static Tavrik::FrameSnapshot<Tavrik::HiddenObjectTable> snapshot;
    return snapshot;
}

bool LoadHiddenObjectsForDisplay(const std::string& dataFolder)
{
    Tavrik::HiddenObjectTable table;
    const std::string path = dataFolder + Tavrik::kHiddenObjectFileName;
    std::error_code error;
    const bool loaded = !std::filesystem::exists(path, error) || table.Load(path);
    // Whatever a failed load left behind must not reach the chart.
    if (!loaded) table.Clear();
    HiddenObjectDisplaySnapshot().Publish(std::move(table));
    return loaded;
}
