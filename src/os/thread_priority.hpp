#pragma once
// Thread priority.
//
// Background workers ("dataview-pipeline", the record writer) run below
// normal so that the frame thread and the render thread win the processor.
// On Linux this is the calling thread's nice value (setpriority on its
// thread id); it only ever lowers the priority, so it needs no privilege.
namespace os {

// "Below normal" is this many nice steps below the thread's current value
// (capped at the weakest nice value, 19), as the Windows level is relative
// to its process's class.
inline constexpr int kBelowNormalStep = 5;

// Lowers the calling thread to below-normal priority; false when the OS
// refused (the thread then runs on at its priority).
bool set_thread_priority_below_normal();

}  // namespace os
