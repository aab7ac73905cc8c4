/*
 * Runs the process-wide engine: it is made on first demand, brought to the working state by one of
 * the init forms and taken down by uninit(). The token form asks the server for its configuration
 * at once, the key form does so from onAuthenticate(), and the OEM form needs no configuration
 * request. REST requests are started on the work thread, and their outcome reaches the application
 * through postInitResult() on the signal thread. The engine lock guards the listener, the given
 * token, the pending-result flag and the MCU configuration; log records, temp folders, the
 * instance and the OEM name have locks of their own.
 */
#include "src/nyxengine/nyxengineimp.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/time.h>

#include <atomic>
#include <mutex>
#include <sstream>

#include <json/json.h>

#include "nyx/nyx_fake_audio_capturer.h"
#include "nyx/nyx_live.h"
#include "nyx/nyx_livecast.h"
#include "nyx/nyx_outgoing.h"
#include "nyx/nyx_record.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtcoption.h"
#include "src/nyxbase/rtfunctor.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxcommon/nyxcheck.h"
#include "src/room/easyroommanager.h"
#include "src/room/roommanager.h"
#include "src/room/streamsessionreleaser.h"

namespace rtcimp {

namespace {

const char kVersionText[] = "v3.0.2";
const char kClassName[] = "rtcimp::NYXEngineImp::";
// The token refresh runs every ten hours, well inside the token's life.
const int kTokenRefreshMs = 36000000;
// Request paths with their query are built into a buffer of this size.
const size_t kPathBufferSize = 1024;
const char kServerInfoPath[] = "/sdk/config/serverinfo";
const char kGetMcuPath[] = "/sdk/get_mcu";

// Serialises making the engine and taking it out of g_engine; plain readers load the pointer
// without it.
std::mutex g_instanceLock;
std::atomic<NYXEngineImp*> g_engine{nullptr};

// The name is kept at file scope and not in the engine, so it outlives release() and holds for an
// engine made later.
std::mutex g_oemLock;
std::string g_oemPartnerName;  // g_oemLock

// The system's folder for temporary files, with its closing "/".
std::string DefaultTempDir() {
  const char* env = getenv("TMPDIR");
  // Unset and empty both fall back to "/tmp", so dir is not empty and back() below is valid.
  // "/var/tmp" becomes "/var/tmp/".
  std::string dir = env && *env ? env : "/tmp";
  if (dir.back() != '/')
    dir += '/';
  return dir;
}

// Milliseconds in steps of a second: 5.987 s gives 5000. Records of the same second share a
// timestamp, and only their place in the queue tells their order.
int64_t NowMsInWholeSeconds() {
  struct timeval now;
  gettimeofday(&now, nullptr);
  return static_cast<int64_t>(now.tv_sec) * 1000;
}

std::string Operation(const char* name) {
  return std::string(kClassName) + name;
}

}  // namespace

NYXEngineImp* NYXEngineImp::instance() {
  // The acquire load pairs with the release store below: a thread that sees the pointer also sees
  // the finished object behind it.
  NYXEngineImp* engine = g_engine.load(std::memory_order_acquire);
  if (engine)
    return engine;
  // Applications may ask from several threads before any of them has the
  // engine: exactly one object is made.
  std::lock_guard<std::mutex> lock(g_instanceLock);
  // Looked at again under the lock, as another thread may have made the engine while this one
  // waited.
  engine = g_engine.load(std::memory_order_acquire);
  if (!engine) {
    // The constructor runs with g_instanceLock held, and that mutex is not recursive: nothing
    // called from it may call instance(). existing() takes no lock and still returns null at this
    // point.
    engine = new NYXEngineImp();
    g_engine.store(engine, std::memory_order_release);
  }
  return engine;
}

// Unlike instance(), this makes nothing: it returns null before the first instance() call has
// stored the engine and after release().
NYXEngineImp* NYXEngineImp::existing() {
  return g_engine.load(std::memory_order_acquire);
}

void NYXEngineImp::setOemPartnerName(const std::string& name) {
  std::lock_guard<std::mutex> lock(g_oemLock);
  g_oemPartnerName = name;
}

// m_tempDirs starts with one entry and setTempDir() only adds to it, so back() is valid for the
// engine's whole life.
NYXEngineImp::NYXEngineImp()
    : m_tempDirs{DefaultTempDir()},
      m_roomServices(this, ModuleInternal::m_lock) {
  RTLOG(LS_INFO) << "SDK_VER = " << kVersionText;
  m_options.setRecordSink(
      [this](int level, const std::string& text) { appendLogRecord(level, text); });
  m_options.installBaseDefaults();
  RTCOption::Instance()->setTempDir(m_tempDirs.back());
}

// After release() this is a second uninit(), which returns early once the status is Status_uninit
// and the module is down.
NYXEngineImp::~NYXEngineImp() {
  uninit();
}

void NYXEngineImp::release() {
  // Done while g_engine still points here, so teardown code that calls instance() gets this object
  // and does not make a new one.
  uninit();
  {
    std::lock_guard<std::mutex> lock(g_instanceLock);
    NYXEngineImp* self = this;
    // Clears the pointer only if it still names this object. On a mismatch the exchange writes the
    // other pointer into self, which is not used again.
    g_engine.compare_exchange_strong(self, nullptr);
  }
  delete this;
}

// Runs call on the work thread and returns its result. There must be a work thread. run, call and
// result live in the callers' frames and are held by reference, so this relies on Send() returning
// only after the handler has run. 1015 is what comes back if the handler did not run.
template <class F>
int NYXEngineImp::onWork(const F& call) {
  int result = 1015;
  auto run = [&] { result = call(); };
  rtcbase::RtFunctorMessageHandler<void, decltype(run)> handler(run);
  workThread()->Send(&handler);
  return result;
}

// False also when there is no work thread: callers then go on in place and do not reach the Send()
// in onWork().
bool NYXEngineImp::onOtherThanWork() {
  rtcbase::RtThread* work = workThread();
  return work && !work->isCurrent();
}

void NYXEngineImp::appendLogRecord(int level, const std::string& text) {
  LogRecord record;
  record.timestamp = NowMsInWholeSeconds();
  record.level = level;
  record.content = text;
  // Taken only now, so the record is built outside the lock.
  std::lock_guard<std::mutex> lock(m_recordsLock);
  m_logRecords.push_back(record);
}

std::deque<NYXEngineImp::LogRecord> NYXEngineImp::takeLogRecords() {
  std::deque<LogRecord> records;
  std::lock_guard<std::mutex> lock(m_recordsLock);
  // The swap hands over the whole backlog and leaves an empty queue, so each record is given out
  // once and in order.
  records.swap(m_logRecords);
  return records;
}

void NYXEngineImp::initBase() {
  rtcbase::RtThread* main = rtcbase::RtThread::mainThread();
  rtcbase::RtThread* work = rtcbase::RtThread::sdkThread();
  rtcbase::InitNyxBase();
  rtcbase::RtLogMessage::log2ServerEnabled(true);
  // Threads InitializeThread made take the place of the SDK's own.
  rtcbase::RtThread* presetWork = TakePresetEngineWorkThread();
  rtcbase::RtThread* presetSignal = TakePresetEngineSignalThread();
  // Each role falls back on its own: with only a work thread preset, the signal role still goes to
  // the main thread.
  initModule(presetWork ? presetWork : work, presetSignal ? presetSignal : main);
  auto makeFactory = [] { GetPeerConnectionFactory(); };
  rtcbase::RtFunctorMessageHandler<void, decltype(makeFactory)> handler(
      makeFactory);
  // The factory is made on the main thread even if a signal thread was preset. The handler is a
  // local, so Send() must not return before it has run.
  main->Send(&handler);
  vexo::nyx::FakeAudioCapturer::Instance()->enable(false);
}

// The common start of the init forms. The call is logged and recorded before the caller's check
// result is looked at, so a refused call leaves a trace too; invalid is then returned unchanged.
int NYXEngineImp::beginInit(const char* form,
                            const std::string& detail,
                            int invalid) {
  RTLOG(LS_INFO) << kClassName << form << ": " << detail;
  appendLogRecord(1, Operation(form) + ":" + detail);
  if (invalid)
    return invalid;
  // An earlier init that failed before the engine was marked initialised
  // leaves threads and state behind: start clean.
  if (status() > Status_uninit && !m_baseInited)
    uninit();
  return 0;
}

// The return value covers the arguments, the setup and the start of the configuration request. The
// outcome of that request comes later through onInitResult().
int NYXEngineImp::init(IListener* listener,
                       const std::string& serverUrl,
                       const std::string& token) {
  std::ostringstream detail;
  detail << "listener=" << static_cast<const void*>(listener)
         << ", serverUrl=" << serverUrl;
  // The first failed check decides the code: the token is looked at only if the listener passed.
  int invalid = InputPointArgValid(listener);
  if (!invalid)
    invalid = InputStringArgValid(token);
  if (const int rv = beginInit("init", detail.str(), invalid))
    return rv;

  setStatus(Status_initing);
  if (!m_baseInited)
    initBase();
  if (!workThread() || !signalThread())
    return 1008;
  // If this fails during a first init, m_baseInited is still false while the status is
  // Status_initing, which is the state beginInit() cleans up on the next try.
  const int rv = onWork([&] { return initRestFul(serverUrl, nullptr); });
  if (rv != 0) {
    RTLOG_F(LS_ERROR) << " Failed: (RT_FAILED(rv))";
    return rv;
  }
  {
    // Set together and before the request starts: its completion runs on another thread and needs
    // the listener and the pending flag to report anything.
    std::lock_guard<std::recursive_mutex> lock(engineLock());
    m_listener = listener;
    m_roomServices.setListener(listener, signalThread());
    m_roomServices.setWorkerThread(workThread());
    m_initResultPending = true;
    m_givenToken = token;
    m_baseInited = true;
  }
  return getMcuConfigFromServer();
}

int NYXEngineImp::init(IListener* listener,
                       const std::string& serverUrl,
                       const std::string& accessKey,
                       const std::string& secretKey) {
  std::ostringstream detail;
  // The access key goes into the log and the records; the secret key must stay out of both.
  detail << "listener=" << static_cast<const void*>(listener)
         << ", serverUrl=" << serverUrl << ", accessKey=" << accessKey;
  if (const int rv =
          beginInit("init", detail.str(), InputPointArgValid(listener)))
    return rv;

  setStatus(Status_initing);
  if (!m_baseInited)
    initBase();
  if (!workThread() || !signalThread())
    return 1008;
  uint64_t generation = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(engineLock());
    m_listener = listener;
    m_roomServices.setListener(listener, signalThread());
    m_roomServices.setWorkerThread(workThread());
    m_initResultPending = true;
    // getToken() prefers a given token, so one left from an earlier init would hide the token that
    // authentication brings.
    m_givenToken.clear();
    m_baseInited = true;
    m_tokenRefresh = true;
    // Outdates the older chain: if its steps carry 3 and this makes 4, the next of them fails the
    // comparison in UpdateTokenTimer() and schedules nothing more.
    generation = ++m_tokenTimerGeneration;
  }
  // The timer's step runs on the work thread; with the result still pending
  // it only schedules the next step. Each init starts one chain, which
  // replaces the chain of an earlier init. One trip to the work thread
  // serves both: the caller waits for the second anyway.
  return onWork([&] {
    UpdateTokenTimer(generation);
    return AuthRestFulClient::initRestFul(serverUrl, accessKey, secretKey);
  });
}

