#include "webrtc/system_wrappers/source/trace_impl.h"

#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "webrtc/base/platform_thread.h"
#include "webrtc/base/timeutils.h"

namespace webrtc {

namespace {

std::atomic<uint32_t> g_level_filter(kTraceDefault);

// The process-wide object and its references. A lock, rather than atomics
// alone, makes taking a reference and dropping the last one exclusive: a
// thread that read the pointer could otherwise count itself in on an object
// that another thread is deleting.
pthread_mutex_t g_instance_lock = PTHREAD_MUTEX_INITIALIZER;
TraceImpl* g_instance = nullptr;
int g_reference_count = 0;

const char kBlankModule[] = "                         ";

const char* ModuleText(TraceModule module) {
  switch (module) {
    case kTraceUndefined:
      break;
    case kTraceVoice:
      return "       VOICE";
    case kTraceVideo:
      return "       VIDEO";
    case kTraceUtility:
      return "     UTILITY";
    case kTraceRtpRtcp:
      return "    RTP/RTCP";
    case kTraceTransport:
      return "   TRANSPORT";
    case kTraceSrtp:
      return "        SRTP";
    case kTraceAudioCoding:
      return "AUDIO CODING";
    case kTraceAudioMixerServer:
      return " AUDIO MIX/S";
    case kTraceAudioMixerClient:
      return " AUDIO MIX/C";
    case kTraceFile:
      return "        FILE";
    case kTraceAudioProcessing:
      return "  AUDIO PROC";
    case kTraceVideoCoding:
      return "VIDEO CODING";
    case kTraceVideoMixer:
      return "   VIDEO MIX";
    case kTraceAudioDevice:
      return "AUDIO DEVICE";
    case kTraceVideoRenderer:
      return "VIDEO RENDER";
    case kTraceVideoCapture:
      return "VIDEO CAPTUR";
    case kTraceRemoteBitrateEstimator:
      return "     BWE RBE";
  }
  return nullptr;
}

// snprintf's count, kept within the buffer.
int Written(int n, size_t size) {
  if (n < 0)
    return 0;
  if (static_cast<size_t>(n) >= size)
    return size > 0 ? static_cast<int>(size - 1) : 0;
  return n;
}

}  // namespace

TraceImpl::TraceImpl()
    : callback_(nullptr),
      row_count_text_(0),
      file_count_text_(0),
      trace_file_(FileWrapper::Create()),
      prev_api_tick_count_(rtc::TickMs()),
      prev_tick_count_(rtc::TickMs()) {}

TraceImpl::~TraceImpl() {
  trace_file_->Flush();
  trace_file_->CloseFile();
}

TraceImpl* TraceImpl::Acquire(bool create) {
  pthread_mutex_lock(&g_instance_lock);
  if (!g_instance && create)
    g_instance = new TraceImpl();
  TraceImpl* instance = g_instance;
  if (instance)
    ++g_reference_count;
  pthread_mutex_unlock(&g_instance_lock);
  return instance;
}

void TraceImpl::Release() {
  TraceImpl* doomed = nullptr;
  pthread_mutex_lock(&g_instance_lock);
  if (g_instance && --g_reference_count == 0) {
    doomed = g_instance;
    g_instance = nullptr;
  }
  pthread_mutex_unlock(&g_instance_lock);
  delete doomed;
}

int TraceImpl::AddLevel(char* out, size_t size, TraceLevel level) {
  const char* text;
  switch (level) {
    case kTraceStateInfo:
      text = "STATEINFO ; ";
      break;
    case kTraceWarning:
      text = "WARNING   ; ";
      break;
    case kTraceError:
      text = "ERROR     ; ";
      break;
    case kTraceCritical:
      text = "CRITICAL  ; ";
      break;
    case kTraceApiCall:
      text = "APICALL   ; ";
      break;
    case kTraceModuleCall:
      text = "MODULECALL; ";
      break;
    case kTraceMemory:
      text = "MEMORY    ; ";
      break;
    case kTraceTimer:
      text = "TIMER     ; ";
      break;
    case kTraceStream:
      text = "STREAM    ; ";
      break;
    case kTraceDebug:
      text = "DEBUG     ; ";
      break;
    case kTraceInfo:
      text = "DEBUGINFO ; ";
      break;
    case kTraceTerseInfo:
      text = "            ";
      break;
    default:
      text = "";
      break;
  }
  return Written(snprintf(out, size, "%s", text), size);
}

int TraceImpl::AddTime(char* out, size_t size, TraceLevel level) {
  timespec now_wall;
  clock_gettime(CLOCK_REALTIME, &now_wall);
  tm utc;
  gmtime_r(&now_wall.tv_sec, &utc);
  const uint32_t ms = static_cast<uint32_t>(now_wall.tv_nsec / 1000000);

  const uint32_t now = rtc::TickMs();
  std::atomic<uint32_t>& prev =
      level == kTraceApiCall ? prev_api_tick_count_ : prev_tick_count_;
  uint32_t delta = now - prev.exchange(now);
  // A tick of 0 or one that went back says nothing about the distance.
  if (now == 0 || delta > 0x0FFFFFFF)
    delta = 0;
  if (delta > 99999)
    delta = 99999;

  return Written(snprintf(out, size, "(%2u:%2u:%2u:%3u |%5u) ",
                          static_cast<unsigned>(utc.tm_hour),
                          static_cast<unsigned>(utc.tm_min),
                          static_cast<unsigned>(utc.tm_sec), ms, delta),
                 size);
}

int TraceImpl::AddModuleAndId(char* out,
                              size_t size,
                              TraceModule module,
                              int32_t id) {
  const char* text = ModuleText(module);
  // Undefined modules keep the column's width.
  if (!text)
    return Written(snprintf(out, size, "%s", kBlankModule), size);
  if (id == -1) {
    return Written(snprintf(out, size, "%s:%11ld;", text, -1L), size);
  }
  return Written(
      snprintf(out, size, "%s:%5ld %5ld;", text, static_cast<long>(id >> 16),
               static_cast<long>(id & 0xFFFF)),
      size);
}

int TraceImpl::AddThreadId(char* out, size_t size) {
  return Written(snprintf(out, size, "%10u; ",
                          static_cast<unsigned>(rtc::CurrentThreadId())),
                 size);
}

void TraceImpl::AddImpl(TraceLevel level,
                        TraceModule module,
                        int32_t id,
                        const char* msg) {
  char record[Trace::kTraceMaxMessageSize];
  size_t used = 0;
  used += AddLevel(record + used, sizeof(record) - used, level);
  used += AddTime(record + used, sizeof(record) - used, level);
  used += AddModuleAndId(record + used, sizeof(record) - used, module, id);
  used += AddThreadId(record + used, sizeof(record) - used);
  // The text gets what is left, keeping room for the terminating zero.
  size_t text_length = strnlen(msg, sizeof(record) - used - 1);
  memcpy(record + used, msg, text_length);
  used += text_length;
  record[used] = '\0';
  const size_t length = used + 1;

  rtc::CritScope lock(&crit_);
  if (callback_)
    callback_->Print(level, record, static_cast<int>(length));
  // In the file each record is a line.
  record[used] = '\n';
  WriteToFileLocked(record, length);
}

void TraceImpl::WriteHeaderLocked() {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr",
                                        "May", "Jun", "Jul", "Aug",
                                        "Sep", "Oct", "Nov", "Dec"};
  time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  char date[32];
  char time_of_day[32];
  snprintf(date, sizeof(date), "%s %02d %04d", kMonths[local.tm_mon % 12],
           local.tm_mday, local.tm_year + 1900);
  snprintf(time_of_day, sizeof(time_of_day), "%02d:%02d:%02d", local.tm_hour,
           local.tm_min, local.tm_sec);
  trace_file_->WriteText("Local Date: %s Local Time: %s\n", date, time_of_day);
  ++row_count_text_;
  const uint32_t tick = rtc::TickMs();
  prev_api_tick_count_.store(tick);
  prev_tick_count_.store(tick);
}

