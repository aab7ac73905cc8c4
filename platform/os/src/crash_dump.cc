/*
 * Writes a crash report as lines of text to a file descriptor and reads such text back into a
 * CrashDump. Writing starts by copying /proc/self/maps into static memory; the module, register
 * and stack steps then look addresses up in the ranges parsed from it, and their lines go through
 * a small buffer to write(2). The reader is ordinary allocating code, not fit for a signal
 * handler, and refuses text that breaks the format. Both sides must agree on it: a new kind of
 * line from the writer needs a branch in parseCrashDump, which refuses unknown keys.
 */
#include "nyx_os/crash_dump.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <sstream>

namespace platform {
namespace {

// Everything below runs inside a signal handler: no allocation, no locks,
// no stdio. The buffers are static, so one dump is written at a time.
constexpr size_t kMapsSize = 2 << 20;
constexpr int kMaxRanges = 16384;
constexpr uint64_t kStackScan = 64 * 1024;
constexpr int kMaxFrames = 2048;

// Text of /proc/self/maps, kept for the whole dump because the paths in g_ranges point into it.
char g_maps[kMapsSize];
size_t g_mapsSize = 0;

struct Range {
  uint64_t start, end;
  bool readable, executable;
  const char* path;  // into g_maps, not terminated
  size_t pathSize;
};
Range g_ranges[kMaxRanges];
int g_rangeCount = 0;

// Collects output in a fixed buffer and writes it out when full, on flush() and on destruction. A
// write error is remembered in ok_, which stays false from then on.
class Out {
 public:
  explicit Out(int fd) : fd_(fd) {}
  ~Out() { flush(); }
  void put(const char* text, size_t size) {
    while (size > 0) {
      if (used_ == sizeof(buf_))
        flush();
      size_t n = sizeof(buf_) - used_;
      if (n > size)
        n = size;
      memcpy(buf_ + used_, text, n);
      used_ += n;
      text += n;
      size -= n;
    }
  }
  void put(const char* text) { put(text, strlen(text)); }
  void dec(long value) {
    char digits[24];
    int n = 0;
    // Negating as unsigned keeps the smallest long defined, which has no positive counterpart.
    unsigned long v = value < 0 ? 0UL - (unsigned long)value : (unsigned long)value;
    // Digits come out lowest first and are sent backwards: 120 is stored as 0, 2, 1. The do loop
    // gives 0 its one digit.
    do {
      digits[n++] = char('0' + v % 10);
      v /= 10;
    } while (v);
    if (value < 0)
      put("-", 1);
    while (n)
      put(&digits[--n], 1);
  }
  void hex(uint64_t value) {
    char digits[16];
    int n = 0;
    do {
      digits[n++] = "0123456789abcdef"[value & 15];
      value >>= 4;
    } while (value);
    put("0x", 2);
    while (n)
      put(&digits[--n], 1);
  }
  bool ok() const { return ok_; }
  void flush() {
    size_t done = 0;
    while (done < used_) {
      const ssize_t n = ::write(fd_, buf_ + done, used_ - done);
      if (n <= 0) {
        if (n < 0 && errno == EINTR)
          continue;
        ok_ = false;
        break;
      }
      done += size_t(n);
    }
    // Emptied after a failure too: put() would otherwise find the buffer full again and never
    // finish.
    used_ = 0;
  }

