// The per-cell import job: conversion, cell file, catalogue, each step marked in the workspace
// before its file is touched.
#include "s57/s57_import_job.h"

#include "cloud/workspace_session.h"
#include "net/raw_http.h"
#include "s57/s57_reader.h"
#include "s57/to_oec.h"
#include "store/chart_library.h"

namespace Tavrik {

void S57ImportJob::Run() const
{
    std::string& result = *resultText;
    const std::string& name = cellName;
    ToOEC converter(sphere);
    RawHttp client;
    client.sendTimeout = kRuleRequestSendTimeout;
    client.receiveTimeout = kRuleRequestReceiveTimeout;
    client.firstAnswerTimeout = kRuleRequestFirstAnswerTimeout;
    if (!converter.BuildFeatures(*reader, productSpec, client, session->name, session->user, session->passwordHash)) {
        result = "转换" + name + kRestoreAdvice;
        return;
    }

    ChartLibrary& library = GetChartLibrary();
    library.CloseOecStore();
    // The first import into an empty collection chooses its projection; later cells must match it.
    if (library.Entries().empty()) library.SetSpherical(sphere ? kProjectionSphere : kProjectionEllipsoid);

    // Marked before it is written, new or not: a kill after the cell is in place but before it is
    // catalogued leaves a chart file listed as changed here that the catalogue does not show, which
    // the next synchronisation asks about. Killed before it is in place, the next start finds the
    // listed file missing and says so.
    const std::string fileName = name + ".oec";
    if (!session->MarkFileChanged(fileName)) {
        result = "更新" + name + ".oec状态" + kRestoreAdvice;
        return;
    }
    if (!converter.WriteOEC(session->LocalPath(fileName))) {
        result = "保存" + name + ".oec" + kRestoreAdvice;
        return;
    }

    library.RemoveCell(name);
    if (library.AddOecCell(name) == nullptr) {
        result = "添加" + name + "到海图目录" + kRestoreAdvice;
        library.RebuildIndex();
        return;
    }
    library.RebuildIndex();
    if (!session->MarkFileChanged(ChartLibrary::kCatalogFileName)) {
        result = std::string("更新海图目录状态") + kRestoreAdvice;
    } else if (!library.SaveCatalog()) {
        result = std::string("保存海图目录") + kRestoreAdvice;
    }
}

}  // namespace Tavrik
