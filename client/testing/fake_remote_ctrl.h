#pragma once

// A room's remote-control module with both sides for the widget tests.
// The sides keep their status as the engine's do (0 idle, 3 a request
// pending, 2003 controlling, 2004 controlled), journal every call in order
// ("ApplyCtrl(u2)", "DoApplyCtrl(u1,1)", "setScreenRect(0,1920,1920,1080)",
// "reset(ctrllor)" ...), answer with scripted results (result["ApplyCtrl"]
// = 7) and time a pending application or invitation out after 10 s of the
// fake's own clock (advanceMs): the controller's application ends with
// 4001, the controlled side's invitation with 4000, both reported as the
// module does. Listener calls run on an engine-like thread of the fake's
// own (fireCtrllor, fireEnd, and the time-outs), each waited for.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "nyx/nyx_remote_ctrl.h"
#include "testing/engine_thread.h"
#include "testing/fake_room_module.h"

class FakeRemoteCtrl : public FakeRoomModule<vexo::nyx::IRemoteCtrl> {
 public:
  using RemoteCtrlInfo = vexo::nyx::RemoteCtrlInfo;
  static constexpr uint32_t kTimeoutMs = 10000;

  class Ctrllor : public FakeRoomModule<vexo::nyx::IRemoteCtrllor> {
   public:
    explicit Ctrllor(FakeRemoteCtrl* owner) : owner_(owner) {}
    int setListener(IListener* l) override {
      std::lock_guard<std::mutex> lock(owner_->listenerMutex_);
      listener = l;
      return 0;
    }
    int ApplyCtrl(const std::string& userId) override {
      std::lock_guard<std::mutex> lock(owner_->mutex_);
      owner_->note("ApplyCtrl(" + userId + ")");
      if (status == kRequesting)
        return 3;
      const int r = owner_->scripted("ApplyCtrl");
      if (r == 0) {
        status = kRequesting;
        peer = userId;
        deadline = owner_->now_ + kTimeoutMs;
      }
      return r;
    }
    int CancelCtrl(const std::string& userId) override {
      std::lock_guard<std::mutex> lock(owner_->mutex_);
      owner_->note("CancelCtrl(" + userId + ")");
      return owner_->scripted("CancelCtrl");
    }
    int getStatus() override {
      std::lock_guard<std::mutex> lock(owner_->mutex_);
      return status;
    }
    int getCtrlRole() override {
      std::lock_guard<std::mutex> lock(owner_->mutex_);
      return status == kControlling ? kRoleController : kRoleNone;
    }
    std::string getToken() override { return {}; }
    int SendMouseCmd(int message, int x, int y, int width, int height,
                     const std::string& userId) override {
      std::lock_guard<std::mutex> lock(owner_->mutex_);
      if (status != kControlling)
        return 0;
      owner_->note("SendMouseCmd(" + std::to_string(message) + "," +
                   std::to_string(x) + "," + std::to_string(y) + "," +
                   std::to_string(width) + "," + std::to_string(height) +
                   "," + userId + ")");
      return 0;
    }
    int SendKeyBoardCmd(const std::vector<int32_t>&,
                        const std::vector<int32_t>&,
                        const std::string&) override {
      return 0;
    }
    void reset() override {
      std::lock_guard<std::mutex> lock(owner_->mutex_);
      owner_->note("reset(ctrllor)");
      status = 0;
      peer.clear();
    }
    RemoteCtrlInfo getCtrlInfo() override {
      std::lock_guard<std::mutex> lock(owner_->mutex_);
      RemoteCtrlInfo info;
      info.status = status;
      if (status == kControlling) {
        info.ctrlUserId = owner_->selfUser;
        info.beCtrledUserId = peer;
        info.isController = true;
      }
      return info;
    }

    // Guarded by the owner's mutex.
    int status = 0;
    std::string peer;
    uint32_t deadline = 0;
    // Guarded by the owner's listener mutex.
    IListener* listener = nullptr;

   private:
    FakeRemoteCtrl* owner_;
  };

