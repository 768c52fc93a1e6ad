#pragma once
// Work that must not hold up the window thread: it runs on a short-lived thread of its own and
// hands its results back through queued calls.

#include <functional>

// Runs a function on the thread that called run_off_window_thread (the window thread).
using Post = std::function<void(std::function<void()>)>;

// Runs `work` on a thread of its own. `work` hands results to the calling thread through the
// Post it is given; they run there in order. Nothing waits for the thread, and the thread
// cleans up after itself: whoever the results are for checks, on its own thread, that it is
// still there (a QPointer).
void run_off_window_thread(std::function<void(const Post&)> work);