void TraceImpl::WriteToFileLocked(const char* record, size_t length) {
  if (!trace_file_->Open())
    return;
  if (row_count_text_ > kWrapRowCount) {
    trace_file_->Flush();
    if (file_count_text_ == 0) {
      trace_file_->Rewind();
    } else {
      char next_name[FileWrapper::kMaxFileNameSize];
      // The full file stays open until the next one is; when that fails the
      // record is dropped and the next record tries again.
      if (!CreateFileName(trace_file_base_name_.c_str(), file_count_text_ + 1,
                          next_name, sizeof(next_name)) ||
          trace_file_->OpenFile(next_name, false, false, true) == -1) {
        return;
      }
      ++file_count_text_;
    }
    row_count_text_ = 0;
  }
  if (row_count_text_ == 0)
    WriteHeaderLocked();
  trace_file_->Write(record, length);
  ++row_count_text_;
}

bool TraceImpl::CreateFileName(const char* file_name_utf8,
                               uint32_t counter,
                               char* out,
                               size_t size) {
  const char* base = strrchr(file_name_utf8, '/');
  base = base ? base + 1 : file_name_utf8;
  // A dot in a folder's name is not the file's extension.
  const char* dot = strrchr(base, '.');
  size_t stem =
      dot ? static_cast<size_t>(dot - file_name_utf8) : strlen(file_name_utf8);
  int n =
      snprintf(out, size, "%.*s_%lu%s", static_cast<int>(stem), file_name_utf8,
               static_cast<unsigned long>(counter), dot ? dot : "");
  return n >= 0 && static_cast<size_t>(n) < size;
}

