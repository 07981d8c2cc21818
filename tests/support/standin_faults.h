// Arms a fault of the stand-in for the next request to a path (see the stand-in's
// armed_faults.h), for the tests of clients whose requests carry no test headers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "net/raw_http.h"

namespace Tavrik::test {

inline void ArmStandinFault(std::uint16_t port, const std::string& path, const std::string& fault)
{
    RawHttp client;
    client.method = HttpMethod::Post;
    client.port = port;
    client.path = "/test/arm-fault?path=" + path + "&fault=" + fault;
    client.body = {'!'};  // the server reads a POST's body by its length
    client.Perform();
    ASSERT_EQ(client.status, 200) << client.path;
}

}  // namespace Tavrik::test
