#include "webrtc/base/logging.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <iomanip>
#include <limits>
#include <list>
#include <utility>

#include "webrtc/base/criticalsection.h"
#include "webrtc/base/platform_thread.h"
#include "webrtc/base/timeutils.h"

namespace rtc {

namespace {

// Sinks at or above this long trigger the "Slow log" warning.
const uint32_t kSlowLogMs = 50;

typedef std::pair<LogSink*, LoggingSeverity> StreamAndSeverity;
typedef std::list<StreamAndSeverity> StreamList;

// Built on first use and never destroyed, so that statements in static
// constructors and destructors of other files still find them.
CriticalSection& StreamsLock() {
  static CriticalSection* const cs = new CriticalSection();
  return *cs;
}

StreamList& Streams() {
  static StreamList* const streams = new StreamList();
  return *streams;
}

// The C locale's classes, independent of the process locale.
bool IsPrintable(unsigned char ch) {
  return ch >= 0x20 && ch < 0x7f;
}

bool IsWhiteSpace(unsigned char ch) {
  return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

// The first |ch| in |data|, stopping at a zero byte.
const unsigned char* FindLineEnd(const unsigned char* data, size_t len) {
  for (size_t i = 0; i < len && data[i]; ++i) {
    if (data[i] == '\n')
      return data + i;
  }
  return nullptr;
}

}  // namespace

std::atomic<int> LogMessage::gate_severity_(LS_NONE);
std::atomic<int> LogMessage::debug_severity_(LS_NONE);
std::atomic<bool> LogMessage::timestamp_(false);
std::atomic<bool> LogMessage::real_timestamp_(false);
std::atomic<bool> LogMessage::thread_(false);

const char* FindLabel(int value, const ConstantLabel entries[]) {
  for (int i = 0; entries[i].label; ++i) {
    if (value == entries[i].value)
      return entries[i].label;
  }
  return nullptr;
}

std::string ErrorName(int err, const ConstantLabel* err_table) {
  if (err == 0)
    return "No error";
  if (err_table) {
    if (const char* value = FindLabel(err, err_table))
      return value;
  }
  char buffer[16];
  snprintf(buffer, sizeof(buffer), "0x%08x", static_cast<unsigned>(err));
  return buffer;
}

LogMessage::LogMessage(const char* /*file*/,
                       int /*line*/,
                       LoggingSeverity sev,
                       LogErrorContext err_ctx,
                       int err,
                       const char* /*module*/)
    : severity_(sev), warn_slow_logs_delay_(kSlowLogMs) {
  if (timestamp_.load(std::memory_order_relaxed)) {
    if (real_timestamp_.load(std::memory_order_relaxed)) {
      struct timespec now;
      clock_gettime(CLOCK_REALTIME, &now);
      struct tm local;
      localtime_r(&now.tv_sec, &local);
      char buffer[32];
      snprintf(buffer, sizeof(buffer), "%02d-%02d %02d:%02d:%02d.%03d ",
               local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
               local.tm_sec, static_cast<int>(now.tv_nsec / 1000000));
      print_stream_ << buffer;
    } else {
      // Unsigned arithmetic keeps the elapsed time right across the wrap.
      const uint32_t elapsed = Time() - LogStartTime();
      print_stream_ << "[" << std::setfill('0') << std::setw(3)
                    << elapsed / 1000 << ":" << std::setw(3) << elapsed % 1000
                    << std::setfill(' ') << "] ";
    }
  }

  if (thread_.load(std::memory_order_relaxed)) {
    print_stream_ << "[" << std::hex << CurrentThreadId() << std::dec << "] ";
  }

  if (err_ctx != ERRCTX_NONE) {
    char code[16];
    snprintf(code, sizeof(code), "[0x%08x]", static_cast<unsigned>(err));
    extra_ = code;
    if (err_ctx == ERRCTX_ERRNO) {
      char buffer[256];
      // The GNU strerror_r: returns the text, maybe not in |buffer|.
      const char* text = strerror_r(err, buffer, sizeof(buffer));
      extra_ += " ";
      extra_ += text;
    }
    // ERRCTX_HRESULT: Windows codes have no message table here; the code
    // alone is kept.
  }
}

LogMessage::~LogMessage() {
  if (!extra_.empty())
    print_stream_ << " : " << extra_;
  print_stream_ << std::endl;

  const std::string str = print_stream_.str();

  if (severity_ >= debug_severity_.load(std::memory_order_relaxed))
    OutputToDebug(str);

  const uint32_t before = Time();
  {
    CritScope cs(&StreamsLock());
    for (const StreamAndSeverity& entry : Streams()) {
      if (severity_ >= entry.second)
        entry.first->OnLogMessage(str);
    }
  }
  const int32_t delay = TimeSince(before);
  if (delay >= 0 && static_cast<uint32_t>(delay) >= warn_slow_logs_delay_) {
    LogMessage slow_log_warning(__FILE__, __LINE__, LS_WARNING);
    // The warning's own sinks are as slow; it must not warn about itself.
    slow_log_warning.warn_slow_logs_delay_ =
        std::numeric_limits<uint32_t>::max();
    slow_log_warning.stream() << "Slow log: took " << delay << "ms to write "
                              << str.size() << " bytes.";
  }
}

uint32_t LogMessage::LogStartTime() {
  static const uint32_t start = Time();
  return start;
}

void LogMessage::LogThreads(bool on) {
  thread_.store(on, std::memory_order_relaxed);
}

void LogMessage::LogTimestamps(bool on) {
  timestamp_.store(on, std::memory_order_relaxed);
}

void LogMessage::LogRealTimestamps(bool on) {
  real_timestamp_.store(on, std::memory_order_relaxed);
}

void LogMessage::LogToDebug(LoggingSeverity min_sev) {
  CritScope cs(&StreamsLock());
  debug_severity_.store(min_sev, std::memory_order_relaxed);
  UpdateMinLogSeverity();
}

LoggingSeverity LogMessage::GetLogToDebug() {
  return static_cast<LoggingSeverity>(
      debug_severity_.load(std::memory_order_relaxed));
}

void LogMessage::AddLogToStream(LogSink* stream, LoggingSeverity min_sev) {
  CritScope cs(&StreamsLock());
  Streams().push_back(std::make_pair(stream, min_sev));
  UpdateMinLogSeverity();
}

void LogMessage::RemoveLogToStream(LogSink* stream) {
  CritScope cs(&StreamsLock());
  StreamList& streams = Streams();
  for (StreamList::iterator it = streams.begin(); it != streams.end(); ++it) {
    if (it->first == stream) {
      streams.erase(it);
      break;
    }
  }
  UpdateMinLogSeverity();
}

int LogMessage::GetLogToStream(LogSink* stream) {
  CritScope cs(&StreamsLock());
  int sev = LS_NONE;
  for (const StreamAndSeverity& entry : Streams()) {
    if (!stream || stream == entry.first)
      sev = std::min(sev, static_cast<int>(entry.second));
  }
  return sev;
}

int LogMessage::GetMinLogSeverity() {
  return gate_severity_.load(std::memory_order_relaxed);
}

void LogMessage::ConfigureLogging(const char* params) {
  LoggingSeverity current = LS_VERBOSE;
  LoggingSeverity debug = GetLogToDebug();

  const std::string text(params ? params : "");
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string::npos)
      end = text.size();
    const std::string token = text.substr(pos, end - pos);
    pos = end + 1;
    if (token.empty())
      continue;

