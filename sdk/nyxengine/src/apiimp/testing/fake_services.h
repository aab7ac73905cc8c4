#pragma once

// Scripted record and outgoing-device services for the C families over the
// fake engine: getRecord and getOutgoing hand these out while the fake
// engine works. Requests take the next call id when given 0.

#include <string>
#include <vector>

#include "nyx/nyx_outgoing.h"
#include "nyx/nyx_record.h"

namespace rtcimp {
namespace testing {

class FakeRecord : public vexo::nyx::INYXRecord {
 public:
  static FakeRecord* Get();

  int getWorkingRooms(unsigned& callId, unsigned, unsigned) override {
    return take(callId, "getWorkingRooms");
  }
  int getPublishedVideos(unsigned& callId, const std::string&) override {
    return take(callId, "getPublishedVideos");
  }
  int setListener(IListener* l) override {
    listener = l;
    return 0;
  }
  int createRecord(unsigned&, const vexo::nyx::RecordInfo&) override {
    return 1004;
  }
  int selectMedia4Record(unsigned&,
                         const std::string&,
                         const std::string&,
                         const std::string&) override {
    return 1004;
  }
  int createUserRecord(unsigned& callId,
                       const vexo::nyx::RecordInfo& info) override {
    sent = info;
    return take(callId, "createUserRecord");
  }
  int stopRecord(unsigned& callId, const std::string& id) override {
    return take(callId, "stopRecord " + id);
  }
  int getRecordInfo(unsigned& callId, const std::string& id) override {
    return take(callId, "getRecordInfo " + id);
  }
  int findRecordInfos(unsigned& callId,
                      unsigned begin,
                      unsigned count,
                      const std::string& filter) override {
    return take(callId, "findRecordInfos " + std::to_string(begin) + " " +
                            std::to_string(count) + " " + filter);
  }
  int deleteRecord(unsigned& callId, const std::string& id) override {
    return take(callId, "deleteRecord " + id);
  }

  IListener* listener = nullptr;
  int result = 0;
  unsigned nextId = 100;
  std::vector<std::string> calls;
  vexo::nyx::RecordInfo sent;

 private:
  int take(unsigned& callId, const std::string& call) {
    if (callId == 0)
      callId = nextId++;
    calls.push_back(call + " #" + std::to_string(callId));
    return result;
  }
};

class FakeOutgoing : public vexo::nyx::INYXOutgoing {
 public:
  static FakeOutgoing* Get();

  int setListener(IListener* l) override {
    listener = l;
    return 0;
  }
  int createOutgoingUser(unsigned& callId,
                         const std::string& roomId,
                         const vexo::nyx::User& user,
                         const std::string& userAddress,
                         const std::string& loginName,
                         const std::string& loginPassword,
                         std::string assistAddress) override {
    sentUser = user;
    return take(callId, "create " + roomId + " " + user.userId + " " +
                            userAddress + " " + loginName + " " +
                            loginPassword + " " + assistAddress);
  }
  int destoryOutgoingUser(unsigned& callId,
                          const std::string& roomId,
                          const std::string& userId,
                          const std::string& userAddress) override {
    return take(callId,
                "destory " + roomId + " " + userId + " " + userAddress);
  }
  int getOutgoingUsers(unsigned& callId, const std::string& roomId) override {
    return take(callId, "list " + roomId);
  }

  IListener* listener = nullptr;
  int result = 0;
  unsigned nextId = 500;
  std::vector<std::string> calls;
  vexo::nyx::User sentUser;

 private:
  int take(unsigned& callId, const std::string& call) {
    if (callId == 0)
      callId = nextId++;
    calls.push_back(call + " #" + std::to_string(callId));
    return result;
  }
};

}  // namespace testing
}  // namespace rtcimp
