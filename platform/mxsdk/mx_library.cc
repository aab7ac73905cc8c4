/*
 * Keeps the library's process-wide state under one mutex and carries each call from its C
 * arguments to the backend. A CallBuilder collects the arguments into a Call, and Done passes it
 * to Library::Dispatch, which checks the state, lets the backend answer, stores the key and writes
 * the trace line. Initialize has to succeed before calls are accepted, and keyed calls also need a
 * successful Login. The backend's own methods run with the mutex released, because it is not
 * recursive and they may need the Library's accessors.
 */
#include "mxsdk/mx_library.h"

#include <atomic>
#include <cstring>

namespace mxsdk {
namespace {

// Read when Initialize makes a backend, so a change does not affect one already running.
std::atomic<BackendFactory> g_factory{&MakeNetworkBackend};

}  // namespace

void SetBackendFactory(BackendFactory factory) {
  g_factory = factory ? factory : &MakeNetworkBackend;
}

Library& Library::Get() {
  // Never deleted, so threads and static destructors that run during exit can still use it.
  static Library* library = new Library();
  return *library;
}

int Library::SetTrace(int level, const char* path) {
  std::string file = path ? path : "";
  // The client hands over a Windows-style path; both separators are taken.
  for (char& c : file) {
    if (c == '\\')
      c = '/';
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // The earlier file is closed first, even if the new one then fails to open; tracing is off in
  // that case. A null or empty path just turns it off and returns 0.
  if (trace_) {
    std::fclose(trace_);
    trace_ = nullptr;
  }
  traceLevel_ = level;
  tracePathGiven_ = path ? path : "";
  if (file.empty())
    return 0;
  trace_ = std::fopen(file.c_str(), "a");
  return trace_ ? 0 : MXSDK_ERR_BAD_ARGUMENT;
}

int Library::Initialize() {
  std::shared_ptr<Backend> backend;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (initialized_)
      return 0;
    backend = g_factory.load()();
  }
  // Runs without the lock. On failure the members stay untouched and the new backend is destroyed
  // on return, so a later call can try again.
  const int result = backend->Initialize();
  std::lock_guard<std::mutex> lock(mutex_);
  if (result != 0)
    return result;
  backend_ = backend;
  initialized_ = true;
  return 0;
}

int Library::Uninitialize() {
  std::shared_ptr<Backend> backend;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Taking the backend out under the lock makes later calls fail as not initialized, while a
    // Dispatch already under way keeps the object alive through its own shared_ptr. Tables, trace
    // and server settings survive for the next Initialize.
    backend.swap(backend_);
    initialized_ = false;
    loggedIn_ = false;
  }
  if (backend)
    backend->Uninitialize();
  return 0;
}

int Library::SetServerEnv(int type, const char* file) {
  std::lock_guard<std::mutex> lock(mutex_);
  serverEnvType_ = type;
  serverFile_ = file ? file : "";
  // Copied before the separators change, so the getter returns the path exactly as passed.
  serverFileGiven_ = serverFile_;
  for (char& c : serverFile_) {
    if (c == '\\')
      c = '/';
  }
  return 0;
}

// A null entry means unchanged, so groups can be registered one at a time but not removed this
// way. Only the pointers are kept: the caller's tables must outlive their use.
void Library::SetTables(const Tables& update) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (update.general)
    tables_.general = update.general;
  if (update.voip)
    tables_.voip = update.voip;
  if (update.conference)
    tables_.conference = update.conference;
  if (update.message)
    tables_.message = update.message;
}

int Library::traceLevel() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return traceLevel_;
}

std::string Library::tracePathGiven() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tracePathGiven_;
}

int Library::serverEnvType() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return serverEnvType_;
}

std::string Library::serverFileGiven() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return serverFileGiven_;
}

Tables Library::tables() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tables_;
}

std::string Library::serverFile() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return serverFile_;
}

bool Library::loggedIn() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return loggedIn_;
}

int Library::Login(const MXLoginInfo* login) {
  // Built as unkeyed, so Dispatch lets it through before anyone is signed in.
  CallBuilder builder("Login", nullptr, false);
  if (!login)
    return MXSDK_ERR_BAD_ARGUMENT;
  builder.Int(login->loginType);
  // Each text lies in a buffer of its own of MXSDK_LOGIN_TEXT bytes.
  for (const char* text : {login->userId, login->text2, login->appId, login->appToken,
                           login->text5, login->text6}) {
    if (text) {
      // The copy supplies the terminator that Text relies on, even if the caller's buffer is full
      // to its last byte.
      std::string bounded(text, FieldLength(text, MXSDK_LOGIN_TEXT));
      builder.Text(bounded.c_str());
    } else {
      builder.Text(nullptr);
    }
  }
  const int result = builder.Done();
  // Zero means the backend took the request; keyed calls are let through from here on.
  if (result == 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    loggedIn_ = true;
  }
  return result;
}

