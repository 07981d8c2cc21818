// The update host: GET /download/NAME answers the file DIR/download/NAME of the data folder, the
// manifest "updeditor64.json" and the executables it names alike; a missing file, or a name that
// is not a plain file name, gets 404. A file is sent from the disk a piece at a time as the client
// takes it, so that clients that do not read hold no copy of it in the server. Armed faults (armed_faults.h) of reply_faults.h apply to
// each path, so tests can truncate, drop or delay a download.
#pragma once

#include "tools/standin_server/armed_faults.h"

#include <httplib.h>

#include <string>

namespace Tavrik::Standin {

class UpdateService {
public:
    UpdateService(std::string dataFolder, ArmedFaults& faults);
    void AddRoutes(httplib::Server& server);

private:
    std::string folder_;
    ArmedFaults& faults_;
};

}  // namespace Tavrik::Standin
