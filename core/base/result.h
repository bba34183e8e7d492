#pragma once
// core/base: what every room of the core uses and that knows nothing of files, keys or tokens:
// Result and Failure, wiped buffers, checked preconditions, the exception guard, the work
// queue and its threads, random bytes. Includes nothing above it.
//
// Failures inside the core are values: every fallible operation returns a Result, and only
// the edges (window, command line) decide how a failure is shown.

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace cloakwing {

struct Failure {
    enum class Kind {
        invalid_token,  // wrong password or damaged data; deliberately carries no text
        io,             // the file system refused: missing input, unwritable folder, full disk
        cancelled,      // the caller's progress callback asked to stop
        internal,       // the crypto library or the random source failed
    };
    Kind kind;
    std::string text;
    // An io failure found on opening an input that is missing or no regular file (a folder,
    // a FIFO, a device): the front ends show that apart from other refusals.
    bool not_a_file = false;
    // For such a failure, what is there where its name does not tell and the system's own
    // words would mislead: "it is a socket" (which says "no such device or address"), "too
    // many levels of symbolic links". Empty for a missing path or a folder.
    std::string what_is_there = {};

    static Failure invalid_token() { return {Kind::invalid_token, {}}; }
    static Failure io(std::string text) { return {Kind::io, std::move(text)}; }
    static Failure no_file(std::string text) { return {Kind::io, std::move(text), true}; }
    static Failure cancelled() { return {Kind::cancelled, "cancelled"}; }
    static Failure internal(std::string text) { return {Kind::internal, std::move(text)}; }
};

template <class T>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::move(value)) {}
    Result(Failure failure) : state_(std::move(failure)) {}
    // From anything that converts to T, as a T would: a PreparedKey for a
    // Result<std::optional<PreparedKey>>.
    template <class U>
    requires(std::is_convertible_v<U, T> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
             !std::is_same_v<std::remove_cvref_t<U>, Failure>) Result(U&& value)
        : state_(std::in_place_index<0>, std::forward<U>(value)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const Failure& failure() const { return std::get<1>(state_); }

  private:
    std::variant<T, Failure> state_;
};

// For operations that produce nothing but may fail.
struct Done {};
using Status = Result<Done>;
inline Status success() { return Done{}; }

}  // namespace cloakwing
