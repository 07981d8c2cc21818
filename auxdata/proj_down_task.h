// The background download of the coordinate-system list: the import dialog submits one at each
// show; the completion caches a valid list in the configuration and refills the dialog's list,
// selecting the user's last choice again.
#pragma once

#include "auxdata/coordinate_system_list.h"
#include "core/async_task.h"
#include "net/raw_http.h"

#include <cstddef>
#include <memory>
#include <string>

namespace Tavrik {

// The path of the list document on the web host.
inline constexpr char kCoordinateSystemListPath[] = "/proj4/proj4.json";
// A list of every EPSG system with its definition stays well below this; a longer reply is no
// list and is dropped rather than held.
inline constexpr std::size_t kMaxListDocumentBytes = std::size_t{4} << 20;

class CProjDownTask : public AsyncTask {
public:
    static constexpr std::int32_t kTypeId = 101;

    // The list is the dialog's; a completion after the dialog has gone touches nothing.
    explicit CProjDownTask(std::weak_ptr<CoordinateSystemList> dialog);

    std::int32_t TypeId() const override { return kTypeId; }
    void Run() override;
    void OnComplete() override;

private:
    // The reply body when the exchange delivered a whole 200 reply that is a list; else empty.
    std::string AcceptedBody() const;

    RawHttp client_;
    std::string body_;
    bool complete_ = false;
    std::weak_ptr<CoordinateSystemList> dialog_;
};

// Refills the list from a list document and selects the last choice (compact JSON, may be empty),
// as a completion does once it has chosen the text to use.
void FillCoordinateSystemList(const std::string& document, const std::string& lastChoice, CoordinateSystemList& list);

}  // namespace Tavrik
