// Bounded request fields of the stand-in services; see request_field.h.
#include "tools/standin_server/request_field.h"

#include "core/byte_buffer.h"
#include "net/request_cipher.h"

namespace Tavrik::Standin {

bool ReadBoundedRequestField(const std::vector<std::uint8_t>& body, std::size_t& offset, std::string& text)
{
    constexpr std::size_t kLengthBytes = 4;
    if (offset > body.size() || body.size() - offset < kLengthBytes) return false;
    if (LoadLE<std::uint32_t>(body.data() + offset) > kMaxRequestFieldBytes) return false;
    return ReadRequestField(body, offset, text);
}

}  // namespace Tavrik::Standin