  class End : public FakeRoomModule<vexo::nyx::IRemoteEnd> {
   public:
    explicit End(FakeRemoteCtrl* owner) : owner_(owner) {}
    int setListener(IListener* l) override {
      std::lock_guard<std::mutex> lock(owner_->listenerMutex_);
      listener = l;
      return 0;
    }
    int DoApplyCtrl(const std::string& userId, int decision) override {
      std::lock_guard<std::mutex> lock(owner_->mutex_);
      owner_->note("DoApplyCtrl(" + userId + "," + std::to_string(decision) +
                   ")");
      if (pendingFrom != userId)
        return 1000;
      pendingFrom.clear();
      if (decision == 1) {
        status = vexo::nyx::IRemoteCtrllor::kControlled;
        controller = userId;
      }
      return owner_->scripted("DoApplyCtrl");
    }
    int DoCancelCtrl(const std::string& userId, int code) override {
      std::lock_guard<std::mutex> lock(owner_->mutex_);
      owner_->note("DoCancelCtrl(" + userId + "," + std::to_string(code) +
                   ")");
      if (pendingFrom != userId)
        return 1000;
      pendingFrom.clear();
      return owner_->scripted("DoCancelCtrl");
    }
    int terminalCtrl() override {
      std::lock_guard<std::mutex> lock(owner_->mutex_);
      owner_->note("terminalCtrl()");
      status = 0;
      controller.clear();
      return owner_->scripted("terminalCtrl");
    }
    void setScreenRect(int top, int left, int width, int height) override {
      std::lock_guard<std::mutex> lock(owner_->mutex_);
      owner_->note("setScreenRect(" + std::to_string(top) + "," +
                   std::to_string(left) + "," + std::to_string(width) + "," +
                   std::to_string(height) + ")");
    }
    int getStatus() override {
      std::lock_guard<std::mutex> lock(owner_->mutex_);
      return status;
    }
    int getCtrlRole() override {
      std::lock_guard<std::mutex> lock(owner_->mutex_);
      return status == vexo::nyx::IRemoteCtrllor::kControlled
                 ? vexo::nyx::IRemoteCtrllor::kRoleControlled
                 : vexo::nyx::IRemoteCtrllor::kRoleNone;
    }
    std::string getToken() override { return {}; }
    int onUserLeave(const std::string& userId) override {
      std::lock_guard<std::mutex> lock(owner_->mutex_);
      owner_->note("onUserLeave(" + userId + ")");
      if (controller == userId) {
        status = 0;
        controller.clear();
      }
      return 0;
    }
    int InviteController(const std::string& userId) override {
      std::lock_guard<std::mutex> lock(owner_->mutex_);
      owner_->note("InviteController(" + userId + ")");
      if (status == vexo::nyx::IRemoteCtrllor::kRequesting)
        return 3;
      const int r = owner_->scripted("InviteController");
      if (r == 0) {
        status = vexo::nyx::IRemoteCtrllor::kRequesting;
        invited = userId;
        deadline = owner_->now_ + kTimeoutMs;
      }
      return r;
    }
    void reset() override {
      std::lock_guard<std::mutex> lock(owner_->mutex_);
      owner_->note("reset(end)");
      status = 0;
      controller.clear();
      invited.clear();
      pendingFrom.clear();
    }
    RemoteCtrlInfo getCtrlInfo() override {
      std::lock_guard<std::mutex> lock(owner_->mutex_);
      RemoteCtrlInfo info;
      info.status = status;
      if (status == vexo::nyx::IRemoteCtrllor::kControlled) {
        info.ctrlUserId = controller;
        info.beCtrledUserId = owner_->selfUser;
      }
      return info;
    }

    // Guarded by the owner's mutex.
    int status = 0;
    std::string controller;
    std::string invited;
    // The application this side may answer (set by notifyApply).
    std::string pendingFrom;
    uint32_t deadline = 0;
    // Guarded by the owner's listener mutex.
    IListener* listener = nullptr;

   private:
    FakeRemoteCtrl* owner_;
  };

  FakeRemoteCtrl() : ctrllor(this), end(this) {}
  ~FakeRemoteCtrl() override = default;
  FakeRemoteCtrl(const FakeRemoteCtrl&) = delete;
  FakeRemoteCtrl& operator=(const FakeRemoteCtrl&) = delete;

