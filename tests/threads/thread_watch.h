#pragma once

#include <string>

// What a test process has started so far: threads (every pthread_create)
// and programs of this build (posix_spawn, system, popen, exec of a file in
// the build folder). See thread_watch.cc.
namespace nyx_thread_watch {

int ThreadsStarted();
int ProgramsStarted();

// The run's failure text when the test was declared threadless
// (NYX_THREADLESS=1) and started a thread or a program of this build;
// empty otherwise, and always empty in a recording run.
std::string Verdict(const std::string& test);

// Appends the run's counts to NYX_THREAD_WATCH_RECORD's file, if set.
void Record(const std::string& test);

}  // namespace nyx_thread_watch
