#include "shell/crash_handler.h"

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <QFile>
#include <QThread>

#include "shell/app_dir.h"
#include "shell/client_log.h"

namespace {

// Prepared before any crash; the handler only reads them.
char g_dumpFolder[4096];
char g_reporter[4096];
char g_version[256];

// The local offset from UTC from each moment on: the one at preparation and
// those after the zone's changes of the next two years, found in advance
// (the zone's rules cannot be read inside a signal handler), so that a dump
// is named by the local time of the crash, summer time or not.
struct ZoneStep {
  int64_t from;  // seconds since 1970, UTC
  long offset;
};
constexpr int kZoneSteps = 8;
ZoneStep g_zone[kZoneSteps];
int g_zoneSteps = 0;

void copyPrepared(char* target, size_t size, const QByteArray& value) {
  const size_t n = size_t(value.size()) < size - 1 ? size_t(value.size()) : size - 1;
  memcpy(target, value.constData(), n);
  target[n] = 0;
}

long localUtcOffset(int64_t at) {
  const time_t t = time_t(at);
  struct tm local;
  localtime_r(&t, &local);
  return local.tm_gmtoff;
}

// Days since 1970-01-01 to the civil date.
void civilFromDays(int64_t days, int* year, int* month, int* day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *day = int(doy - (153 * mp + 2) / 5 + 1);
  *month = int(mp < 10 ? mp + 3 : mp - 9);
  *year = int(yoe + era * 400 + (*month <= 2));
}

void putNumber(char*& p, int value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    p[i] = char('0' + value % 10);
    value /= 10;
  }
  p += width;
}

}  // namespace

size_t formatDumpName(char* out,
                      size_t size,
                      int64_t localSeconds,
                      const char* version) {
  const size_t versionSize = version ? strlen(version) : 0;
  const size_t needed = 19 + 2 + versionSize + 9;  // stamp, "_v", "_core.dmp"
  if (size < needed + 1)
    return 0;
  int64_t days = localSeconds / 86400;
  int64_t rest = localSeconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  int year, month, day;
  civilFromDays(days, &year, &month, &day);
  char* p = out;
  putNumber(p, year, 4);
  *p++ = '_';
  putNumber(p, month, 2);
  *p++ = '_';
  putNumber(p, day, 2);
  *p++ = '_';
  putNumber(p, int(rest / 3600), 2);
  *p++ = '_';
  putNumber(p, int(rest / 60 % 60), 2);
  *p++ = '_';
  putNumber(p, int(rest % 60), 2);
  *p++ = '_';
  *p++ = 'v';
  for (size_t i = 0; i < versionSize; ++i) {
    const unsigned char c = static_cast<unsigned char>(version[i]);
    *p++ = (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) ? '_' : char(c);
  }
  memcpy(p, "_core.dmp", 9);
  p += 9;
  *p = 0;
  return size_t(p - out);
}

void prepareCrashHandler(const QString& dumpFolder, const QString& reporter) {
  copyPrepared(g_dumpFolder, sizeof(g_dumpFolder), QFile::encodeName(dumpFolder));
  copyPrepared(g_reporter, sizeof(g_reporter), QFile::encodeName(reporter));
  prepareZoneOffsets(int64_t(time(nullptr)));
}

void prepareZoneOffsets(int64_t now) {
  tzset();
  int steps = 0;
  g_zone[steps++] = {now, localUtcOffset(now)};
  // Day by day; a change inside a day is then found to the second.
  constexpr int64_t kDay = 86400;
  for (int64_t day = now; day < now + 2 * 366 * kDay && steps < kZoneSteps; day += kDay) {
    const long before = g_zone[steps - 1].offset;
    if (localUtcOffset(day + kDay) == before)
      continue;
    int64_t low = day, high = day + kDay;  // offset(low) == before != offset(high)
    while (high - low > 1) {
      const int64_t mid = low + (high - low) / 2;
      (localUtcOffset(mid) == before ? low : high) = mid;
    }
    g_zone[steps++] = {high, localUtcOffset(high)};
  }
  g_zoneSteps = steps;
}

int64_t localDumpSeconds(int64_t utc) {
  long offset = g_zoneSteps > 0 ? g_zone[0].offset : 0;
  for (int i = 1; i < g_zoneSteps && g_zone[i].from <= utc; ++i)
    offset = g_zone[i].offset;
  return utc + offset;
}

void setCrashVersion(const QString& initVersion) {
  copyPrepared(g_version, sizeof(g_version), initVersion.toUtf8());
}

void installCrashHandler() {
  prepareCrashHandler(getDataPath() + "custom/crash/", getAppDir() + "crashkite");
  platform::setUnhandledExceptionFilter(&crashFilter);
  lockUnhandledExceptionFilter();
}

void lockUnhandledExceptionFilter() {
  platform::lockUnhandledExceptionFilter();
}

void prepareCrashStackOnStart(QThread* thread) {
  // The thread emits started on itself, before run.
  QObject::connect(
      thread, &QThread::started, thread,
      [] { platform::prepareCrashStackForThisThread(); }, Qt::DirectConnection);
}

long crashFilter(platform::ExceptionPointers* pointers) {
  // The lines logged up to the crash reach the file before the dump does.
  flushLogOnCrash();
  char path[sizeof(g_dumpFolder) + sizeof(g_version) + 64];
  const size_t folder = strlen(g_dumpFolder);
  memcpy(path, g_dumpFolder, folder);
  formatDumpName(path + folder, sizeof(path) - folder,
                 localDumpSeconds(int64_t(time(nullptr))), g_version);
  writeMiniDump(pointers, path);
  return platform::kExceptionExecuteHandler;
}

void writeMiniDump(platform::ExceptionPointers* pointers, const char* path) {
  // A missing folder means no dump; the folder is never made here.
  const int fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                        0600);
  if (fd >= 0) {
    platform::writeCrashDump(fd, pointers, &dumpFilterCallback, nullptr);
    ::close(fd);
  }
  startCrashReporter();
}

void startCrashReporter() {
  if (!g_reporter[0])
    return;
  // The raw system call: fork handlers of libraries must not run in a
  // crashing process.
  const long pid = ::syscall(SYS_fork);
  if (pid != 0)
    return;  // the parent goes on ending; nobody waits for the reporter
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  ::setsid();
  char name[] = "Corvala";
  char* const argv[] = {g_reporter, name, nullptr};
  ::execv(g_reporter, argv);
  ::_exit(127);
}

bool isNtdllModule(const char* path) {
  if (!path)
    return false;
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\')
      name = p + 1;
  const char* dot = strrchr(name, '.');
  const size_t size = dot ? size_t(dot - name) : strlen(name);
  return size == 5 && strncasecmp(name, "ntdll", 5) == 0;
}

bool dumpFilterCallback(void*,
                        const platform::DumpCallbackInput* input,
                        platform::DumpCallbackOutput* output) {
  if (!input || !output)
    return false;
  switch (input->type) {
    case platform::DumpCallbackType::Module:
      if ((output->moduleWriteFlags & platform::kModuleWriteDataSeg) &&
          !isNtdllModule(input->modulePath))
        output->moduleWriteFlags &= ~platform::kModuleWriteDataSeg;
      return true;
    case platform::DumpCallbackType::Thread:
    case platform::DumpCallbackType::ThreadEx:
    case platform::DumpCallbackType::IncludeThread:
    case platform::DumpCallbackType::IncludeModule:
      return true;
    default:
      return false;
  }
}
