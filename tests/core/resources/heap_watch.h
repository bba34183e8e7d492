#pragma once
// The program's operator new and delete are replaced (heap_watch.cpp) to count live heap bytes.

#include <cstddef>

namespace cloakwing::test {

// The highest heap growth over the live bytes at construction.
class PeakHeap {
  public:
    PeakHeap();
    std::size_t growth() const;

  private:
    std::size_t base_;
};

}  // namespace cloakwing::test
