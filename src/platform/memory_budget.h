// The memory budget (--max-memory): before the engine makes a large buffer (a file read whole, an
// archive entry decoded, a picture, an array, a long string), the process's resident size plus the
// buffer is checked against the budget. Going past it throws MemoryBudgetExceeded, which the
// start-up turns into a fatal error naming the budget.
#pragma once
#include <cstddef>
#include <new>

constexpr size_t defaultMemoryBudgetMb = 2048;

// Thrown by claimMemory. A kind of bad_alloc, so that code which survives running out of memory also
// survives the budget.
class MemoryBudgetExceeded : public std::bad_alloc {
public:
    MemoryBudgetExceeded(size_t budget, size_t requested) : budget_(budget), requested_(requested) {}
    const char* what() const noexcept override { return "the memory budget is exceeded"; }
    size_t budget() const { return budget_; }
    size_t requested() const { return requested_; }

private:
    size_t budget_, requested_;
};

// The budget in bytes; no budget (the default of a process that never sets one) is SIZE_MAX.
void setMemoryBudget(size_t bytes);
size_t memoryBudget();
// The process's resident size in bytes (0 when the system does not say).
size_t residentBytes();
// Smaller buffers are not checked: reading the resident size costs a system call.
constexpr size_t checkedAllocation = size_t{64} << 10;
// Throws MemoryBudgetExceeded when making a buffer of `bytes` would take the process past the budget.
void claimMemory(size_t bytes);
