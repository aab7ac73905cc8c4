#pragma once

// The engine object: binds the SDK's threads, initialises the base layer,
// authenticates against the service (token, access key, or the partner
// deployment), fetches the server configuration, keeps the engine options,
// the user, the hardware identifier and the system information, and serves
// the room services. It is itself the root REST client whose token and
// working state every other client of the engine shares.
//
// Threads: the init calls run on the caller's thread (the first one
// becomes the SDK main thread, where onInitResult arrives); the REST client
// works on the SDK worker thread, where the replies are handled.

#include <stdint.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>

#include "nyx/nyx_engine.h"
#include "src/nyxbase/rthttprequest.h"
#include "src/nyxcommon/engineoptions.h"
#include "src/nyxcommon/mcuconfig.h"
#include "src/nyxcommon/moduleinternal.h"
#include "src/nyxengine/authrestfulclient.h"
#include "src/nyxengine/hardware_identifier.h"
#include "src/nyxengine/roomservices.h"
#include "src/nyxengine/systeminfo.h"

namespace rtcimp {

class NYXEngineImp : public vexo::nyx::INYXEngine,
                     public vexo::nyx::INYXTrace,
                     public AuthRestFulClient,
                     public ModuleInternal {
 public:
  enum Status { Status_uninit = 0, Status_initing = 1, Status_working = 2 };

  // One entry of the engine's uploaded log: milliseconds since 1970 (whole
  // seconds), 1 a call, 2 a success, 3 a failure, and the line's text.
  struct LogRecord {
    int64_t timestamp = 0;
    int64_t level = 0;
    std::string content;
  };

  // The engine, made on the first call under a lock.
  static NYXEngineImp* instance();
  // The engine when there is one; never makes one.
  static NYXEngineImp* existing();
  // The partner name initWithOEM accepts; empty (none) by default.
  static void setOemPartnerName(const std::string& name);

  // INYXEngine.
  void release() override;
  int init(IListener* listener,
           const std::string& serverUrl,
           const std::string& token) override;
  int init(IListener* listener,
           const std::string& serverUrl,
           const std::string& accessKey,
           const std::string& secretKey) override;
  int initWithOEM(IListener* listener,
                  const std::string& serverUrl,
                  const std::string& oemName) override;
  int uninit() override;
  bool isWorking() override;
  int getRoomByRoomId(vexo::nyx::uint32& callId,
                      const vexo::RoomId& roomId,
                      vexo::nyx::RoomResultCallback func) override;
  int getRoomByRoomId(vexo::nyx::uint32& callId,
                      const vexo::RoomId& roomId) override;
  int getRoomByAppRoomId(vexo::nyx::uint32& callId,
                         const vexo::String& appRoomId,
                         vexo::nyx::RoomResultCallback func) override;
  int getRoomByAppRoomId(vexo::nyx::uint32& callId,
                         const vexo::String& appRoomId) override;
  int findRooms(vexo::nyx::uint32& callId, const vexo::String& text) override;
  int scheduleRoom(vexo::nyx::uint32& callId,
                   const vexo::nyx::RoomInfo& room,
                   vexo::nyx::RoomIdResultCallback func) override;
  int scheduleRoom(vexo::nyx::uint32& callId,
                   const vexo::nyx::RoomInfo& room) override;
  int cancelRoom(vexo::nyx::uint32& callId, const vexo::RoomId& roomId) override;
  int getUsersCount(vexo::nyx::uint32& callId,
                    const vexo::RoomId& roomId) override;
  int callOutgoingDevice(vexo::nyx::uint32& callId,
                         const vexo::String& name,
                         const vexo::RoomId& roomId,
                         const vexo::String& uri,
                         const vexo::UserId& userId) override;
  void setSystemInfo(std::string systemInfo) override;
  int setOption(vexo::nyx::EngineOption option,
                const std::string& value) override;
  int setOption(vexo::nyx::EngineOption option, void* value) override;
  std::string getOption(vexo::nyx::EngineOption option) override;
  int getOption(vexo::nyx::EngineOption option, void* value) override;
  int setUserInfo(const vexo::nyx::User& user) override;
  const vexo::nyx::User& getUserInfo() override;
  const std::string& getTempDir() override;

  // INYXTrace: only the listener is kept.
  int startTrace(const std::string& params) override;
  int stopTrace() override;
  int setTraceListener(void* listener) override;

  // For the room core and the services.
  // The threads the rooms work on (the SDK worker) and post their events
  // to (the thread that initialised the engine); null while unbound.
  rtcbase::RtThread* engineWorkThread() const { return workThread(); }
  rtcbase::RtThread* engineSignalThread() const { return signalThread(); }
  // A copy of the accepted server configuration.
  McuConfig mcuConfig();
  // Replaces it while working: for deployments whose configuration comes
  // from elsewhere than the configuration request (and their tests).
  void setMcuConfig(const McuConfig& config);
  // Asks which media server serves |roomId|; |request| receives the
  // started request, which |callback| gets when it completes. 1008 for an
  // empty id, 1015 while not working.
  int getMcuInCluster(const std::string& roomId,
                      rtcbase::RtHttpRequest** request,
                      const rtcbase::RtHttpRequest::Callback& callback);
  // Replaces the REST token; 1008 for an empty one.
  int setToken(const std::string& token);
  std::string getToken() override;
  void getSystemInfo(std::string* os, std::string* net, std::string* endpoint);
  std::string getHardwareIdentifier();
  // Takes the log records gathered so far, oldest first.
  std::deque<LogRecord> takeLogRecords();
  // The folder of the log file, from setLogParams.
  void setTempDir(const std::string& dir);

 protected:
  void onAuthenticate(int result) override;

 private:
  NYXEngineImp();
  ~NYXEngineImp() override;

  // Binds the threads, opens the base layer and makes the peer-connection
  // factory.
  void initBase();
  // The start the three init forms share: 0 to go on, or the argument
  // check's code.
  int beginInit(const char* form, const std::string& detail, int invalid);
  int getMcuConfigFromServer();
  void onGetMcuConfig_Response(rtcbase::RtHttpRequest* request);
  // One step of the refresh chain |generation|; a chain a later access-key
  // init replaced stops.
  void UpdateTokenTimer(uint64_t generation);
  // Posts onInitResult to the signal thread once per init call.
  void postInitResult(int result);
  void UninitInternal();
  // Runs |call| on the work thread and waits for its result; 1015 when the
  // thread dropped it.
  template <class F>
  int onWork(const F& call);
  bool onOtherThanWork();
  void appendLogRecord(int level, const std::string& text);
  // The engine's lock (the client base has a lock of its own).
  std::recursive_mutex& engineLock() { return *ModuleInternal::m_lock; }

  vexo::nyx::INYXEngine::IListener* m_listener = nullptr;  // m_lock
  bool m_initResultPending = false;                        // m_lock
  McuConfig m_mcuConfig;                                   // m_lock
  EngineOptions m_options;
  vexo::nyx::User m_user;
  // Every temp folder set so far, the latest last: getTempDir hands out
  // references that rooms read on their workers while setLogParams sets
  // another, so a folder once handed out is never written again.
  std::deque<std::string> m_tempDirs;  // m_tempDirLock
  std::mutex m_tempDirLock;
  HardwareIdentifier m_hardwareId;
  std::atomic<bool> m_baseInited{false};
  SystemInfo m_systemInfo;
  RoomServices m_roomServices;
  void* m_traceListener = nullptr;  // m_lock
  // The token given by the token form or setToken; empty while the
  // authenticated one counts. m_lock.
  std::string m_givenToken;
  bool m_tokenRefresh = false;  // m_lock
  uint64_t m_tokenTimerGeneration = 0;  // m_lock
  std::mutex m_recordsLock;
  std::deque<LogRecord> m_logRecords;  // m_recordsLock
};

}  // namespace rtcimp
