#pragma once

// The library's process-wide state behind the C functions: whether it is
// initialised and signed in, the registered callback tables, the trace file
// and the backend that answers the calls.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "mxsdk/mx_call.h"

namespace mxsdk {

class Backend {
 public:
  virtual ~Backend() = default;
  virtual int Initialize() = 0;
  virtual void Uninitialize() = 0;
  // Answers one call; writes the request's key into |*key| when it has one
  // (left 0 when the backend writes none). Never waits for a callback.
  virtual int Handle(Call& call, uint32_t* key) = 0;
  // The call of Handle has returned to its caller: answers held for it may
  // go out now.
  virtual void Returned() {}
};

struct Tables {
  const MXGeneralCallBackTable* general = nullptr;
  const MXVoIPCallBackTable* voip = nullptr;
  const ConferenceCallbackTable* conference = nullptr;
  const MXMessageCallBackTable* message = nullptr;
};

// Makes the backend MXSDK_Initialize starts; the network backend unless a
// test chose another.
using BackendFactory = std::unique_ptr<Backend> (*)();
void SetBackendFactory(BackendFactory factory);
std::unique_ptr<Backend> MakeNetworkBackend();

class Library {
 public:
  static Library& Get();

  int SetTrace(int level, const char* path);
  int Initialize();
  int Uninitialize();
  int SetServerEnv(int type, const char* file);
  void SetTables(const Tables& update);
  Tables tables() const;
  std::string serverFile() const;
  // What the client last passed, as it passed it (for the simulation's
  // tests).
  int traceLevel() const;
  std::string tracePathGiven() const;
  int serverEnvType() const;
  std::string serverFileGiven() const;
  int Login(const MXLoginInfo* login);
  int Logout();
  bool loggedIn() const;
  // Runs a call: writes the trace line, refuses requests out of state,
  // hands it to the backend, writes the key.
  int Dispatch(Call& call);
  // A line of the library's own in the trace file (no call's texts).
  void TraceNote(const std::string& note);

 private:
  Library() = default;
  void Trace(const Call& call, int result);

  mutable std::mutex mutex_;
  std::FILE* trace_ = nullptr;
  int traceLevel_ = 0;
  std::string tracePathGiven_;
  int serverEnvType_ = 0;
  std::string serverFileGiven_;
  bool initialized_ = false;
  bool loggedIn_ = false;
  std::string serverFile_;
  Tables tables_;
  std::shared_ptr<Backend> backend_;
};

}  // namespace mxsdk