// Sends no configuration request of its own: the given URL becomes the room server's address and
// the engine is working on return. No onInitResult() is posted from here, so the return value is
// the whole answer.
int NYXEngineImp::initWithOEM(IListener* listener,
                              const std::string& serverUrl,
                              const std::string& oemName) {
  std::ostringstream detail;
  detail << "listener=" << static_cast<const void*>(listener)
         << ", serverUrl=" << serverUrl << ", oemName=" << oemName;
  int invalid = InputStringArgValid(serverUrl);
  if (!invalid)
    invalid = InputStringArgValid(oemName);
  if (const int rv = beginInit("initWithOEM", detail.str(), invalid))
    return rv;

  std::string partner;
  {
    // Copied out so that the comparison and the logging below run without the lock.
    std::lock_guard<std::mutex> lock(g_oemLock);
    partner = g_oemPartnerName;
  }
  // Without a configured partner no name is one.
  if (partner.empty() || oemName != partner) {
    RTLOG_F(LS_ERROR) << " no such oem partner. oemName = " << oemName;
    appendLogRecord(3, Operation("initWithOEM") +
                           ": no such oem partner. oemName = " + oemName);
    return 602;
  }
  if (!m_baseInited)
    initBase();
  m_baseInited = true;
  if (!workThread() || !signalThread())
    return 1008;
  const int rv = onWork([&] { return initRestFul(serverUrl, nullptr); });
  if (rv != 0)
    return rv;
  {
    std::lock_guard<std::recursive_mutex> lock(engineLock());
    m_listener = listener;
    m_roomServices.setListener(listener, signalThread());
    m_roomServices.setWorkerThread(workThread());
    // Address and status change under one lock, so whoever holds the engine lock and finds the
    // engine working also finds the new address.
    m_mcuConfig.roomServerUri = serverUrl;
    m_mcuConfig.isCluster = true;
    setStatus(Status_working);
  }
  holdDummyPeerConnection();
  return 0;
}

