#pragma once
// The program's operator new and delete are replaced (heap_watch.cpp) to count live heap
// bytes, to look into what is freed, and to refuse an allocation on purpose.

#include <cstddef>
#include <string_view>

namespace cloakwing::test {

// The highest heap growth over the live bytes at construction.
class PeakHeap {
  public:
    PeakHeap();
    std::size_t growth() const;

  private:
    std::size_t base_;
};

// While alive, looks into every block freed through operator delete for `marker`, which must
// outlive it and be at least 8 bytes long.
class FreedMemoryScan {
  public:
    explicit FreedMemoryScan(std::string_view marker);
    ~FreedMemoryScan();
    FreedMemoryScan(const FreedMemoryScan&) = delete;
    FreedMemoryScan& operator=(const FreedMemoryScan&) = delete;
    // How many freed blocks held the marker.
    std::size_t blocks_with_marker() const;
};

// While alive, counts the allocations of at least `at_least` bytes and makes the `nth` of them
// (from 1; 0 for none) throw std::bad_alloc, as a heap that has run out would.
class RefusedAllocation {
  public:
    RefusedAllocation(std::size_t at_least, std::size_t nth);
    ~RefusedAllocation();
    RefusedAllocation(const RefusedAllocation&) = delete;
    RefusedAllocation& operator=(const RefusedAllocation&) = delete;
    std::size_t large_allocations() const;
};

}  // namespace cloakwing::test