    if (token == "tstamp") {
      LogTimestamps();
    } else if (token == "realtstamp") {
      LogTimestamps();
      LogRealTimestamps();
    } else if (token == "thread") {
      LogThreads();
    } else if (token == "sensitive") {
      current = LS_SENSITIVE;
    } else if (token == "verbose") {
      current = LS_VERBOSE;
    } else if (token == "info") {
      current = LS_INFO;
    } else if (token == "warning") {
      current = LS_WARNING;
    } else if (token == "error") {
      current = LS_ERROR;
    } else if (token == "none") {
      current = LS_NONE;
    } else if (token == "debug") {
      debug = current;
    }
  }

  // The debug output is standard error, which a process here always has:
  // there is no console to attach to or allocate.
  LogToDebug(debug);
}

void LogMessage::UpdateMinLogSeverity() {
  int min_sev = debug_severity_.load(std::memory_order_relaxed);
  for (const StreamAndSeverity& entry : Streams())
    min_sev = std::min(min_sev, static_cast<int>(entry.second));
  gate_severity_.store(min_sev, std::memory_order_relaxed);
}

void LogMessage::OutputToDebug(const std::string& str) {
  // Written as data: a line may hold any character, '%' included.
  fwrite(str.data(), 1, str.size(), stderr);
  fflush(stderr);
}

