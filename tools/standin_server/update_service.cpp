/*
 * Serves files of the data folder's download directory, passing each through the fault armed for
 * its path. The route's pattern admits one plain file name, so the path built from it stays in
 * that directory. The handler captures the service, which must outlive the server's use of the
 * route.
 */
#include "tools/standin_server/update_service.h"

#include "tools/standin_server/body_source.h"
#include "tools/standin_server/reply_faults.h"

#include <utility>

namespace Tavrik::Standin {

namespace {

constexpr char kDownloadFolder[] = "/download/";
// A plain file name: no separator, and no leading dot (which also refuses "." and "..").
constexpr char kDownloadRoute[] = R"(/download/([A-Za-z0-9_-][A-Za-z0-9._-]*))";

}  // namespace

UpdateService::UpdateService(std::string dataFolder, ArmedFaults& faults)
    : folder_(std::move(dataFolder)), faults_(faults) {}

void UpdateService::AddRoutes(httplib::Server& server) {
    server.Get(kDownloadRoute, [this](const httplib::Request& request, httplib::Response& response) {
        std::optional<BodySource> file = FileSource(folder_ + kDownloadFolder + request.matches[1].str());
        if (!file) {
            // Returns before Take, so a missing file does not ask for the armed fault.
            response.status = 404;
            return;
        }
        SendBodyFrom(WithFault(request, faults_.Take(request.path)), response, std::move(*file), "application/octet-stream");
    });
}

}  // namespace Tavrik::Standin
