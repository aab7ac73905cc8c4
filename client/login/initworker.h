#pragma once

// The SDK start-up worker: lives on a thread of its own, which becomes the
// engine's main thread when it calls init. The engine posts its listener
// events to that thread's host loop; the worker watches the loop's
// descriptor and pumps it, so the thread's Qt event loop never blocks and
// the results reach the login window as queued signals. After each engine
// call the worker's socket notifier follows the thread's host loop as it is
// then; it is made again only when the loop's descriptor number changed.

#include <functional>

#include <QObject>
#include <QString>

#include "nyx/nyx_engine.h"

class QSocketNotifier;

// The names the worker's signals use in queued connections; call once
// before connecting.
void registerInitWorkerMetaTypes();

class initworker : public QObject, public vexo::nyx::INYXEngine::IListener {
  Q_OBJECT
 public:
  using Result = vexo::nyx::Result;
  using uint32 = vexo::nyx::uint32;
  // Where the engine comes from: INYXEngine::Instance, or a test's engine.
  using EngineSource = std::function<vexo::nyx::INYXEngine*()>;

  explicit initworker(EngineSource engine = EngineSource());
  // Releases the engine; run on the worker thread as it ends.
  ~initworker() override;

  // The IListener callbacks, on the worker thread.
  void onInitResult(Result result) override;
  void onUninitResult(Result) override {}
  void onGetRoomResult(uint32, Result, const vexo::nyx::RoomInfo&) override {}
  void onFindRoomsResult(uint32,
                         Result,
                         const vexo::nyx::RoomInfosType&) override {}
  void onScheduleRoomResult(uint32, Result, const vexo::RoomId&) override {}
  void onCancelRoomResult(uint32, Result, const vexo::RoomId&) override {}
  void onGetUsersCountResult(uint32,
                             Result,
                             uint32,
                             const vexo::RoomId&) override {}
  void onCallOutgoingDeviceResult(uint32,
                                  Result,
                                  const vexo::UserId&) override {}

 Q_SIGNALS:
  // At the end of an initialisation, or at once when init refused it.
  void sig_onInitResult(Result result);
  // Never emitted: the engine's other results are not used here.
  void sig_onUninitResult(Result reason);
  void sig_onGetRoomResult(uint32 callId, Result result, vexo::nyx::RoomInfo room);
  void sig_onFindRoomsResult(uint32 callId,
                             Result result,
                             vexo::nyx::RoomInfosType rooms);
  void sig_onScheduleRoomResult(uint32 callId, Result result, vexo::RoomId roomId);
  void sig_onCancelRoomResult(uint32 callId, Result result, vexo::RoomId roomId);
  void sig_onGetUsersCountResult(uint32 callId,
                                 Result result,
                                 uint32 usersCount,
                                 vexo::RoomId roomId);

 public Q_SLOTS:
  // Ends the engine's session, then starts one against |serverUrl| (read
  // by the caller on its own thread) with |token|. The join tag belongs to
  // the caller.
  void slot_initSdkWithToken(QString token,
                             QString serverUrl,
                             bool join_tag = false);
  void slot_uinitEngin();

 private:
  vexo::nyx::INYXEngine* engine();
  // Points the watch at this thread's host loop as it is now.
  void watchHostLoop();

  EngineSource engineSource_;
  // The notifier on the host loop's descriptor and that descriptor (-1:
  // none).
  QSocketNotifier* watch_ = nullptr;
  int watchedFd_ = -1;
  bool wrapped_ = false;
  bool engineUsed_ = false;
};
