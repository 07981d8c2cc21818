/*
 * Brackets a conversion: PrepareConversionStore runs before the first block and
 * FinishConversionStore after the last. The empty file made at the start is needed, because
 * StoreConvertedBlock does not append to a store that is missing. Both ends derive the temporary
 * path from the chart name, so they must be given the same one.
 */
#include "auxdata/conversion_store.h"

#include <cstdio>

#include "auxdata/ansi_text.h"
#include "auxdata/conversion_exchange.h"
#include "auxdata/dataset_name.h"
#include "cloud/interrupted_import.h"
#include "cloud/workspace_session.h"
#include "core/file_system.h"
#include "core/reader.h"
#include "store/chart_library.h"

namespace Tavrik {

namespace {

std::string StorePath(const std::string& datasetName) { return GetDataFolder() + datasetName + ".ode"; }

}  // namespace

std::string ConversionTempName(const std::string& chartName) { return kConversionStorePrefix + chartName; }

std::string PrepareConversionStore(const std::string& chartName, ConversionRequest& request)
{
    if (std::string refusal = DatasetNameRefusal(chartName); !refusal.empty()) return refusal;
    if (FileExists(StorePath(chartName)) || GetChartLibrary().HasCell(chartName))
        return AnsiText("已存在数据集" + chartName + "!");
    const std::string temp = ConversionTempName(chartName);
    FileReader store;
    // "wb" also empties a temporary store left from an earlier run, so the new blocks start at
    // position 0.
    if (!store.OpenWithMode(StorePath(temp), "wb")) return AnsiText("创建导入数据集失败！");
    store.Close();
    request.datasetName = temp;
    return {};
}

bool FinishConversionStore(const std::string& chartName, bool success)
{
    const std::string temp = StorePath(ConversionTempName(chartName));
    // The target is looked for again because a chart of that name may have appeared during the
    // download, and a rename can replace an existing file. A failed rename falls through to the
    // removal below.
    if (success && !FileExists(StorePath(chartName)) &&
        std::rename(temp.c_str(), StorePath(chartName).c_str()) == 0)
        return true;
    RemoveFile(temp);
    return false;
}

}  // namespace Tavrik
