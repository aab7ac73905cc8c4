#pragma once

// The part both sides of remote control share: the room binding, the
// control record and the token under the side's own lock, the listener
// under the module lock, events posted to the signal thread, and the send
// path with the own node as source.
//
// Locks: the side lock is never held while the module lock is taken, an
// event is raised or a message is sent.

#include <mutex>
#include <string>

#include "google/protobuf/message_lite.h"
#include "nyx/nyx_remote_ctrl.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rtthread.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/remotectrl/remotectrlmessages.h"
#include "src/room/roommoduleinternal.h"

namespace rtcimp {

template <class I>
class RemoteCtrlSide : public rtcbase::RtMessageHandler,
                       public RoomModuleInternal<I> {
 public:
  using Listener = typename I::IListener;

  ~RemoteCtrlSide() override { StopTimers(); }

  void Bind(RoomModuleHost* room,
            rtcbase::RtThread* workThread,
            rtcbase::RtThread* signalThread) {
    this->initRoomModule(room, workThread, signalThread);
  }
  // Forgets the listener and the pending time-outs: the side is no longer
  // the module's.
  void Detach() {
    {
      std::lock_guard<std::recursive_mutex> lock(*this->m_lock);
      m_listener = nullptr;
    }
    StopTimers();
  }

  int setListener(Listener* listener) override {
    std::lock_guard<std::recursive_mutex> lock(*this->m_lock);
    RTLOG_F(LS_INFO) << "m_listener=" << static_cast<void*>(m_listener)
                     << ",listener=" << static_cast<void*>(listener);
    m_listener = listener;
    return 0;
  }
  int getStatus() override {
    std::lock_guard<std::mutex> lock(m_sideLock);
    return m_record.status;
  }
  int getCtrlRole() override { return remotectrl::RoleOf(getStatus()); }
  std::string getToken() override {
    std::lock_guard<std::mutex> lock(m_sideLock);
    return m_token;
  }
  vexo::nyx::RemoteCtrlInfo getCtrlInfo() override {
    std::lock_guard<std::mutex> lock(m_sideLock);
    return m_record;
  }
  // Whose shared desktop this side is about, and whether it is published;
  // 1000 for an empty id.
  int SetPubScreenUserId(const std::string& userId, bool published) {
    if (userId.empty()) {
      RTLOG_F(LS_ERROR) << ",userid is empty";
      return remotectrl::kNotFound;
    }
    std::lock_guard<std::mutex> lock(m_sideLock);
    m_record.screen.pubScreenUserId = userId;
    m_record.screen.pubStatus =
        published ? remotectrl::kPublished : remotectrl::kUnpublished;
    return 0;
  }

 protected:
  RemoteCtrlSide() = default;

  // Runs |event| with the listener on the signal thread; nothing without a
  // listener.
  template <class F>
  void Raise(const F& event) {
    std::lock_guard<std::recursive_mutex> lock(*this->m_lock);
    rtcbase::RtThread* events = this->signalThread();
    if (!events || !m_listener)
      return;
    this->m_invoker->InvokeAsync(events, [this, event] {
      std::lock_guard<std::recursive_mutex> relay(*this->m_lock);
      if (m_listener)
        event(m_listener);
    });
  }
  // Priority 0, the own node as source.
  int Send(int type, int dstNodeId, const google::protobuf::MessageLite& body) {
    return this->SendData(type, 0, this->getSelfNodeId(), dstNodeId,
                          room_pdu::SerializeBody(body));
  }
  // A line for the room's log upload.
  void Report(const std::string& text, int level) {
    if (this->m_room)
      this->m_room->createLogPduMsg(text, level, 0);
  }
  void ArmTimer(int id, int delayMs) {
    if (rtcbase::RtThread* work = this->workThread())
      work->PostDelayed(delayMs, this, id);
  }
  void StopTimer(int id) {
    if (rtcbase::RtThread* work = this->workThread())
      work->Clear(this, id);
  }
  void StopTimers() {
    if (rtcbase::RtThread* work = this->workThread())
      work->Clear(this);
  }
  void ClearRecordLocked() { remotectrl::ClearRecord(&m_record); }

  std::mutex m_sideLock;
  std::string m_token;                // side lock
  vexo::nyx::RemoteCtrlInfo m_record;  // side lock
  Listener* m_listener = nullptr;      // module lock
};

}  // namespace rtcimp
