// Replacements of the allocation functions of glibc, forwarding to the
// allocator behind them (the __libc_ entry points).
#include "tests/allocation/allocation_counter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {

// Both atomics are constant-initialized, so they are ready even for allocations made before main()
// by other static initializers.
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

// Must not allocate itself, or malloc would call it again without end.
void count() {
  if (g_counting.load(std::memory_order_relaxed)) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
  }
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
  count();
  return __libc_malloc(size);
}

void* calloc(std::size_t count_of, std::size_t size) {
  count();
  return __libc_calloc(count_of, size);
}

void* realloc(void* block, std::size_t size) {
  // Each call counts once, even if the block is resized in place.
  count();
  return __libc_realloc(block, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
  count();
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
  count();
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  count();
  void* block = __libc_memalign(alignment, size);
  // The error is the return value, and `out` stays untouched on failure; the failed request has
  // been counted all the same.
  if (block == nullptr) return ENOMEM;
  *out = block;
  return 0;
}

// Releases are not counted, but go to the same allocator that supplied the blocks.
void free(void* block) { __libc_free(block); }

}  // extern "C"

namespace kestor::testing {

void start_counting_allocations() {
  // Cleared before the window opens, so that no allocation counted in the new window is wiped out.
  g_allocations.store(0);
  g_counting.store(true);
}

long stop_counting_allocations() {
  g_counting.store(false);
  return g_allocations.load();
}

}  // namespace kestor::testing