 private:
  const int fd_;
  char buf_[4096];
  size_t used_ = 0;
  bool ok_ = true;
};

// Reads lower-case hex digits from |p| and leaves |p| on the first other character; false when
// there is no digit.
bool parseHexAt(const char*& p, const char* end, uint64_t* value) {
  uint64_t v = 0;
  const char* start = p;
  while (p < end) {
    const char c = *p;
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      break;
    v = (v << 4) | uint64_t(d);
    ++p;
  }
  *value = v;
  return p > start;
}

void readMaps() {
  g_mapsSize = 0;
  g_rangeCount = 0;
  const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return;
  // One read may return only part of the file, so reading goes on until it ends or the buffer is
  // full.
  while (g_mapsSize < kMapsSize) {
    const ssize_t n = ::read(fd, g_maps + g_mapsSize, kMapsSize - g_mapsSize);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    g_mapsSize += size_t(n);
  }
  ::close(fd);
  const char* p = g_maps;
  const char* end = g_maps + g_mapsSize;
  while (p < end && g_rangeCount < kMaxRanges) {
    const char* eol = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
    if (!eol)
      eol = end;
    Range r{};
    const char* q = p;
    // The second parse runs only past a '-', and the length check leaves room for the blank and
    // the four permission letters read below.
    if (parseHexAt(q, eol, &r.start) && q < eol && *q == '-' &&
        parseHexAt(++q, eol, &r.end) && eol - q > 4) {
      ++q;  // the space before the permissions
      r.readable = q[0] == 'r';
      r.executable = q[2] == 'x';
      // The path is the sixth field: skip five fields and the blanks.
      const char* f = q;
      for (int field = 0; field < 4 && f < eol; ++field) {
        while (f < eol && *f != ' ')
          ++f;
        while (f < eol && *f == ' ')
          ++f;
      }
      r.path = f;
      r.pathSize = size_t(eol - f);
      g_ranges[g_rangeCount++] = r;
    }
    p = eol + 1;
  }
}

// Linear search, free of allocation; null when the address is unmapped or the table is empty.
const Range* rangeOf(uint64_t address) {
  for (int i = 0; i < g_rangeCount; ++i)
    if (address >= g_ranges[i].start && address < g_ranges[i].end)
      return &g_ranges[i];
  return nullptr;
}

// No callback means yes to everything, with |output| left as the caller filled it.
bool ask(DumpCallback callback,
         void* param,
         DumpCallbackType type,
         const char* path,
         DumpCallbackOutput* output) {
  if (!callback)
    return true;
  DumpCallbackInput input;
  input.type = type;
  input.modulePath = path;
  return callback(param, &input, output);
}

void writeModules(Out& out, DumpCallback callback, void* param) {
  char path[4096];
  for (int i = 0; i < g_rangeCount; ++i) {
    const Range& r = g_ranges[i];
    if (!r.executable || r.pathSize == 0 || r.path[0] != '/' ||
        r.pathSize >= sizeof(path))
      continue;
    // A file can have several executable mappings; only the first gives a line. The paths are
    // compared by length and bytes because they are not terminated.
    bool seen = false;
    for (int j = 0; j < i && !seen; ++j)
      seen = g_ranges[j].executable && g_ranges[j].pathSize == r.pathSize &&
             memcmp(g_ranges[j].path, r.path, r.pathSize) == 0;
    if (seen)
      continue;
    memcpy(path, r.path, r.pathSize);
    path[r.pathSize] = 0;
    DumpCallbackOutput output;
    // Defaults set before asking: a callback may change them, and what it leaves is what gets
    // written.
    output.moduleWriteFlags =
        kModuleWriteModule | kModuleWriteDataSeg | kModuleWriteCodeSegs;
    if (!ask(callback, param, DumpCallbackType::IncludeModule, path, &output) ||
        !ask(callback, param, DumpCallbackType::Module, path, &output))
      continue;
    out.put("module ");
    out.dec(long(output.moduleWriteFlags));
    out.put(" ");
    out.put(path);
    out.put("\n");
  }
}

struct RegisterName {
  const char* name;
  int index;
};
constexpr RegisterName kRegisters[] = {
    {"rip", REG_RIP}, {"rsp", REG_RSP}, {"rbp", REG_RBP}, {"rax", REG_RAX},
    {"rbx", REG_RBX}, {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rsi", REG_RSI},
    {"rdi", REG_RDI}, {"r8", REG_R8},   {"r9", REG_R9},   {"r10", REG_R10},
    {"r11", REG_R11}, {"r12", REG_R12}, {"r13", REG_R13}, {"r14", REG_R14},
    {"r15", REG_R15}};

// Reads one word of the crashed thread's stack. The scan reads whatever the
// stack holds, dead frames and an address checker's guard zones included,
// so the checker must not treat it as the program's own access.
__attribute__((no_sanitize("address"))) uint64_t readStackWord(uint64_t at) {
  return *reinterpret_cast<const volatile uint64_t*>(at);
}

void writeThread(Out& out,
                 const ExceptionPointers& pointers,
                 DumpCallback callback,
                 void* param) {
  DumpCallbackOutput output;
  if (!ask(callback, param, DumpCallbackType::IncludeThread, nullptr, &output) ||
      !ask(callback, param, DumpCallbackType::Thread, nullptr, &output))
    return;
  out.put("thread ");
  out.dec(long(::syscall(SYS_gettid)));
  out.put("\n");
  if (!pointers.context)
    return;
  const greg_t* regs = pointers.context->uc_mcontext.gregs;
  for (const RegisterName& r : kRegisters) {
    const uint64_t value = uint64_t(regs[r.index]);
    // Only registers that point into a mapping are written, so one holding a small count normally
    // gives no line.
    if (!rangeOf(value))
      continue;
    out.put("reg ");
    out.put(r.name);
    out.put(" ");
    out.hex(value);
    out.put("\n");
  }
  // Return addresses on the stack: words that point into code. Only the
  // stack's own mapping is read, so the scan cannot fault.
  uint64_t sp = uint64_t(regs[REG_RSP]) & ~uint64_t(7);
  const Range* stack = rangeOf(sp);
  // A thread that ran out of stack has its stack pointer in the guard page
  // below the stack: its frames start at the mapping right above.
  if (stack && !stack->readable) {
    const Range* above = rangeOf(stack->end);
    // With a guard page at 0x1000-0x2000 the scan restarts at 0x2000, provided a mapping begins
    // exactly there.
    sp = stack->end;
    stack = above && above->start == sp ? above : nullptr;
  }
  if (!stack || !stack->readable)
    return;
  uint64_t top = sp + kStackScan;
  // Stops at the mapping's end, also when adding 64 KiB wraps past the highest address.
  if (top > stack->end || top < sp)
    top = stack->end;
  int frames = 0;
  // The 64 KiB hold 8192 words, of which at most 2048 are written. Words are picked by value, not
  // by unwinding, so return addresses left by finished calls can turn up too.
  for (uint64_t at = sp; at + 8 <= top && frames < kMaxFrames; at += 8) {
    const uint64_t word = readStackWord(at);
    const Range* code = rangeOf(word);
    if (!code || !code->executable)
      continue;
    out.put("frame ");
    out.hex(word);
    out.put("\n");
    ++frames;
  }
}

}  // namespace

// Returns false when any write failed; with null |pointers| the signal and thread parts are left
// out.
bool writeCrashDump(int fd,
                    const ExceptionPointers* pointers,
                    DumpCallback callback,
                    void* param) {
  readMaps();
  Out out(fd);
  out.put("NYXDUMP 1\npid ");
  out.dec(long(::getpid()));
  out.put("\n");
  if (pointers) {
    out.put("signal ");
    out.dec(pointers->signal);
    out.put(" code ");
    out.dec(pointers->info ? pointers->info->si_code : 0);
    out.put(" address ");
    out.hex(pointers->info ? uint64_t(uintptr_t(pointers->info->si_addr)) : 0);
    out.put("\n");
  }
  writeModules(out, callback, param);
  if (pointers)
    writeThread(out, *pointers, callback, param);
  // Last before the end line, because the parser takes every line after this one as a mapping
  // until "end".
  out.put("maps\n");
  out.put(g_maps, g_mapsSize);
  // A file cut off at the buffer's size may stop in mid-line; "end" must still start its own line.
  if (g_mapsSize && g_maps[g_mapsSize - 1] != '\n')
    out.put("\n");
  out.put("end\n");
  out.flush();
  return out.ok();
}

namespace {

bool readNumber(std::istringstream& in, long* value) {
  std::string word;
  // Eighteen characters cannot overflow a 64-bit long.
  if (!(in >> word) || word.empty() || word.size() > 18)
    return false;
  size_t i = word[0] == '-' ? 1 : 0;
  if (i == word.size())
    return false;
  long v = 0;
  for (; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9')
      return false;
    v = v * 10 + (word[i] - '0');
  }
  *value = word[0] == '-' ? -v : v;
  return true;
}

bool readHex(std::istringstream& in, uint64_t* value) {
  std::string word;
  // From one to sixteen digits after the 0x, as many as 64 bits hold.
  if (!(in >> word) || word.size() < 3 || word.size() > 18 ||
      word.compare(0, 2, "0x") != 0)
    return false;
  const char* p = word.data() + 2;
  if (!parseHexAt(p, word.data() + word.size(), value))
    return false;
  return p == word.data() + word.size();
}

bool atEnd(std::istringstream& in) {
  std::string rest;
  return !(in >> rest);
}

bool parseMapLine(const std::string& line, CrashMapping* m) {
  const char* p = line.data();
  const char* end = p + line.size();
  // ++p steps over the '-'; an empty mapping is accepted, one that ends before it starts is not.
  if (!parseHexAt(p, end, &m->start) || p == end || *p != '-' ||
      !parseHexAt(++p, end, &m->end) || m->end < m->start)
    return false;
  std::istringstream in(std::string(p, end));
  std::string offset, dev, inode;
  if (!(in >> m->perms >> offset >> dev >> inode) || m->perms.size() != 4)
    return false;
  const char* o = offset.data();
  if (!parseHexAt(o, offset.data() + offset.size(), &m->offset) ||
      o != offset.data() + offset.size())
    return false;
  // The rest of the line is the path, inner blanks included; only the padding in front is cut.
  std::getline(in, m->path);
  const size_t first = m->path.find_first_not_of(' ');
  m->path = first == std::string::npos ? std::string() : m->path.substr(first);
  return true;
}

}  // namespace

// Reads line by line: keyed lines first, then mappings once "maps" is seen, then "end". A refusal
// can leave |dump| partly filled, so callers must check the result. A repeated pid, signal or
// thread line replaces the earlier value.
bool parseCrashDump(const std::string& text, CrashDump* dump) {
  *dump = CrashDump();
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line) || line != "NYXDUMP 1")
    return false;
  bool inMaps = false, ended = false, sawPid = false;
  while (std::getline(lines, line)) {
    if (ended)
      return false;  // nothing may follow the end
    if (line == "end") {
      ended = true;
      continue;
    }
    if (inMaps) {
      CrashMapping m;
      if (!parseMapLine(line, &m))
        return false;
      dump->maps.push_back(m);
      continue;
    }
    std::istringstream in(line);
    std::string key;
    in >> key;
    long n = 0, m = 0;
    uint64_t h = 0;
    if (key == "pid") {
      if (!readNumber(in, &n) || !atEnd(in))
        return false;
      dump->pid = int(n);
      sawPid = true;
    } else if (key == "signal") {
      std::string codeWord, addressWord;
      if (!readNumber(in, &n) || !(in >> codeWord) || codeWord != "code" ||
          !readNumber(in, &m) || !(in >> addressWord) ||
          addressWord != "address" || !readHex(in, &h) || !atEnd(in))
        return false;
      dump->signal = int(n);
      dump->code = int(m);
      dump->address = h;
    } else if (key == "module") {
      std::string path;
      if (!readNumber(in, &n) || n < 0)
        return false;
      // getline keeps blanks inside the path; the one blank after the flags is cut off below.
      std::getline(in, path);
      if (path.size() < 2 || path[0] != ' ')
        return false;
      dump->modules.emplace_back(path.substr(1), uint32_t(n));
    } else if (key == "thread") {
      if (!readNumber(in, &n) || !atEnd(in))
        return false;
      dump->tid = int(n);
    } else if (key == "reg") {
      std::string name;
      if (!(in >> name) || !readHex(in, &h) || !atEnd(in))
        return false;
      dump->registers.emplace_back(name, h);
    } else if (key == "frame") {
      if (!readHex(in, &h) || !atEnd(in))
        return false;
      dump->frames.push_back(h);
    } else if (key == "maps") {
      if (!atEnd(in))
        return false;
      inMaps = true;
    } else {
      return false;
    }
  }
  return ended && sawPid;
}

// Turns an address into a file position: 0x55d0c1a00010 in a mapping from 0x55d0c1a00000 at file
// offset 0x1000 gives the path and +0x1010. The first mapping that holds the address decides.
std::string describeAddress(const CrashDump& dump, uint64_t address) {
  for (const CrashMapping& m : dump.maps) {
    if (address < m.start || address >= m.end)
      continue;
    if (m.path.empty())
      return "?";
    std::ostringstream out;
    out << m.path << "+0x" << std::hex << (address - m.start + m.offset);
    return out.str();
  }
  return "?";
}

}  // namespace platform