int NYXEngineImp::uninit() {
  RTLOG(LS_INFO) << "NYXEngineImp begin...";
  // Both tests are needed: the module may still be up although the status says uninit, and then
  // the teardown must run.
  if (status() == Status_uninit && !isModuleInited()) {
    RTLOG(LS_WARNING) << "NYXEngine is already uninitialized.";
    return 0;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(engineLock());
    // Cleared before the requests are cancelled: a completion that still gets through finds no
    // pending result, and postInitResult() stays silent.
    m_initResultPending = false;
    m_mcuConfig = McuConfig();
    m_options.setRestUri("");
    m_givenToken.clear();
  }
  m_baseInited = false;
  m_roomServices.clearCallbacks();
  // The requests live on the work thread: they are cancelled there, so that
  // no completion runs while they go.
  if (onOtherThanWork())
    onWork([&] { return uninitRestFul(); });
  else
    uninitRestFul();
  setStatus(Status_uninit);
  UninitInternal();
  RTLOG(LS_INFO) << "NYXEngineImp end.";
  return 0;
}

void NYXEngineImp::UninitInternal() {
  // Fetched before uninitModule(), because the test ahead of Flush() comes after it and still has
  // to know which thread did the work.
  rtcbase::RtThread* const work = workThread();
  // Asked first, so that teardown does not call Instance() for a capturer that was not used.
  if (vexo::nyx::FakeAudioCapturer::hasUsedCapturer())
    vexo::nyx::FakeAudioCapturer::Instance()->enable(false);
  {
    std::lock_guard<std::recursive_mutex> lock(engineLock());
    m_listener = nullptr;
    m_roomServices.setListener(nullptr, nullptr);
    m_roomServices.setWorkerThread(nullptr);
    // The signal role defaults to the main thread in initBase(), so the same thread can come up
    // twice; a role without a thread is null and skipped.
    for (rtcbase::RtThread* thread :
         {workThread(), mainThread(), signalThread()}) {
      if (thread)
        thread->ClearInvoke(this);
    }
  }
  uninitModule();

  // The services go before the room managers, and all of them before the peer connection factory
  // is freed below.
  vexo::nyx::ILivecast::release();
  vexo::nyx::INYXLive::release();
  vexo::nyx::INYXRecord::release();
  vexo::nyx::INYXOutgoing::release();
  EasyRoomManager::release();
  RoomManager::release();
  // A room let go on the SDK thread (a service's look-up room, say) hands
  // its session to the releasing thread, which still posts to the SDK
  // thread: they go before the threads are deleted below. Not waited for on
  // the SDK thread itself, which the release waits for.
  if (!work || !work->isCurrent())
    StreamSessionReleaser::Flush();

  // Undoes initBase(). The factory was made after InitNyxBase(), so it is freed before
  // UninitNyxBase().
  rtcbase::RtLogMessage::log2ServerEnabled(false);
  FreePeerConnectFactory();
  rtcbase::UninitNyxBase();
}