  void setRemoteMode(int m) override {
    std::lock_guard<std::mutex> lock(mutex_);
    mode = m;
  }
  int getRemoteMode() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return mode;
  }
  vexo::nyx::IRemoteCtrllor* getRemoteCtrllor() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return hasCtrllor ? &ctrllor : nullptr;
  }
  vexo::nyx::IRemoteEnd* getRemoteEnd() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return hasEnd ? &end : nullptr;
  }
  int setListener(IListener*) override { return 0; }

  // Runs |work| on the engine-like thread and waits for it.
  void onEngine(std::function<void()> work) { engine_.run(std::move(work)); }
  // Calls the registered listener of a side there, if any.
  void fireCtrllor(
      std::function<void(vexo::nyx::IRemoteCtrllor::IListener*)> call) {
    onEngine([&] {
      std::lock_guard<std::mutex> lock(listenerMutex_);
      if (ctrllor.listener)
        call(ctrllor.listener);
    });
  }
  void fireEnd(std::function<void(vexo::nyx::IRemoteEnd::IListener*)> call) {
    onEngine([&] {
      std::lock_guard<std::mutex> lock(listenerMutex_);
      if (end.listener)
        call(end.listener);
    });
  }

  // The module's answers, as the engine reports them after updating its
  // state. The controlled user accepted (1) or refused this side's
  // application.
  void answerApply(int code) {
    std::string to;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      to = ctrllor.peer;
      if (ctrllor.status != vexo::nyx::IRemoteCtrllor::kRequesting)
        return;
      ctrllor.status = code == 1 ? vexo::nyx::IRemoteCtrllor::kControlling : 0;
      if (code != 1)
        ctrllor.peer.clear();
    }
    fireCtrllor([&](vexo::nyx::IRemoteCtrllor::IListener* l) {
      l->onApplyCtrlResult(selfUser, to, code);
    });
  }
  // |from| asks |to| for control (1002); the controlled side may answer
  // it when |to| is the own user.
  void notifyApply(const std::string& from, const std::string& to,
                   int code = 1002) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (to == selfUser)
        end.pendingFrom = from;
    }
    fireEnd([&](vexo::nyx::IRemoteEnd::IListener* l) {
      l->onApplyCtrlNotify(from, to, code);
    });
  }

  // The controller gave |from|'s control up (1003), as the module
  // reports it once its controlled side is idle again.
  void notifyCancel(const std::string& from, const std::string& to) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (to == selfUser && end.controller == from) {
        end.status = 0;
        end.controller.clear();
      }
      if (end.pendingFrom == from)
        end.pendingFrom.clear();
    }
    fireEnd([&](vexo::nyx::IRemoteEnd::IListener* l) {
      l->onCancelCtrlNotify(from, to, 1003);
    });
  }
  // The answer to this side's CancelCtrl: whatever its code, the module
  // forgets the control.
  void answerCancel(int code) {
    std::string to;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      to = ctrllor.peer;
      ctrllor.status = 0;
      ctrllor.peer.clear();
    }
    fireCtrllor([&](vexo::nyx::IRemoteCtrllor::IListener* l) {
      l->onCancelCtrlResult(selfUser, to, code);
    });
  }
  // The controlled user ended this side's control.
  void stopByControlEnd() {
    std::string to;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      to = ctrllor.peer;
      ctrllor.status = 0;
      ctrllor.peer.clear();
    }
    fireCtrllor([&](vexo::nyx::IRemoteCtrllor::IListener* l) {
      l->onStopCtrlbyControlEnd(selfUser, to);
    });
  }

  // The fake's clock: a request that waited 10 s ends with the module's
  // time-out code.
  void advanceMs(uint32_t ms) {
    bool applyTimedOut = false;
    bool inviteTimedOut = false;
    std::string applyPeer;
    std::string invited;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      now_ += ms;
      if (ctrllor.status == vexo::nyx::IRemoteCtrllor::kRequesting &&
          static_cast<int32_t>(now_ - ctrllor.deadline) >= 0) {
        applyTimedOut = true;
        applyPeer = ctrllor.peer;
        ctrllor.status = 0;
        ctrllor.peer.clear();
      }
      if (end.status == vexo::nyx::IRemoteCtrllor::kRequesting &&
          static_cast<int32_t>(now_ - end.deadline) >= 0) {
        inviteTimedOut = true;
        invited = end.invited;
        end.status = 0;
        end.invited.clear();
      }
    }
    if (applyTimedOut)
      fireCtrllor([&](vexo::nyx::IRemoteCtrllor::IListener* l) {
        l->onApplyCtrlResult(selfUser, applyPeer, 4001);
      });
    if (inviteTimedOut)
      fireEnd([&](vexo::nyx::IRemoteEnd::IListener* l) {
        l->onInvitResult(invited, selfUser, 4000);
      });
  }

  QStringList calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    QStringList out;
    for (const auto& c : journal_)
      out << QString::fromStdString(c);
    return out;
  }
  void clearCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    journal_.clear();
  }
  int ctrllorStatus() { return ctrllor.getStatus(); }
  int endStatus() { return end.getStatus(); }

  Ctrllor ctrllor;
  End end;
  // Set before the page is made.
  std::string selfUser = "self";
  bool hasCtrllor = true;
  bool hasEnd = true;
  int mode = kModeBoth;
  // Scripted results by operation name; 0 when absent. Guarded by the
  // fake's mutex once a page runs.
  std::map<std::string, int> result;

 private:
  // Under mutex_.
  void note(const std::string& call) { journal_.push_back(call); }
  int scripted(const std::string& op) const {
    auto it = result.find(op);
    return it == result.end() ? 0 : it->second;
  }

  mutable std::mutex mutex_;
  std::vector<std::string> journal_;
  uint32_t now_ = 0;
  std::mutex listenerMutex_;
  // Last: its thread ends first.
  EngineThread engine_;
};
