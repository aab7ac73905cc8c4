// Counts the threads and the programs of ours a test process starts, so
// that the label "threads" (the tests the ThreadSanitizer build runs) stays
// true: a test starts threads of ours when its process starts a thread, or
// starts a program of this build (built under the same sanitizer, such as
// the peers of the two-process meetings). A test that does not carry the
// label is run with NYX_THREADLESS=1 and fails when it starts either after
// all. With NYX_THREAD_WATCH_RECORD set to a folder, each test program
// appends what each run started to <folder>/<program>.txt, which
// tests/threads/audit reads. Outside programs (ffmpeg, the Python fixtures)
// do not count; a program of ours started through one of them (the
// whole-program runs under Xvfb) is that script's.
//
// The calls are taken over in the test program itself, which the dynamic
// linker searches before the system libraries: every thread started through
// pthread_create (std::thread, QThread, GLib's and the codecs' workers) and
// every program started through posix_spawn, system, popen or an exec call
// in a forked child (QProcess, GLib's spawn) is looked at. The counters lie
// in a shared page, so that what a forked child starts is counted too.

#include "tests/threads/thread_watch.h"

#include <dlfcn.h>
#include <limits.h>
#include <pthread.h>
#include <spawn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <new>
#include <string>
#include <vector>

namespace {

struct Counters {
  std::atomic<int> threads;
  std::atomic<int> programs;
};

Counters* SharedCounters() {
  static Counters* counters = [] {
    void* page = mmap(nullptr, sizeof(Counters), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) {
      perror("thread watch: mmap");
      abort();
    }
    return new (page) Counters{{0}, {0}};
  }();
  return counters;
}

// Made before main, so that the page exists before any fork.
[[maybe_unused]] Counters* const g_counters = SharedCounters();

template <typename Fn>
Fn Next(const char* name) {
  void* f = dlsym(RTLD_NEXT, name);
  if (!f) {
    fprintf(stderr, "thread watch: no %s after the test program\n", name);
    abort();
  }
  return reinterpret_cast<Fn>(f);
}

// A program of this build: its file lies in the build folder. A command
// line (system, popen) counts when it names a file there anywhere. The
// children GoogleTest's death tests start (the test program itself again)
// only die.
void CountProgram(const char* path_or_command, bool command,
                  char* const* argv = nullptr) {
  static const char kBuild[] = NYX_BUILD_ROOT "/";
  if (!path_or_command)
    return;
  for (char* const* a = argv; a && *a; ++a) {
    if (strncmp(*a, "--gtest_internal_run_death_test",
                strlen("--gtest_internal_run_death_test")) == 0)
      return;
  }
  bool ours = command ? strstr(path_or_command, kBuild) != nullptr
                      : strncmp(path_or_command, kBuild, sizeof(kBuild) - 1) == 0;
  if (ours)
    SharedCounters()->programs.fetch_add(1);
}

}  // namespace

#define NYX_WATCH_EXPORT extern "C" __attribute__((visibility("default")))

NYX_WATCH_EXPORT int pthread_create(pthread_t* thread,
                                    const pthread_attr_t* attr,
                                    void* (*start)(void*),
                                    void* arg) {
  using Fn = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*),
                     void*);
  static Fn next = Next<Fn>("pthread_create");
  SharedCounters()->threads.fetch_add(1);
  return next(thread, attr, start, arg);
}

