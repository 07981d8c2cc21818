// The per-cell import job: conversion, cell file, catalogue, each file marked in the workspace
// before it is replaced, or once it is in place when it is new.
#include "s57/s57_import_job.h"

#include "cloud/workspace_session.h"
#include "core/file_system.h"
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

    // A cell already in the data folder is marked before it is overwritten: killed midway, bytes
    // changed under an entry in sync would be taken for damage at the next start. A new one is
    // taken up only once it is in place: killed midway, an entry would promise unsynchronised
    // changes of a file that never was.
    const std::string fileName = name + ".oec";
    const std::string path = session->LocalPath(fileName);
    const bool replacing = FileExists(path);
    const std::string markRefused = "更新" + name + ".oec状态" + kRestoreAdvice;
    if (replacing && !session->MarkFileChanged(fileName)) {
        result = markRefused;
        return;
    }
    if (!converter.WriteOEC(path)) {
        result = "保存" + name + ".oec" + kRestoreAdvice;
        return;
    }
    if (!replacing && !session->MarkFileChanged(fileName)) {
        RemoveFile(path);
        result = markRefused;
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
