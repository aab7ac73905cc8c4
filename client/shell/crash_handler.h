#pragma once

// The client's crash handling: on a crash, the client log's buffered lines
// into its file, then a dump into the data root's
// custom/crash (when that folder exists; the handler never makes it) named
// by the local time and the installed version, then the crash reporter
// crashkite from the program folder with the argument "Corvala". The
// filter runs inside a signal handler, so every path, name part and the
// time-zone offset are prepared before any crash.

#include <stddef.h>
#include <stdint.h>

#include <QString>

#include "nyx_os/crash_dump.h"
#include "nyx_os/crash_guard.h"

class QThread;

// Prepares the folders of the data root and the program folder, installs
// crashFilter and locks it in.
void installCrashHandler();
// Makes every later filter set in this process a no-op.
void lockUnhandledExceptionFilter();
// Makes |thread|, each time it starts and before its run, give itself the
// crash handler's stack, so that a stack overflow on it still leaves a
// dump. Every thread the client starts is prepared so.
void prepareCrashStackOnStart(QThread* thread);
// Sets the dump folder (with a trailing slash) and the reporter program.
void prepareCrashHandler(const QString& dumpFolder, const QString& reporter);
// The version the dump names carry (the settings' init_version).
void setCrashVersion(const QString& initVersion);
// Reads the local zone's offset at |now| and its changes of the two years
// after (prepareCrashHandler does, at the real time).
void prepareZoneOffsets(int64_t now);
// |utc| (seconds since 1970) in local time by the prepared offsets; the
// offset at preparation for times before it. Async-signal-safe.
int64_t localDumpSeconds(int64_t utc);

long crashFilter(platform::ExceptionPointers* pointers);
// Writes the dump to |path| (0600; no dump when the file cannot be made),
// then starts the reporter in both cases.
void writeMiniDump(platform::ExceptionPointers* pointers, const char* path);
// Starts the reporter in a session of its own; never waits for it.
void startCrashReporter();

// The dump filter: modules keep their data sections only for ntdll.
bool dumpFilterCallback(void* param,
                        const platform::DumpCallbackInput* input,
                        platform::DumpCallbackOutput* output);
bool isNtdllModule(const char* path);

// "yyyy_MM_dd_hh_mm_ss_vVERSION_core.dmp" for |localSeconds| (seconds since
// 1970 in local time) into |out|; characters of the version that could
// leave the folder become '_'. Async-signal-safe. The length written, 0
// when |size| is too small.
size_t formatDumpName(char* out,
                      size_t size,
                      int64_t localSeconds,
                      const char* version);
