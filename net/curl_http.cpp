// The libcurl transport and the process-wide libcurl/OpenSSL set-up.
#include "net/curl_http.h"

#include <curl/curl.h>
#include <http_parser.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string_view>

namespace Tavrik {

namespace {

// Runs one HTTP exchange through libcurl, blocking the calling thread until it is over. Perform
// turns the request fields into options of a fresh easy handle; during the transfer OnHeaderLine
// gathers the heads in headText while OnBodyPiece passes the body straight to onData. Only
// afterwards does the last head go through http_parser to the callbacks in HttpCli, so body pieces
// arrive before the head is parsed. Each run ends in either Done or Fail. The global TlsSupport
// object sets libcurl up at load and holds the locks behind TlsLock.
constexpr std::uint16_t kDefaultHttpPort = 80;
constexpr std::uint16_t kDefaultHttpsPort = 443;
// libcurl abandons a transfer when a callback returns anything but the count it was given.
constexpr std::size_t kAbandonTransfer = static_cast<std::size_t>(-1);

// Built at program load before any thread can use TLS, torn down at exit in the order libcurl
// and OpenSSL expect: the lock table first, then the callbacks, then the libraries' own
// clean-up. OpenSSL 3 locks internally and ignores the two callbacks and its clean-up calls,
// which are kept so that the order still holds with an older library.
class TlsSupport {
public:
    TlsSupport() {
        curl_global_init(CURL_GLOBAL_ALL);
        CRYPTO_set_id_callback(TlsThreadId);
        CRYPTO_set_locking_callback(TlsLock);
        const int count = CRYPTO_num_locks();
        locks_ = std::make_unique<std::mutex[]>(static_cast<std::size_t>(count));
        // Stored last: until then the count is 0 and Lock turns every number away, so the table is
        // not touched before it exists.
        count_.store(count);
    }
    ~TlsSupport() {
        count_.store(0);
        locks_.reset();
        CRYPTO_set_locking_callback(nullptr);
        CRYPTO_set_id_callback(nullptr);
        curl_global_cleanup();
        CRYPTO_cleanup_all_ex_data();
        ERR_free_strings();
    }
    TlsSupport(const TlsSupport&) = delete;
    TlsSupport& operator=(const TlsSupport&) = delete;