// A wrapper that looks at the program (a path, or a command line) its call
// starts, then makes the call.
#define NYX_WATCH_STARTER(ret, name, params, args, program, is_command, \
                          starter_argv)                                 \
  NYX_WATCH_EXPORT ret name params {                                  \
    using Fn = ret(*) params;                                         \
    static Fn next = Next<Fn>(#name);                                 \
    CountProgram(program, is_command, starter_argv);                  \
    return next args;                                                 \
  }

NYX_WATCH_STARTER(int, posix_spawn,
                  (pid_t* pid, const char* path,
                   const posix_spawn_file_actions_t* actions,
                   const posix_spawnattr_t* attr, char* const argv[],
                   char* const envp[]),
                  (pid, path, actions, attr, argv, envp), path, false, argv)
NYX_WATCH_STARTER(int, posix_spawnp,
                  (pid_t* pid, const char* file,
                   const posix_spawn_file_actions_t* actions,
                   const posix_spawnattr_t* attr, char* const argv[],
                   char* const envp[]),
                  (pid, file, actions, attr, argv, envp), file, false, argv)
NYX_WATCH_STARTER(int, system, (const char* command), (command), command, true,
                  nullptr)
NYX_WATCH_STARTER(FILE*, popen, (const char* command, const char* mode),
                  (command, mode), command, true, nullptr)
NYX_WATCH_STARTER(int, execve,
                  (const char* path, char* const argv[], char* const envp[]),
                  (path, argv, envp), path, false, argv)
NYX_WATCH_STARTER(int, execv, (const char* path, char* const argv[]),
                  (path, argv), path, false, argv)
NYX_WATCH_STARTER(int, execvp, (const char* file, char* const argv[]),
                  (file, argv), file, false, argv)
NYX_WATCH_STARTER(int, execvpe,
                  (const char* file, char* const argv[], char* const envp[]),
                  (file, argv, envp), file, false, argv)

NYX_WATCH_EXPORT int fexecve(int fd, char* const argv[], char* const envp[]) {
  using Fn = int (*)(int, char* const[], char* const[]);
  static Fn next = Next<Fn>("fexecve");
  char link[64], target[PATH_MAX];
  snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof(target) - 1);
  if (n > 0) {
    target[n] = '\0';
    CountProgram(target, false, argv);
  }
  return next(fd, argv, envp);
}

namespace {

// The list form of the exec calls: their arguments up to the null one.
std::vector<char*> ListArguments(const char* first, va_list args) {
  std::vector<char*> argv{const_cast<char*>(first)};
  while (argv.back())
    argv.push_back(va_arg(args, char*));
  return argv;
}

}  // namespace

NYX_WATCH_EXPORT int execl(const char* path, const char* arg, ...) {
  va_list args;
  va_start(args, arg);
  std::vector<char*> argv = ListArguments(arg, args);
  va_end(args);
  return execv(path, argv.data());
}

NYX_WATCH_EXPORT int execlp(const char* file, const char* arg, ...) {
  va_list args;
  va_start(args, arg);
  std::vector<char*> argv = ListArguments(arg, args);
  va_end(args);
  return execvp(file, argv.data());
}

NYX_WATCH_EXPORT int execle(const char* path, const char* arg, ...) {
  va_list args;
  va_start(args, arg);
  std::vector<char*> argv = ListArguments(arg, args);
  char* const* envp = va_arg(args, char* const*);
  va_end(args);
  return execve(path, argv.data(), envp);
}

namespace nyx_thread_watch {

int ThreadsStarted() {
  return SharedCounters()->threads.load();
}

int ProgramsStarted() {
  return SharedCounters()->programs.load();
}

bool ExpectedThreadless() {
  const char* v = getenv("NYX_THREADLESS");
  return v && strcmp(v, "1") == 0;
}

bool Recording() {
  const char* folder = getenv("NYX_THREAD_WATCH_RECORD");
  return folder && *folder;
}

std::string Verdict(const std::string& test) {
  // A recording run (tests/threads/audit) finds out what the tests do: it
  // records rather than fails.
  if (Recording() || !ExpectedThreadless() ||
      (ThreadsStarted() == 0 && ProgramsStarted() == 0))
    return std::string();
  char text[600];
  snprintf(text, sizeof(text),
           "%s started %d thread(s) and %d program(s) of this build but does "
           "not carry the label \"threads\", so the ThreadSanitizer build "
           "would never run it: give its kind THREADS in its group's "
           "nyx_sources, or take it off its program's list of threadless "
           "tests in tests/threads/",
           test.c_str(), ThreadsStarted(), ProgramsStarted());
  return text;
}

void Record(const std::string& test) {
  if (!Recording())
    return;
  const char* folder = getenv("NYX_THREAD_WATCH_RECORD");
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n <= 0)
    return;
  exe[n] = '\0';
  const char* base = strrchr(exe, '/');
  base = base ? base + 1 : exe;
  std::string path = std::string(folder) + "/" + base + ".txt";
  // One short append per run: whole lines, whatever runs at the same time.
  FILE* f = fopen(path.c_str(), "a");
  if (!f)
    return;
  fprintf(f, "%s\t%d\t%d\n", test.c_str(), ThreadsStarted(), ProgramsStarted());
  fclose(f);
}

}  // namespace nyx_thread_watch
