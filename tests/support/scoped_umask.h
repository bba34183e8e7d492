#pragma once
// Sets the process's file-creation mask for one test, and with it that of the programs the
// test starts, and puts the old one back.

#include <sys/stat.h>

namespace cloakwing::testing_support {

class ScopedUmask {
  public:
    explicit ScopedUmask(mode_t mask) : saved_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(saved_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

  private:
    mode_t saved_;
};

}  // namespace cloakwing::testing_support
