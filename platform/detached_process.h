// Starting a program that outlives this one: in a session of its own, with its standard streams
// on /dev/null, so that neither this program's exit nor its terminal ends it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace Tavrik {

// Starts `program` with `arguments` in `workingFolder`; the child's id, or -1 when it could not be
// started. The caller may wait for the child; a program that exits instead leaves it to init.
pid_t StartDetached(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& workingFolder);

}  // namespace Tavrik
