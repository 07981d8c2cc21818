// The AutoCAD conversion service on POST /files/upload and /files/download: a drawing goes up
// in gzip chunks (parameters in request header fields, JSON replies); once its last chunk has
// come, its blocks are measured (expansion_refusal.h) and it is converted in a converter process
// of its own, within that process's limits (converter_process.h); the store comes back in gzip
// blocks (status in the reply header fields), each read alone from the store. Exchanges are kept
// by token (conversion_exchanges.h), in memory only, the converted stores in
// "<data folder>/conversions/" until their last block was sent; what a server ended midway left
// there is cleared by a later start (ClearLeftovers). A DWG drawing is refused at the opening.
//
// Past the limits of conversion_exchanges.h the service refuses with HTTP status 503 and the
// protocol's own refusal: an opening while as many exchanges are held as allowed gets "status"
// "-1" with a message; a chunk that would take the drawing bytes held by all exchanges past
// their limit, and a last chunk while as many conversions are running as allowed, get a failed
// "status" with a message, and their exchange ends.
//
// Armed faults (armed_faults.h) besides those of reply_faults.h:
//   opening  refuse        "status" "-1" with a message
//            status:S      "status" S
//            max-size:N    "maxSize" N
//            not-json      a body that is no JSON
//   chunk    lose          the chunk is dropped; the reply asks for it again
//            status:S      "status" S
//            size:N        "size" N
//            not-json      a body that is no JSON
//   block    status:S      header "status" S
//            no-status     no "status" header
//            bad-gzip      a body that does not inflate
#pragma once

#include "tools/standin_server/armed_faults.h"
#include "tools/standin_server/conversion_exchanges.h"
#include "tools/drawing_converter/converter_command.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <mutex>
#include <string>

namespace Tavrik::Standin {

// The largest drawing the service takes, as its opening reply says.
inline constexpr std::int32_t kMaxDrawingBytes = 10 << 20;
// Bytes of the store per block: small enough that a store of a few pages comes in several.
inline constexpr std::size_t kConversionBlockBytes = 16 << 10;

class ConversionService {
public:
    ConversionService(std::string dataFolder, ArmedFaults& faults, const ConversionLimits& limits = {},
                      const ConverterLimits& converter = {});
    // Removes "<dataFolder>/conversions/" with what earlier runs left there: only for a server
    // that holds its port and is the only one using the data folder (data_folder_lock.h).
    void ClearLeftovers();
    void AddRoutes(httplib::Server& server);

private:
    void Upload(const httplib::Request& request, httplib::Response& response);
    void Download(const httplib::Request& request, httplib::Response& response);
    void Open(const httplib::Request& request, const std::string& fault, httplib::Response& response);
    void Chunk(const httplib::Request& request, const std::string& fault, httplib::Response& response);
    // The reply to the last chunk: the drawing converted, its exchange kept for the download or
    // ended when the conversion failed or as many conversions are running as allowed (HTTP
    // status 503 then).
    nlohmann::json Finish(const std::string& token, const httplib::Request& request, std::unique_lock<std::mutex>& lock,
                          httplib::Response& response);
    // Converts a drawing; the converted store's name, or empty with the reason in `error`.
    std::string Convert(const std::string& token, const std::string& fileName, const std::string& drawing,
                        const httplib::Request& request, std::string& error);

    std::string folder_;
    ArmedFaults& faults_;
    const ConverterLimits converter_;
    std::mutex mutex_;
    ConversionExchanges exchanges_;
    unsigned next_ = 0;
};

}  // namespace Tavrik::Standin