void LogMultiline(LoggingSeverity level,
                  const char* label,
                  bool input,
                  const void* data,
                  size_t len,
                  bool hex_mode,
                  LogMultilineState* state) {
  if (!LOG_CHECK_LEVEL_V(level))
    return;

  const char* direction = input ? " << " : " >> ";

  if (!data) {
    if (state && state->unprintable_count_[input]) {
      LOG_V(level) << label << direction << "## "
                   << state->unprintable_count_[input]
                   << " consecutive unprintable ##";
      state->unprintable_count_[input] = 0;
    }
    return;
  }

  const unsigned char* udata = static_cast<const unsigned char*>(data);

  if (hex_mode) {
    static const char kHexDigits[] = "0123456789abcdef";
    const size_t kLineSize = 24;
    // Two digits a byte and one more blank after every fourth byte.
    char hex_line[kLineSize * 9 / 4 + 2];
    char asc_line[kLineSize + 1];
    while (len > 0) {
      memset(asc_line, ' ', sizeof(asc_line));
      memset(hex_line, ' ', sizeof(hex_line));
      const size_t line_len = std::min(len, kLineSize);
      for (size_t i = 0; i < line_len; ++i) {
        const unsigned char ch = udata[i];
        asc_line[i] = IsPrintable(ch) ? static_cast<char>(ch) : '.';
        hex_line[i * 2 + i / 4] = kHexDigits[ch >> 4];
        hex_line[i * 2 + i / 4 + 1] = kHexDigits[ch & 0xf];
      }
      asc_line[sizeof(asc_line) - 1] = 0;
      hex_line[sizeof(hex_line) - 1] = 0;
      LOG_V(level) << label << direction << asc_line << " " << hex_line << " ";
      udata += line_len;
      len -= line_len;
    }
    return;
  }

  size_t consecutive_unprintable = state ? state->unprintable_count_[input] : 0;

  // After unprintable data, a short line is more likely noise than text.
  const size_t kMinPrintableLine = 4;

  const unsigned char* const end = udata + len;
  while (udata < end) {
    const unsigned char* line = udata;
    const unsigned char* end_of_line =
        FindLineEnd(udata, static_cast<size_t>(end - udata));
    if (!end_of_line) {
      udata = end_of_line = end;
    } else {
      udata = end_of_line + 1;
    }

    bool is_printable = true;
    if (consecutive_unprintable &&
        static_cast<size_t>(end_of_line - line) < kMinPrintableLine) {
      is_printable = false;
    } else {
      bool is_entirely_whitespace = true;
      for (const unsigned char* pos = line; pos < end_of_line; ++pos) {
        if (IsWhiteSpace(*pos))
          continue;
        is_entirely_whitespace = false;
        if (!IsPrintable(*pos)) {
          is_printable = false;
          break;
        }
      }
      if (consecutive_unprintable && is_entirely_whitespace)
        is_printable = false;
    }
    if (!is_printable) {
      consecutive_unprintable += static_cast<size_t>(udata - line);
      continue;
    }

    if (consecutive_unprintable) {
      LOG_V(level) << label << direction << "## " << consecutive_unprintable
                   << " consecutive unprintable ##";
      consecutive_unprintable = 0;
    }

    while (end_of_line > line && IsWhiteSpace(*(end_of_line - 1)))
      --end_of_line;

    const std::string text(reinterpret_cast<const char*>(line),
                           static_cast<size_t>(end_of_line - line));
    if (text.find("Email") == std::string::npos &&
        text.find("Passwd") == std::string::npos) {
      LOG_V(level) << label << direction << text;
    } else {
      LOG_V(level) << label << direction << "## omitted for privacy ##";
    }
  }

  if (state)
    state->unprintable_count_[input] = consecutive_unprintable;
}

