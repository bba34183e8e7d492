#pragma once
// Code that runs where nobody can catch for it (a worker thread, the window's event loop, a
// loop over files that must go on) turns what it throws into a Failure: memory running out as
// "out of memory", anything else as "unexpected failure", or as its own text when asked.

#include <exception>
#include <new>
#include <utility>

#include "core/base/result.h"

namespace cloakwing {

// Whether a std::exception's what() becomes the failure's text. Our own workers' exceptions
// say what went wrong; a library's mean nothing to the user.
enum class ExceptionText { hidden, shown };

// The Failure for the exception being handled: call it in a catch block only.
inline Failure failure_of_current_exception(ExceptionText text = ExceptionText::hidden) {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return Failure::internal("out of memory");
    } catch (const std::exception& error) {
        if (text == ExceptionText::shown) return Failure::internal(error.what());
    } catch (...) {
    }
    return Failure::internal("unexpected failure");
}

// Runs `work`; what it throws comes back as the result made from its Failure.
template <class Work>
auto guarded(Work&& work) -> decltype(std::forward<Work>(work)()) {
    using Outcome = decltype(std::forward<Work>(work)());
    try {
        return std::forward<Work>(work)();
    } catch (...) {
        return Outcome(failure_of_current_exception());
    }
}

}  // namespace cloakwing