int Library::Logout() {
  const int result = CallBuilder("Logout", nullptr, false).Done();
  std::lock_guard<std::mutex> lock(mutex_);
  // Cleared whatever the backend answered, so keyed calls are refused until the next Login.
  loggedIn_ = false;
  return result;
}

int Library::Dispatch(Call& call) {
  std::shared_ptr<Backend> backend;
  bool refuse = false;
  int refusal = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    backend = backend_;
    if (!backend) {
      refuse = true;
      refusal = MXSDK_ERR_NOT_INITIALIZED;
    } else if (call.keyed && !loggedIn_) {
      refuse = true;
      refusal = MXSDK_ERR_NOT_LOGGED_IN;
    }
  }
  int result = refusal;
  uint32_t key = 0;
  if (!refuse)
    result = backend->Handle(call, &key);
  // Written for refused calls too: a key variable holding 7 becomes 0. It must also precede
  // Returned, which may release answers that the caller matches by this key.
  if (call.key)
    *call.key = key;
  Trace(call, result);
  // A refused call never reached Handle, so there is nothing to release.
  if (backend && !refuse)
    backend->Returned();
  return result;
}

void Library::TraceNote(const std::string& note) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!trace_)
    return;
  std::fprintf(trace_, "%s\n", note.c_str());
  std::fflush(trace_);
}

void Library::Trace(const Call& call, int result) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!trace_)
    return;
  // Names and sizes only: the texts may be tokens, passwords or messages.
  std::fprintf(trace_, "%s args=%zu lengths=", call.function.c_str(), call.args.size());
  for (size_t i = 0; i < call.args.size(); ++i) {
    const Arg& arg = call.args[i];
    // Kinds without a byte length, null texts included, show as -1 and an empty text as 0. An
    // integer followed by the text "bob" gives "args=2 lengths=-1,3".
    const long long size = (arg.kind == Arg::kText || arg.kind == Arg::kBytes)
                               ? static_cast<long long>(arg.bytes.size())
                               : -1;
    std::fprintf(trace_, "%s%lld", i ? "," : "", size);
  }
  std::fprintf(trace_, " result=%d\n", result);
  std::fflush(trace_);
}

CallBuilder::CallBuilder(const char* function, MXMatchKey* key, bool keyed) {
  call_.function = function;
  call_.key = key;
  call_.keyed = keyed;
}

CallBuilder& CallBuilder::Int(int64_t v) {
  Arg a;
  a.kind = Arg::kInt;
  a.i = v;
  call_.args.push_back(std::move(a));
  return *this;
}

CallBuilder& CallBuilder::Int64(int64_t v) {
  Arg a;
  a.kind = Arg::kInt64;
  a.i = v;
  call_.args.push_back(std::move(a));
  return *this;
}

CallBuilder& CallBuilder::Double(double v) {
  Arg a;
  a.kind = Arg::kDouble;
  a.d = v;
  call_.args.push_back(std::move(a));
  return *this;
}

CallBuilder& CallBuilder::Text(const char* text) {
  Arg a;
  if (text) {
    a.kind = Arg::kText;
    a.bytes = text;
  } else {
    // Null gets a kind of its own, so a backend can tell it from an empty text.
    a.kind = Arg::kNullText;
  }
  call_.args.push_back(std::move(a));
  return *this;
}

CallBuilder& CallBuilder::Bytes(const void* data, size_t size) {
  Arg a;
  a.kind = Arg::kBytes;
  // Null data or size zero still adds an empty argument, which keeps the positions of those after
  // it.
  if (data && size)
    a.bytes.assign(static_cast<const char*>(data), size);
  call_.args.push_back(std::move(a));
  return *this;
}

// Adds one argument per text and no count; a null array or a count of zero or less adds none.
CallBuilder& CallBuilder::Texts(const char* const* texts, int count) {
  for (int i = 0; texts && i < count; ++i)
    Text(texts[i]);
  return *this;
}

CallBuilder& CallBuilder::Pointer(const void* p) {
  Arg a;
  a.kind = Arg::kPointer;
  // Stores just the address; what it points to is not copied.
  a.i = static_cast<int64_t>(reinterpret_cast<uintptr_t>(p));
  call_.args.push_back(std::move(a));
  return *this;
}

CallBuilder& CallBuilder::MsgIdOut(char* buffer) {
  call_.msgIdOut = buffer;
  // Cleared at once, so the buffer reads as an empty text even if the call is refused. It must
  // hold MXSDK_MSGID_BUFFER bytes.
  if (buffer)
    std::memset(buffer, 0, MXSDK_MSGID_BUFFER);
  return *this;
}

int CallBuilder::Done() {
  return Library::Get().Dispatch(call_);
}

}  // namespace mxsdk
