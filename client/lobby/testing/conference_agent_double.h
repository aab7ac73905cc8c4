#pragma once

// The conference agent as the join page's tests see it: its request
// signals unplugged from the library and kept in lists instead, and its
// result signals emitted from a helper thread, as the library's callback
// threads emit them, so that the page gets them queued.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QThread>

#include <functional>

#include "agents/conference_agent.h"
#include "agents/sdk_agent.h"
#include "testing/thread_handover.h"

class ConferenceAgentDouble : public QObject {
 public:
  ConferenceAgentDouble() {
    registerConferenceResultTypes();
    Conference_Agent* a = Conference_Agent::instance();
    // The agent's own slots would call the library; the page's requests
    // stop here.
    disconnect(a, &Conference_Agent::sig_getConferenceInfo, a, nullptr);
    disconnect(a, &Conference_Agent::sig_memberJoinConference, a, nullptr);
    disconnect(a, &Conference_Agent::sig_memberQuitConference, a, nullptr);
    disconnect(a, &Conference_Agent::sig_conferenceMemberRejectInvitation, a, nullptr);
    connect(a, &Conference_Agent::sig_getConferenceInfo, this,
            [this](Agent_RequestGetConfInfo r) { infoRequests << r; });
    connect(a, &Conference_Agent::sig_memberJoinConference, this,
            [this](Agent_RequestMemberJoinConf r) { joinRequests << r; });
    connect(a, &Conference_Agent::sig_memberQuitConference, this,
            [this](Agent_RequestMemberQuitConf r) { quitRequests << r; });
    connect(a, &Conference_Agent::sig_conferenceMemberRejectInvitation, this,
            [this](Agent_RequestConfMemberRejectInvitation r) { rejectRequests << r; });
    helper_.setObjectName("agent double");
    helper_.start();
  }
  ~ConferenceAgentDouble() override {
    helper_.quit();
    helper_.wait();
  }

  int requests() const {
    return infoRequests.size() + joinRequests.size() + quitRequests.size() +
           rejectRequests.size();
  }

  // Emits through |emitIt| on the helper thread, then runs the GUI
  // thread's events until what it queued has been delivered.
  void deliver(std::function<void(Conference_Agent*)> emitIt) {
    runOnThread(&helper_, [emitIt] { emitIt(Conference_Agent::instance()); });
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
  }
  void deliverConnectState(int code, int reason = 0) {
    runOnThread(&helper_, [code, reason] {
      Agent_ConnectState s;
      s.code = code;
      s.reason = reason;
      Q_EMIT SDK_Agent::instance()->sig_onConnectState(s);
    });
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
  }

  QList<Agent_RequestGetConfInfo> infoRequests;
  QList<Agent_RequestMemberJoinConf> joinRequests;
  QList<Agent_RequestMemberQuitConf> quitRequests;
  QList<Agent_RequestConfMemberRejectInvitation> rejectRequests;

 private:
  QThread helper_;
};