bool NYXEngineImp::isWorking() {
  return status() == Status_working;
}

// Posts at most one result per init, as the flag falls with the first. The call is only queued, so
// the application's code runs on the signal thread and not under the lock held here. The listener
// is captured by value, since uninit() may null m_listener before the call runs; the object itself
// must live until then. Without a signal thread the flag stays set.
void NYXEngineImp::postInitResult(int result) {
  std::lock_guard<std::recursive_mutex> lock(engineLock());
  if (!m_listener || !m_initResultPending)
    return;
  rtcbase::RtThread* signal = signalThread();
  if (!signal)
    return;
  IListener* listener = m_listener;
  m_invoker->InvokeAsync(signal,
                         [listener, result] { listener->onInitResult(result); });
  m_initResultPending = false;
}

// Serves the first authentication of an init and the later refreshes alike; the pending flag tells
// them apart.
void NYXEngineImp::onAuthenticate(int result) {
  {
    std::lock_guard<std::recursive_mutex> lock(engineLock());
    if (result != 0) {
      RTLOG_F(LS_WARNING) << "authentication Failed, onInitResult = " << result;
      appendLogRecord(3, Operation("onAuthenticate") +
                             ":authentication Failed, onInitResult = " +
                             std::to_string(result));
      // Takes the engine lock a second time, which works because it is recursive. After a failed
      // refresh nothing is pending, so this does nothing and a given token stays in force.
      postInitResult(result);
      return;
    }
    // The new token is the one that counts now, over any given one.
    m_givenToken.clear();
    if (!m_initResultPending)
      return;  // a refresh
    RTLOG_F(LS_INFO) << "authentication Success, getMcuConfig from server.";
    appendLogRecord(2, Operation("onAuthenticate") +
                           ":authentication Success, getMcuConfig from server.");
  }
  // Started without the engine lock: a request's completion holds the
  // request's own lock while it takes the engine lock. An uninit meanwhile
  // makes the request refuse (1015), which then reports nothing.
  const int rv = getMcuConfigFromServer();
  // Only a failed start is reported here. Once the request is under way, onGetMcuConfig_Response()
  // posts the result.
  if (rv != 0)
    postInitResult(rv);
}

