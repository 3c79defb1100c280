// Counts the heap allocations of the whole test binary: malloc and its
// relatives are replaced by versions that count while a window is open and
// then hand the request to the C library's own allocator. operator new of
// the C++ library allocates through malloc, so it is counted too.
#pragma once

namespace kestor::testing {

/// Opens the counting window and sets the count to 0.
void start_counting_allocations();
/// Closes the window; returns the allocations made while it was open.
long stop_counting_allocations();

}  // namespace kestor::testing