    void Lock(int mode, int number) {
        if (number < 0 || number >= count_.load()) return;
        // Only the lock bit decides: mode 9 (lock and write) locks, mode 10 (unlock and write)
        // releases. Read locks are exclusive too, as the table holds plain mutexes.
        if (mode & CRYPTO_LOCK) locks_[static_cast<std::size_t>(number)].lock();
        else locks_[static_cast<std::size_t>(number)].unlock();
    }
    int Count() const noexcept { return count_.load(); }

private:
    std::unique_ptr<std::mutex[]> locks_;
    std::atomic<int> count_{0};
};

TlsSupport g_tlsSupport;

// Frees the easy handle and the header list on every way out.
struct CurlTransfer {
    CURL* handle = curl_easy_init();
    curl_slist* headers = nullptr;
    ~CurlTransfer() {
        if (headers) curl_slist_free_all(headers);
        if (handle) curl_easy_cleanup(handle);
    }
};

// After redirects and interim answers the head text holds several heads; the final one counts.
std::size_t FinalHeadStart(const std::string& text) {
    constexpr std::string_view kNextHead = "\r\n\r\nHTTP/";
    // The match begins at the line end before the blank line that closes the earlier head, and
    // adding 4 skips both: after "HTTP/1.1 301 Moved" alone, 18 characters, the match is at 18 and
    // the next head at 22. A single head gives no match and starts at 0.
    const std::size_t at = text.rfind(kNextHead);
    return at == std::string::npos ? 0 : at + 4;
}

}  // namespace

unsigned long TlsThreadId() {
    return static_cast<unsigned long>(gettid());
}

void TlsLock(int mode, int number, const char*, int) {
    g_tlsSupport.Lock(mode, number);
}

int TlsLockCount() {
    return g_tlsSupport.Count();
}

std::string CurlHttp::ComposeUrl() const {
    std::string url = secure ? "https://" : "http://";
    AppendAuthority(url, host, port, secure ? kDefaultHttpsPort : kDefaultHttpPort);
    url += path;
    return url;
}

std::size_t CurlHttp::OnHeaderLine(char* data, std::size_t size, std::size_t count, void* client) {
    auto* self = static_cast<CurlHttp*>(client);
    if (!self || self->abort.load()) return kAbandonTransfer;
    // Status lines and the blank lines between heads come through here as well; FinalHeadStart
    // needs both to find the last head.
    self->headText.append(data, size * count);
    return size * count;
}

std::size_t CurlHttp::OnBodyPiece(char* data, std::size_t size, std::size_t count, void* client) {
    auto* self = static_cast<CurlHttp*>(client);
    if (!self || self->abort.load()) return kAbandonTransfer;
    if (self->onData) self->onData(*self, reinterpret_cast<const std::uint8_t*>(data), static_cast<int>(size * count));
    return size * count;
}

void CurlHttp::Perform() {
    ResetExchange();
    headText.clear();
    CurlTransfer transfer;
    CURL* curl = transfer.handle;
    if (!curl) {
        Fail();
        return;
    }
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // No limit on the total time is set, so this pair is what ends a transfer that stalls.
    if (curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond) == CURLE_OK)
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &CurlHttp::OnHeaderLine);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlHttp::OnBodyPiece);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    // The head is parsed with the HTTP/1.x parser, so HTTP/2 is not negotiated.
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    if (secure) {
        // Peers are verified against the system's certificate store.
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    }
    const std::string url = ComposeUrl();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());

    for (const auto& [name, value] : requestHeaders) {
        if (name == "User-Agent") {
            if (!value.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, value.c_str());
            continue;
        }
        // libcurl reads a line with nothing after the colon as an order to leave that header out,
        // so an empty value also suppresses libcurl's own header of that name.
        const std::string line = name + ":" + value;
        // On failure the append returns null and leaves the list as it was; keeping the old
        // pointer loses one header but still lets the list be freed.
        if (curl_slist* grown = curl_slist_append(transfer.headers, line.c_str())) transfer.headers = grown;
    }
    if (transfer.headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, transfer.headers);

    // CUSTOMREQUEST replaces only the word sent as the method, while NOBODY decides whether a body
    // is expected; for Head, NOBODY itself supplies the word, so the custom one is cleared.
    switch (method) {
    case HttpMethod::Get:
        curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "GET");
        break;
    case HttpMethod::Post: curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "POST"); break;
    case HttpMethod::Head:
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        break;
    case HttpMethod::Put:
        curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT");
        break;
    case HttpMethod::Delete:
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 0L);
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "DELETE");
        break;
    case HttpMethod::Options: curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "OPTIONS"); break;
    case HttpMethod::Patch: curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PATCH"); break;
    }
    // libcurl does not copy the body, so it must stay unchanged until curl_easy_perform returns.
    // POSTFIELDS makes the request a POST inside libcurl, but a custom method word set above still
    // goes out; the explicit size lets the body hold zero bytes.
    if (!body.empty() && curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data()) == CURLE_OK)
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);

    // abort is tested again because it may be raised after the last callback, when the transfer
    // itself still succeeds.
    if (curl_easy_perform(curl) != CURLE_OK || abort.load()) {
        Fail();
        return;
    }
    http_parser_settings settings{};
    settings.on_header_field = &HttpCli::OnHeaderName;
    settings.on_header_value = &HttpCli::OnHeaderValue;
    settings.on_headers_complete = &HttpCli::OnHeadersComplete;
    http_parser parser;
    http_parser_init(&parser, HTTP_RESPONSE);
    // Cast first because the callbacks are HttpCli's: a void pointer has to be turned back into
    // the type it was made from.
    parser.data = static_cast<HttpCli*>(this);
    const std::size_t start = FinalHeadStart(headText);
    const std::size_t length = headText.size() - start;
    const std::size_t parsed = http_parser_execute(&parser, &settings, headText.data() + start, length);
    // The parser must consume the whole head; a switch to another protocol counts as failure too.
    if (parsed != length || HTTP_PARSER_ERRNO(&parser) != HPE_OK || parser.upgrade) {
        Fail();
        return;
    }
    Done();
}

}  // namespace Tavrik