// Called on another thread, it sends itself to the work thread and waits; there onOtherThanWork()
// is false and the body runs. The status is thus tested on the thread that starts the request.
int NYXEngineImp::getMcuConfigFromServer() {
  if (onOtherThanWork())
    return onWork([&] { return getMcuConfigFromServer(); });
  if (status() != Status_initing) {
    RTLOG_F(LS_WARNING) << "Engine is in invalid status.";
    appendLogRecord(3, Operation("getMcuConfigFromServer") +
                           ":Engine is in invalid status.");
    return 1015;
  }
  const uint32_t callId = nextCallId();
  const std::string clientInfo = encodeJsonParam("access_tocken", getToken());
  const std::string deviceInfo =
      encodeJsonParam("identifier", getHardwareIdentifier());
  // Base64 carries "+" and "/", which a query would read as a blank and a
  // separator: both values go URL-encoded.
  char path[kPathBufferSize];
  // The transform() results last until the end of this statement, so their c_str() pointers hold
  // for the whole call.
  snprintf(path, sizeof(path), "%s?client_info=%s&device_info=%s",
           kServerInfoPath, transform(clientInfo).c_str(),
           transform(deviceInfo).c_str());
  rtcbase::RtHttpRequest* request = createHttpRequest(path, callId);
  const int rv = request->start(rtcbase::RtHttpRequest::Callback(
      [this](rtcbase::RtHttpRequest* r) { onGetMcuConfig_Response(r); }));
  // The request is removed once on either path: here if it did not start, otherwise in the
  // response handler.
  if (rv != 0)
    removeRequest(request);
  return rv;
}

