// Requests per second over one kept-alive connection against the loopback stand-in server, for
// the socket transport (pooled keep-alive connection) and the libcurl transport (a new easy
// handle, so a new connection, per request, as the tile task uses it). bench/http_curl_compare.sh
// runs the curl command line on the same requests beside it.
#include "net/connection_pool.h"
#include "net/curl_http.h"
#include "net/raw_http.h"
#include "tests/net/standin_process.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace Tavrik;

Testing::StandinProcess& Standin() {
    static Testing::StandinProcess standin;
    return standin;
}

template <typename Transport>
void RequestLoop(benchmark::State& state) {
    if (!Standin().Started()) {
        state.SkipWithError("the stand-in server did not start");
        return;
    }
    Transport client;
    client.port = Standin().Port();
    client.path = "/test/bytes?size=" + std::to_string(state.range(0));
    std::int64_t bytes = 0;
    bool failed = false;
    client.onData = [&bytes](HttpCli&, const std::uint8_t*, int size) { bytes += size; };
    client.onFailure = [&failed](HttpCli&) { failed = true; };
    if constexpr (std::is_same_v<Transport, RawHttp>) {
        client.sendTimeout = 30;
        client.receiveTimeout = 30;
        client.firstAnswerTimeout = 60;
    }
    for (auto _ : state) {
        client.Perform();
        if (failed) {
            state.SkipWithError("a request failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(bytes);
}

void BM_RawHttpKeepAlive(benchmark::State& state) {
    RequestLoop<RawHttp>(state);
}
void BM_CurlHttpPerRequest(benchmark::State& state) {
    RequestLoop<CurlHttp>(state);
}

BENCHMARK(BM_RawHttpKeepAlive)->Arg(0)->Arg(1024)->Arg(65536)->UseRealTime();
BENCHMARK(BM_CurlHttpPerRequest)->Arg(0)->Arg(1024)->Arg(65536)->UseRealTime();

}  // namespace
