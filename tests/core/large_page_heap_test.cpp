#include "core/large_page_heap.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace Tavrik {
namespace {

// The VmFlags of the mapping of /proc/self/smaps that holds `address`, empty when none does.
std::string MappingFlags(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t low = 0;
    std::uintptr_t high = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> low >> dash >> high && dash == '-' && line.find(':') > line.find(' ')) {
      inside = low <= at && at < high;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return {};
}

TEST(LargePageHeap, RefusesAnEmptyOrUnboundedReserve) {
  EXPECT_FALSE(ReserveLargePageHeap(0));
  EXPECT_FALSE(ReserveLargePageHeap(std::size_t{1} << 40));
}

// The allocator settings last for the process, so the reserve is taken in a child.
TEST(LargePageHeap, LaterBlocksComeFromTheAdvisedStretch) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // 2: the allocator or the system refused (a sanitizer's allocator, no huge pages).
    if (!ReserveLargePageHeap(std::size_t{32} << 20)) _exit(2);
    void* block = std::malloc(std::size_t{1} << 20);
    const bool advised = MappingFlags(block).find(" hg") != std::string::npos;
    std::free(block);
    _exit(advised ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "this allocator or system keeps no huge-page heap";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a block allocated after the reserve is not on huge pages";
}

}  // namespace
}  // namespace Tavrik