namespace {

// Removes every bracketed group opened by |open| and closed by |close|,
// nested ones included.
std::string RemoveGroups(const std::string& text, char open, char close) {
  std::string out;
  int depth = 0;
  for (char ch : text) {
    if (ch == open) {
      ++depth;
    } else if (ch == close && depth > 0) {
      --depth;
    } else if (depth == 0) {
      out += ch;
    }
  }
  return out;
}

// The position of the bracket that opens the group closed at |close_pos|,
// or npos.
size_t MatchOpening(const std::string& text, size_t close_pos) {
  const char close = text[close_pos];
  const char open = close == ')' ? '(' : '<';
  int depth = 0;
  for (size_t i = close_pos + 1; i-- > 0;) {
    if (text[i] == close) {
      ++depth;
    } else if (text[i] == open && --depth == 0) {
      return i;
    }
  }
  return std::string::npos;
}

bool IsIdentifierChar(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
         (ch >= '0' && ch <= '9') || ch == '_';
}

// The start of the qualified name that ends at |end|: the first blank to the
// left outside brackets ("std::map<int, int> rtc::Foo" keeps "rtc::Foo").
size_t ScopeStart(const std::string& text, size_t end) {
  int depth = 0;
  for (size_t i = end; i-- > 0;) {
    const char ch = text[i];
    if (ch == '>' || ch == ')' || ch == ']') {
      ++depth;
    } else if (ch == '<' || ch == '(' || ch == '[') {
      if (depth > 0)
        --depth;
    } else if (ch == ' ' && depth == 0) {
      return i + 1;
    }
  }
  return 0;
}

void EraseAll(std::string* text, const std::string& what, const char* with) {
  size_t pos = 0;
  while ((pos = text->find(what, pos)) != std::string::npos) {
    text->replace(pos, what.size(), with);
    pos += strlen(with);
  }
}

}  // namespace

std::string QualifiedFunctionName(const char* pretty_function) {
  if (!pretty_function)
    return std::string();
  std::string text(pretty_function);

  // Template arguments of the enclosing template: " [with T = int]".
  size_t pos = text.find(" [with ");
  if (pos != std::string::npos)
    text.erase(pos);
  // clang writes an anonymous namespace as g++ does not; log lines use the
  // g++ form.
  EraseAll(&text, "(anonymous namespace)", "{anonymous}");
  // A lambda stands for the function it is written in (g++, then clang's
  // two forms).
  for (const char* lambda : {"::<lambda", "::(anonymous class)", "::(lambda at "}) {
    pos = text.find(lambda);
    if (pos != std::string::npos)
      text.erase(pos);
  }
  // ABI tags after the name: "Name[abi:cxx11]()".
  while ((pos = text.find("[abi:")) != std::string::npos) {
    const size_t close = text.find(']', pos);
    text.erase(
        pos, close == std::string::npos ? std::string::npos : close + 1 - pos);
  }
  // Qualifiers of an enclosing method in the scope of a local class.
  EraseAll(&text, " const::", "::");
  EraseAll(&text, " volatile::", "::");
  EraseAll(&text, " &&::", "::");
  EraseAll(&text, " &::", "::");

  // The name ends at the opening bracket of the parameter list, the last
  // group of the text. A function returning a function pointer is written
  // "R (* name(params))(fparams)": its name is inside the group before.
  size_t name_end = text.size();
  size_t close = text.rfind(')');
  while (close != std::string::npos) {
    const size_t open = MatchOpening(text, close);
    if (open == std::string::npos)
      break;
    size_t before = open;
    while (before > 0 && text[before - 1] == ' ')
      --before;
    const bool call_operator =
        before >= 10 && text.compare(before - 10, 10, "operator()") == 0;
    if (before > 0 && text[before - 1] == ')' && !call_operator) {
      // Look into the group that precedes: its last ')' closes the
      // parameters of the name.
      const size_t inner_close = before - 1;
      text.erase(inner_close);
      close = text.rfind(')');
      continue;
    }
    name_end = open;
    break;
  }

  // An operator's name holds characters that would read as brackets.
  std::string operator_part;
  size_t scope_end = name_end;
  for (size_t at = text.rfind("operator", name_end);
       at != std::string::npos && at < name_end;
       at = at ? text.rfind("operator", at - 1) : std::string::npos) {
    const bool starts = at == 0 || !IsIdentifierChar(text[at - 1]);
    const size_t after = at + 8;
    const bool ends = after >= name_end || !IsIdentifierChar(text[after]);
    if (starts && ends) {
      operator_part = text.substr(at, name_end - at);
      while (!operator_part.empty() && operator_part.back() == ' ')
        operator_part.pop_back();
      scope_end = at;
      break;
    }
    if (at == 0)
      break;
  }

  const size_t start = ScopeStart(text, scope_end);
  std::string scope = text.substr(start, scope_end - start);
  scope = RemoveGroups(scope, '<', '>');
  scope = RemoveGroups(scope, '(', ')');
  // A pointer or reference return type written without a blank.
  while (!scope.empty() && (scope[0] == '*' || scope[0] == '&'))
    scope.erase(0, 1);
  return scope + operator_part;
}

}  // namespace rtc
