#pragma once

// Runs work on another Qt thread through its event queue and waits for
// it, in a form the thread checker follows: Qt's own hand-over of a posted
// event happens under locks of the uninstrumented Qt, so the event is
// marked as released by the poster and acquired by the thread that runs
// it, and the wait is a std::mutex and condition.

#include <functional>

class QThread;

// Returns once `work` has run on `thread` (started, with its event loop
// running), after every event posted to that thread before the call.
void runOnThread(QThread* thread, std::function<void()> work);

// Posts `work` to run later on `thread`, in the same checked form, without
// waiting for it (the calling thread may be `thread` itself).
void postToThread(QThread* thread, std::function<void()> work);
