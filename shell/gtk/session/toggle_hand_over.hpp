#pragma once

// The caller's side of the instance service: `lorvane --toggle` hands its toggle to the
// instance that holds the name, with the desktop's activation token, and is told plainly what
// became of it. A person pressing a key wants an answer at once, so the call waits about a
// second: an instance that has not answered by then is stuck (stopped, or its loop blocked),
// and waiting longer would only leave the key dead.

#include <gio/gio.h>

#include <chrono>
#include <string>
#include <sys/types.h>

#include "lorvane/shell/startup_id.hpp"

namespace lorvane::shell::gtk {

inline constexpr std::chrono::milliseconds toggle_answer_time{1000};

enum class HandOver {
    Taken,         // the instance took the toggle
    NoInstance,    // nobody holds the name
    NotAnswering,  // the holder did not answer in time
    Refused,       // the holder refused this caller
    Failed,        // anything else: the holder may be ending just now
};

struct HandOverResult {
    HandOver outcome;
    std::string message;  // why, when not taken
};

HandOverResult hand_toggle_over(GDBusConnection* connection, const std::string& identifier,
                                const Activation& activation,
                                std::chrono::milliseconds answer_time = toggle_answer_time);

// The process that holds the instance's name, as the bus knows it (which answers for a stuck
// holder too); 0 when it cannot be told.
pid_t instance_process(GDBusConnection* connection, const std::string& identifier);

}  // namespace lorvane::shell::gtk
