/*
 * Returns the version text that the TAVRIK_FILE_VERSION macro fixes at compile time.
 */
#include "platform/program_version.h"

namespace Tavrik {

std::string GetFileVersionString()
{
    return TAVRIK_FILE_VERSION;
}

}  // namespace Tavrik
