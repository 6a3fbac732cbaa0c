/*
 * Keeps a process-wide byte budget in an atomic and checks planned buffers against it: claimMemory
 * adds the request to the resident size read from /proc/self/statm and throws MemoryBudgetExceeded
 * when the sum would pass the budget. SIZE_MAX means no budget, and requests under
 * checkedAllocation skip the check.
 */
#include "platform/memory_budget.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace {
std::atomic<size_t> budgetBytes{SIZE_MAX};
}  // namespace

void setMemoryBudget(size_t bytes) { budgetBytes.store(bytes, std::memory_order_relaxed); }

size_t memoryBudget() { return budgetBytes.load(std::memory_order_relaxed); }

size_t residentBytes() {
    // /proc/self/statm: total program size, then the resident pages.
    int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buf[128];
    ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return 0;
    buf[n] = '\0';
    char* p = buf;
    std::strtoull(p, &p, 10);
    unsigned long long pages = std::strtoull(p, nullptr, 10);
    long pageSize = sysconf(_SC_PAGESIZE);
    return static_cast<size_t>(pages) * static_cast<size_t>(pageSize > 0 ? pageSize : 4096);
}

void claimMemory(size_t bytes) {
    size_t budget = memoryBudget();
    if (budget == SIZE_MAX || bytes < checkedAllocation) return;
    // Testing bytes > budget first keeps budget - bytes from wrapping around; e.g. budget 100 MB,
    // request 30 MB, resident 80 MB: 80 > 70, so it throws.
    if (bytes > budget || residentBytes() > budget - bytes) throw MemoryBudgetExceeded(budget, bytes);
}
