// Only a whole 200 reply that is a list replaces the cached list: an error page or a cut reply
// would otherwise leave the program without any list from its next start on.
#include "auxdata/proj_down_task.h"

#include "auxdata/service_client.h"
#include "auxdata/service_hosts.h"
#include "store/config_db.h"

#include <nlohmann/json.hpp>

namespace Tavrik {

namespace {

constexpr std::int32_t kStatusOk = 200;

}  // namespace

CProjDownTask::CProjDownTask(std::weak_ptr<CoordinateSystemList> dialog) : dialog_(std::move(dialog)) {}

// The request runs to its end inside Perform and only fills members; configuration and dialog list
// are left to OnComplete.
void CProjDownTask::Run() {
    ConfigureServiceClient(client_, g_webHost, g_webPort);
    client_.path = kCoordinateSystemListPath;
    CollectReplyBody(client_, body_, kMaxListDocumentBytes);
    // complete_ turns true only through this callback, and AcceptedBody refuses the body without
    // it, whatever status arrived.
    client_.onDone = [this](HttpCli&) { complete_ = true; };
    client_.Perform();
    // The callbacks hold references to this task's members, so they are dropped once the exchange
    // is over.
    client_.onData = nullptr;
    client_.onDone = nullptr;
}

std::string CProjDownTask::AcceptedBody() const {
    if (!complete_ || client_.status != kStatusOk || body_.empty() || !IsCoordinateSystemList(body_)) return {};
    return body_;
}

void CProjDownTask::OnComplete() {
    const std::string cached = g_configDb.GetConfigText(kListConfigKey);
    std::string text = AcceptedBody();
    // A failed download falls back to the cached text, so the dialog can still be filled; an
    // accepted one is written only when it differs.
    if (text.empty()) text = cached;
    else if (text != cached) g_configDb.SetConfigText(kListConfigKey, text);
    if (text.empty() || !nlohmann::json::accept(text)) return;
    // Locked after the cache is updated, so a download still counts when the dialog has closed
    // meanwhile.
    const std::shared_ptr<CoordinateSystemList> list = dialog_.lock();
    if (!list) return;
    FillCoordinateSystemList(text, g_configDb.GetConfigText(kLastChoiceConfigKey), *list);
    if (list->onChanged) list->onChanged();
}

void FillCoordinateSystemList(const std::string& document, const std::string& lastChoice, CoordinateSystemList& list) {
    list.Clear();
    // With exceptions off, malformed text parses to a discarded value, which is no array, and the
    // list stays cleared.
    if (!nlohmann::json::parse(document, nullptr, false).is_array()) return;
    nlohmann::json last;
    if (!lastChoice.empty()) {
        last = nlohmann::json::parse(lastChoice, nullptr, false);
        if (last.is_discarded()) return;
    }
    ReadCoordinateSystemList(document, list);
    const nlohmann::json noName;
    const nlohmann::json& lastName = last.is_object() && last.contains("name") ? last["name"] : noName;
    // There is no break, so the last duplicate wins: with names A, B, A and last choice A,
    // selected ends at 2.
    for (std::size_t i = 0; i < list.names.size(); ++i)
        if (!lastName.is_null() && nlohmann::json(list.names[i]) == lastName) list.selected = static_cast<int>(i);
    if (list.selected >= 0) return;
    // Without a remembered choice the first system is preselected.
    if (last.is_null()) {
        if (!list.names.empty()) list.selected = 0;
        return;
    }
    // A match means last is an object, so find is valid on it. Other unlisted names select
    // nothing.
    if (lastName == nlohmann::json(kCustomSystemName)) {
        list.custom = true;
        const auto proj4 = last.find("proj4");
        list.customDefinition = proj4 != last.end() && proj4->is_string() ? proj4->get<std::string>() : std::string();
    }
}

}  // namespace Tavrik
