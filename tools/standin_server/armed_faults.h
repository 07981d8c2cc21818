// Faults armed ahead for the services whose requests carry no test headers (the program's
// coordinate-system list and AutoCAD conversion clients send fixed requests):
//   POST /test/arm-fault?path=P&fault=F[&after=N][&times=M]
// makes the M requests to path P that follow the next N ones fail with fault F (M defaults to 1,
// N to 0), and
//   GET /test/arm-fault?path=P
// answers how many requests to P are still to come before every fault armed for it was taken, so
// that a test can wait until its faulty request was answered. A fault is a word of reply_faults.h (truncate, drop, bad-length, delay:N) or one of
// the service's own, "name:value" where it takes a value.
#pragma once

#include <httplib.h>

#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace Tavrik::Standin {

class ArmedFaults {
public:
    // The fault of the next request to the path, consumed; empty for none.
    std::string Take(const std::string& path);
    void AddRoute(httplib::Server& server);

private:
    std::mutex mutex_;
    // Per path, the faults of the coming requests in order; empty texts let a request pass.
    std::map<std::string, std::deque<std::string>> pending_;
};

// The request as reply_faults.h sees it with the armed fault (a fault of the request's own
// headers wins).
httplib::Request WithFault(const httplib::Request& request, const std::string& fault);

// The value after "name:" when the fault is of that name; false otherwise.
bool FaultValue(const std::string& fault, const std::string& name, std::string& value);

}  // namespace Tavrik::Standin
