#include "tests/core/resources/heap_watch.h"

#include <malloc.h>
#include <string.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

std::atomic<std::size_t> live_bytes{0};
std::atomic<std::size_t> peak_bytes{0};

std::atomic<const char*> scanned_marker{nullptr};
std::atomic<std::size_t> scanned_marker_length{0};
std::atomic<std::size_t> freed_with_marker{0};

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();
std::atomic<std::size_t> large_from{kNoLimit};
std::atomic<std::size_t> large_seen{0};
std::atomic<std::size_t> refused_large{0};

void look_into_freed(const void* p) {
    const char* marker = scanned_marker.load();
    if (marker == nullptr) return;
    if (memmem(p, malloc_usable_size(const_cast<void*>(p)), marker, scanned_marker_length) !=
        nullptr) {
        ++freed_with_marker;
    }
}

}  // namespace

// Kept out of the tests' own files: inlined into them, the pairing of malloc and free here
// confuses GCC's mismatched-delete warning.
void* operator new(std::size_t size) {
    if (size >= large_from.load() && ++large_seen == refused_large.load()) throw std::bad_alloc();
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    // What a block holds when freed is then what its owner wrote, not what an earlier owner
    // (the test itself) left in it.
    if (scanned_marker.load() != nullptr) std::memset(p, 0, malloc_usable_size(p));
    const std::size_t now = live_bytes += malloc_usable_size(p);
    std::size_t peak = peak_bytes.load();
    while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
    }
    return p;
}
void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    look_into_freed(p);
    live_bytes -= malloc_usable_size(p);
    std::free(p);
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }

namespace cloakwing::test {

PeakHeap::PeakHeap() : base_(live_bytes.load()) { peak_bytes = base_; }

std::size_t PeakHeap::growth() const { return peak_bytes.load() - base_; }

}  // namespace cloakwing::test

namespace cloakwing::test {

FreedMemoryScan::FreedMemoryScan(std::string_view marker) {
    freed_with_marker = 0;
    scanned_marker_length = marker.size();
    scanned_marker = marker.data();
}
FreedMemoryScan::~FreedMemoryScan() { scanned_marker = nullptr; }
std::size_t FreedMemoryScan::blocks_with_marker() const { return freed_with_marker.load(); }

RefusedAllocation::RefusedAllocation(std::size_t at_least, std::size_t nth) {
    large_seen = 0;
    refused_large = nth;
    large_from = at_least;
}
RefusedAllocation::~RefusedAllocation() {
    large_from = kNoLimit;
    refused_large = 0;
}
std::size_t RefusedAllocation::large_allocations() const { return large_seen.load(); }

}  // namespace cloakwing::test