void NYXEngineImp::onGetMcuConfig_Response(rtcbase::RtHttpRequest* request) {
  std::lock_guard<std::recursive_mutex> lock(engineLock());
  // A reply that arrives after the status has moved on, for instance through uninit(), is dropped
  // without a result for the listener.
  if (status() != Status_initing) {
    RTLOG_F(LS_ERROR) << " Failed: " << "m_status != Status_initing";
    removeRequest(request);
    return;
  }
  if (!request) {
    RTLOG_F(LS_ERROR) << " Assert failed: " << "request";
    return;
  }
  // Filled aside, so a failed reply leaves m_mcuConfig untouched.
  McuConfig config;
  Json::Value reply;
  const int result = readReply(request, &reply);
  if (result == 0)
    readMcuConfig(reply, &config);
  // The request must not be used after this; the rest works on result and config alone.
  removeRequest(request);

  const std::string op = Operation("onGetMcuConfig_Response");
  // A failure leaves the status at Status_initing; only the other branch makes the engine working.
  if (result != 0) {
    RTLOG_F(LS_ERROR) << "get mcu config failed, uninit. result=" << result;
    appendLogRecord(3, op + ":get mcu config failed, uninit. result=" +
                           std::to_string(result));
  } else {
    m_mcuConfig = config;
    m_options.setRestUri(config.restUri);
    // Set before postInitResult() queues the callback, so an application that calls back from
    // onInitResult() finds the engine working.
    setStatus(Status_working);
    RTLOG_F(LS_INFO) << "get mcu config success. mcuUrl="
                     << config.roomServerUri;
    appendLogRecord(2, op + ":get mcu config success. mcuUrl=" +
                           config.roomServerUri);
  }
  // Logged for success and failure alike; the number after "onInitResult=" tells which it was.
  const std::string done = "init ok, onInitResult=" + std::to_string(result) +
                           ",cluster=" +
                           std::to_string(m_mcuConfig.isCluster ? 1 : 0);
  RTLOG_F(LS_INFO) << done;
  appendLogRecord(2, op + ":" + done);
  postInitResult(result);
}

// On success *request names the running request, and its outcome goes to callback. Called from
// another thread, it waits for the work thread, so the captured references stay valid.
int NYXEngineImp::getMcuInCluster(
    const std::string& roomId,
    rtcbase::RtHttpRequest** request,
    const rtcbase::RtHttpRequest::Callback& callback) {
  if (onOtherThanWork())
    return onWork([&] { return getMcuInCluster(roomId, request, callback); });
  const std::string options = m_options.getText(vexo::nyx::eo_mcu_region);
  RTLOG_F(LS_INFO) << "roomId=" << roomId << ",mcuRegion=" << options;
  if (const int invalid = InputStringArgValid(roomId))
    return invalid;
  // *request is written further down, so a null pointer has to be refused here.
  if (const int invalid = InputPointArgValid(request))
    return invalid;
  if (!isWorking()) {
    RTLOG_F(LS_ERROR) << " Failed: " << "!isWorking()";
    return 1015;
  }
  const uint32_t callId = nextCallId();
  char path[kPathBufferSize];
  snprintf(path, sizeof(path), "%s?access_token=%s&room_id=%s&options=%s",
           kGetMcuPath, transform(getToken()).c_str(),
           transform(roomId).c_str(), transform(options).c_str());
  rtcbase::RtHttpRequest* started = createHttpRequest(path, callId);
  *request = started;
  // The caller's pointer is set before the start, so a callback that runs early already finds it.
  // It goes back to null only if the start fails, since the request is then removed.
  const int rv = started->start(callback);
  if (rv != 0) {
    removeRequest(started);
    *request = nullptr;
  }
  return rv;
}

