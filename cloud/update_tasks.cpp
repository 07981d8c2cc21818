#include "cloud/update_tasks.h"

#include "cloud/pending_message.h"
#include "net/service_call.h"

#include <openssl/evp.h>

#include <cctype>
#include <utility>

namespace OP {

namespace {

// The storage requests' time-outs, in seconds: sending, between received pieces, first answer.
constexpr std::int32_t kSendTimeout = 30;
constexpr std::int32_t kReceiveTimeout = 30;
constexpr std::int32_t kFirstAnswerTimeout = 60;

bool StringMember(const nlohmann::json& object, const char* name, std::string& out)
{
    if (!object.is_object()) return false;
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::string Sha256Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

ManifestVerdict ReadUpdateManifest(const std::string& body, const std::string& currentVersion, nlohmann::json& manifest)
{
    manifest = nlohmann::json::parse(body, nullptr, false);
    if (manifest.is_discarded()) return ManifestVerdict::kMalformed;
    if (manifest.is_null()) return ManifestVerdict::kUpToDate;
    std::string version;
    std::string note;
    if (!StringMember(manifest, "version", version) || !StringMember(manifest, "note", note))
        return ManifestVerdict::kMalformed;
    return version == currentVersion ? ManifestVerdict::kUpToDate : ManifestVerdict::kOffer;
}

UpdateExchangeTask::UpdateExchangeTask()
{
    client.sendTimeout = kSendTimeout;
    client.receiveTimeout = kReceiveTimeout;
    client.firstAnswerTimeout = kFirstAnswerTimeout;
}

void UpdateExchangeTask::Cancel()
{
    cancelled_.store(true);
    client.abort.store(true);
}

bool UpdateExchangeTask::IsCancelled() const
{
    return cancelled_.load();
}

void UpdateExchangeTask::Fetch(const std::string& host, std::uint16_t port, const std::string& path, std::size_t limit)
{
    arrival = Arrival::kNone;
    body.clear();
    if (IsCancelled()) return;
    client.method = Tavrik::HttpMethod::Get;
    client.host = host;
    client.port = port;
    client.path = path;
    client.body.clear();
    client.requestHeaders.clear();
    client.onHeaders = [limit](Tavrik::HttpCli& answer) {
        if (answer.contentLength > 0 && static_cast<std::size_t>(answer.contentLength) > limit) answer.abort.store(true);
    };
    client.onData = [this, limit](Tavrik::HttpCli& answer, const std::uint8_t* data, int length) {
        if (data == nullptr || length <= 0) return;
        if (body.size() + static_cast<std::size_t>(length) > limit) {
            answer.abort.store(true);
            return;
        }
        body.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
    };
    // The transport completes an answer only by its length or its last chunk, and checks both. A
    // body given up at the limit may still complete within the last piece received: the abort
    // flag, which stays set, tells it.
    client.onDone = [this](Tavrik::HttpCli& answer) {
        if (answer.status == 200 && !answer.abort.load()) arrival = Arrival::kWhole;
    };
    client.Perform();
    if (arrival == Arrival::kNone && client.closeEndedBody && client.status == 200 && !client.abort.load())
        arrival = Arrival::kEndedByClose;
    // Cancel may have come while the exchange was starting, before Perform cleared the flag.
    if (IsCancelled()) arrival = Arrival::kNone;
    client.onHeaders = nullptr;
    client.onData = nullptr;
    client.onDone = nullptr;
}

UpdateTask::UpdateTask(std::string version, Offer offer) : currentVersion(std::move(version)), offer_(std::move(offer))
{
}

void UpdateTask::Run()
{
    Fetch(Tavrik::g_updateServiceHost, Tavrik::g_updateServicePort, kUpdateManifestPath, kMaxManifestBytes);
}

void UpdateTask::OnComplete()
{
    if (IsCancelled()) return;
    // A manifest cut short by a broken connection does not parse: it is malformed, as any
    // other text that is no manifest.
    if (arrival == Arrival::kNone || body.empty()) {
        Tavrik::PostPendingMessage(kCheckFailedText);
        return;
    }
    nlohmann::json manifest;
    const ManifestVerdict verdict = ReadUpdateManifest(body, currentVersion, manifest);
    if (verdict == ManifestVerdict::kUpToDate) Tavrik::PostPendingMessage(kUpToDateText);
    if (verdict != ManifestVerdict::kOffer) return;
    if (offer_) offer_(manifest);
}

DownLoadTask::DownLoadTask(nlohmann::json copied, Done done) : manifest(std::move(copied)), done_(std::move(done)) {}

void DownLoadTask::Run()
{
    std::string host;
    std::string path;
    // Without both members the exchange cannot be set up; the completion then reports a failure.
    if (!StringMember(manifest, "host", host) || !StringMember(manifest, "path", path) || path.empty() ||
        path.front() != '/')
        return;
    Fetch(host, Tavrik::g_updateServicePort, path, kMaxExecutableBytes);
}

void DownLoadTask::OnComplete()
{
    if (IsCancelled()) return;
    std::string hash;
    const bool hashed = StringMember(manifest, "sha256", hash);
    const bool hashMatches = !hashed || Lower(hash) == Sha256Hex(body);
    const bool whole = arrival == Arrival::kWhole || (arrival == Arrival::kEndedByClose && hashed);
    if (!whole || body.empty() || !hashMatches) {
        Tavrik::PostPendingMessage(kDownloadFailedText);
        return;
    }
    if (done_) done_(manifest, body);
}

}  // namespace OP