int32_t TraceImpl::SetTraceFileImpl(const char* file_name_utf8,
                                    bool add_file_counter) {
  rtc::CritScope lock(&crit_);
  trace_file_->Flush();
  trace_file_->CloseFile();
  if (file_name_utf8) {
    if (add_file_counter) {
      file_count_text_ = 1;
      trace_file_base_name_ = file_name_utf8;
      char name[FileWrapper::kMaxFileNameSize];
      if (!CreateFileName(file_name_utf8, file_count_text_, name,
                          sizeof(name)) ||
          trace_file_->OpenFile(name, false, false, true) == -1) {
        return -1;
      }
    } else {
      file_count_text_ = 0;
      if (trace_file_->OpenFile(file_name_utf8, false, false, true) == -1)
        return -1;
    }
  }
  row_count_text_ = 0;
  return 0;
}

int32_t TraceImpl::SetTraceCallbackImpl(TraceCallback* callback) {
  rtc::CritScope lock(&crit_);
  callback_ = callback;
  return 0;
}

void Trace::CreateTrace() {
  TraceImpl::Acquire(true);
}

void Trace::ReturnTrace() {
  TraceImpl::Release();
}

void Trace::set_level_filter(uint32_t filter) {
  g_level_filter.store(filter, std::memory_order_relaxed);
}

uint32_t Trace::level_filter() {
  return g_level_filter.load(std::memory_order_relaxed);
}

int32_t Trace::SetTraceFile(const char* file_name_utf8, bool add_file_counter) {
  TraceImpl* trace = TraceImpl::Acquire(false);
  if (!trace)
    return -1;
  int32_t result = trace->SetTraceFileImpl(file_name_utf8, add_file_counter);
  TraceImpl::Release();
  return result;
}

int32_t Trace::SetTraceCallback(TraceCallback* callback) {
  TraceImpl* trace = TraceImpl::Acquire(false);
  if (!trace)
    return -1;
  int32_t result = trace->SetTraceCallbackImpl(callback);
  TraceImpl::Release();
  return result;
}

void Trace::Add(TraceLevel level,
                TraceModule module,
                int32_t id,
                const char* msg,
                ...) {
  if (level != kTraceAll && !(level & level_filter()))
    return;
  TraceImpl* trace = TraceImpl::Acquire(false);
  if (!trace)
    return;
  char text[kTraceMaxMessageSize];
  text[0] = '\0';
  if (msg) {
    va_list args;
    va_start(args, msg);
    vsnprintf(text, sizeof(text), msg, args);
    va_end(args);
  }
  trace->AddImpl(level, module, id, text);
  TraceImpl::Release();
}

}  // namespace webrtc