int NYXEngineImp::setToken(const std::string& token) {
  // An empty m_givenToken means that none was given, so an empty token cannot be stored as one.
  if (token.empty()) {
    RTLOG_F(LS_ERROR) << " Failed: (RT_FAILED(rv))";
    return 1008;
  }
  std::lock_guard<std::recursive_mutex> lock(engineLock());
  // No request is sent: the token counts from the next getToken() call until an authentication
  // succeeds or an init or uninit() replaces or clears it.
  m_givenToken = token;
  return 0;
}

std::string NYXEngineImp::getToken() {
  {
    std::lock_guard<std::recursive_mutex> lock(engineLock());
    if (!m_givenToken.empty())
      return m_givenToken;
  }
  // Reached only with no given token, and after the engine lock has been let go.
  return AuthRestFulClient::getToken();
}

// One step of the refresh chain. The step made during init finds the result pending and only
// schedules; the one ten hours later authenticates if the engine is working and schedules the step
// at twenty hours.
void NYXEngineImp::UpdateTokenTimer(uint64_t generation) {
  RTLOG_F(LS_INFO) << "generation=" << generation;
  bool refresh;
  {
    std::lock_guard<std::recursive_mutex> lock(engineLock());
    // A newer init has its own chain. Returning before the scheduling below is what ends this one.
    if (generation != m_tokenTimerGeneration)
      return;
    refresh = m_tokenRefresh && !m_initResultPending && isWorking();
  }
  rtcbase::RtThread* work = workThread();
  if (!work)
    return;
  if (refresh)
    m_invoker->InvokeAsync(work, [this] { authenticate(); });
  // Scheduled even if this step skipped the refresh, so an engine that is not working yet gets its
  // turn next time. A missing work thread ends the chain above.
  m_invoker->InvokeAsyncDelay(kTokenRefreshMs, work,
                              [this, generation] {
                                UpdateTokenTimer(generation);
                              });
}

McuConfig NYXEngineImp::mcuConfig() {
  std::lock_guard<std::recursive_mutex> lock(engineLock());
  // Returned as a copy, so the caller can read it without the engine lock.
  return m_mcuConfig;
}

void NYXEngineImp::setMcuConfig(const McuConfig& config) {
  std::lock_guard<std::recursive_mutex> lock(engineLock());
  // In any other state the new configuration is dropped without a sign to the caller.
  if (isWorking())
    m_mcuConfig = config;
}

// The room calls from here to callOutgoingDevice() are passed on unchanged to m_roomServices,
// which got its listener and work thread from the init form.
int NYXEngineImp::getRoomByRoomId(vexo::nyx::uint32& callId,
                                  const vexo::RoomId& roomId,
                                  vexo::nyx::RoomResultCallback func) {
  return m_roomServices.getRoomByRoomId(callId, roomId, func);
}

int NYXEngineImp::getRoomByRoomId(vexo::nyx::uint32& callId,
                                  const vexo::RoomId& roomId) {
  return m_roomServices.getRoomByRoomId(callId, roomId);
}

int NYXEngineImp::getRoomByAppRoomId(vexo::nyx::uint32& callId,
                                     const vexo::String& appRoomId,
                                     vexo::nyx::RoomResultCallback func) {
  return m_roomServices.getRoomByAppRoomId(callId, appRoomId, func);
}

int NYXEngineImp::getRoomByAppRoomId(vexo::nyx::uint32& callId,
                                     const vexo::String& appRoomId) {
  return m_roomServices.getRoomByAppRoomId(callId, appRoomId);
}

int NYXEngineImp::findRooms(vexo::nyx::uint32& callId,
                            const vexo::String& text) {
  return m_roomServices.findRooms(callId, text);
}

int NYXEngineImp::scheduleRoom(vexo::nyx::uint32& callId,
                               const vexo::nyx::RoomInfo& room,
                               vexo::nyx::RoomIdResultCallback func) {
  return m_roomServices.scheduleRoom(callId, room, func);
}

