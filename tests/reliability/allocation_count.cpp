/*
 * Replaces the plain and sized global new and delete so that each allocation adds one to a
 * process-wide atomic counter and each release of a non-null pointer takes one off.
 * live_allocations reads that counter. Relaxed ordering keeps only the count itself exact.
 */
#include "allocation_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> g_live{0};

void* allocate(std::size_t size) {
    // A zero-size request still asks malloc for one byte, so that it gets a real block and is
    // counted.
    if (void* p = std::malloc(size ? size : 1)) {
        g_live.fetch_add(1, std::memory_order_relaxed);
        return p;
    }
    throw std::bad_alloc();
}

void release(void* p) noexcept {
    // Deleting null does nothing, so it must not lower the count.
    if (!p) return;
    g_live.fetch_sub(1, std::memory_order_relaxed);
    std::free(p);
}

}  // namespace

namespace pexan::reliability {

long live_allocations() { return g_live.load(std::memory_order_relaxed); }

}  // namespace pexan::reliability

// The other forms (nothrow, aligned) keep their library definitions, which
// pair among themselves or call these.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
