#pragma once

#include <cstdlib>

#include "lorvane/shell/result.hpp"

namespace lorvane::host {

// Window-shell operations cannot fail while the event loop runs. If one does all the same,
// the program's picture of the world is wrong: end the process, with no message, no retry
// and no answer to the page.
[[noreturn]] inline void broken_invariant() { std::abort(); }

template <typename T>
T* must(T* pointer) {
    if (pointer == nullptr) broken_invariant();
    return pointer;
}

template <typename T>
T must(shell::Result<T> result) {
    if (!result) broken_invariant();
    return std::move(result).value();
}

inline void must(shell::Result<void> result) {
    if (!result) broken_invariant();
}

}  // namespace lorvane::host