int NYXEngineImp::scheduleRoom(vexo::nyx::uint32& callId,
                               const vexo::nyx::RoomInfo& room) {
  return m_roomServices.scheduleRoom(callId, room);
}

int NYXEngineImp::cancelRoom(vexo::nyx::uint32& callId,
                             const vexo::RoomId& roomId) {
  return m_roomServices.cancelRoom(callId, roomId);
}

int NYXEngineImp::getUsersCount(vexo::nyx::uint32& callId,
                                const vexo::RoomId& roomId) {
  return m_roomServices.getUsersCount(callId, roomId);
}

int NYXEngineImp::callOutgoingDevice(vexo::nyx::uint32& callId,
                                     const vexo::String& name,
                                     const vexo::RoomId& roomId,
                                     const vexo::String& uri,
                                     const vexo::UserId& userId) {
  return m_roomServices.callOutgoingDevice(callId, name, roomId, uri, userId);
}

void NYXEngineImp::setSystemInfo(std::string systemInfo) {
  RTLOG(LS_INFO) << "systemInfo:" << systemInfo;
  m_systemInfo.set(systemInfo);
}

void NYXEngineImp::getSystemInfo(std::string* os,
                                 std::string* net,
                                 std::string* endpoint) {
  m_systemInfo.get(os, net, endpoint);
}

std::string NYXEngineImp::getHardwareIdentifier() {
  return m_hardwareId.get();
}

int NYXEngineImp::setOption(vexo::nyx::EngineOption option,
                            const std::string& value) {
  // A refused value leaves m_hardwareId alone. An accepted identifier must be copied there as
  // well, because getHardwareIdentifier() reads only that object.
  const int rv = m_options.setText(option, value);
  if (rv == 0 && option == vexo::nyx::eo_hardware_identifier)
    m_hardwareId.set(m_options.hardwareIdentifier());
  return rv;
}

int NYXEngineImp::setOption(vexo::nyx::EngineOption option, void* value) {
  // What value points to depends on the option. Reading the identifier back from m_options spares
  // this method from interpreting the pointer.
  const int rv = m_options.setTyped(option, value);
  if (rv == 0 && option == vexo::nyx::eo_hardware_identifier)
    m_hardwareId.set(m_options.hardwareIdentifier());
  return rv;
}

std::string NYXEngineImp::getOption(vexo::nyx::EngineOption option) {
  return m_options.getText(option);
}

int NYXEngineImp::getOption(vexo::nyx::EngineOption option, void* value) {
  return m_options.getTyped(option, value);
}

int NYXEngineImp::setUserInfo(const vexo::nyx::User& user) {
  // A refused user leaves the earlier one in place.
  if (!user.isValid()) {
    RTLOG_F(LS_WARNING) << "invalid user info.";
    return 1008;
  }
  m_user = user;
  return 0;
}

const vexo::nyx::User& NYXEngineImp::getUserInfo() {
  return m_user;
}

const std::string& NYXEngineImp::getTempDir() {
  std::lock_guard<std::mutex> lock(m_tempDirLock);
  // The caller reads through the reference after the lock is gone, so existing entries must be
  // neither changed nor moved when the list grows.
  return m_tempDirs.back();
}

void NYXEngineImp::setTempDir(const std::string& dir) {
  std::lock_guard<std::mutex> lock(m_tempDirLock);
  // Compared with the newest entry only: starting from "/tmp/", setting "/a/", "/a/" and "/tmp/"
  // leaves "/tmp/", "/a/", "/tmp/".
  if (m_tempDirs.back() != dir)
    m_tempDirs.push_back(dir);
}

int NYXEngineImp::startTrace(const std::string& params) {
  RTLOG_F(LS_WARNING) << "params=" << params << ": function is not implemented";
  return 1004;
}

int NYXEngineImp::stopTrace() {
  RTLOG_F(LS_WARNING) << "function is not implemented";
  return 1004;
}

int NYXEngineImp::setTraceListener(void* listener) {
  std::lock_guard<std::recursive_mutex> lock(engineLock());
  m_traceListener = listener;
  return 0;
}

}  // namespace rtcimp
