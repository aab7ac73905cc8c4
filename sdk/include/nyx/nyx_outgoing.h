#pragma once

// The outgoing-device service, which calls outside devices into rooms as
// outgoing users, through the platform's REST service. Every request
// returns at once; its outcome comes later through the listener, on the SDK
// main thread. The engine releases it when it is released itself.

#include <string>
#include <vector>

#include "nyx/nyx_common.h"
#include "nyx_export.h"

namespace vexo {
namespace nyx {

class INYXEngine;

class NYXENGINE_API INYXOutgoing {
 public:
  // Called on the SDK main thread; |result| is 0, the service's code, or
  // 1014 when the request failed or its answer was not readable.
  class IListener {
   public:
    virtual void onCreateOutgoingUser(unsigned callId,
                                      int result,
                                      const std::string& roomId,
                                      const std::string& userId,
                                      const std::string& userName) = 0;
    virtual void onDestoryOutgoingUser(unsigned callId,
                                       int result,
                                       const std::string& roomId,
                                       const std::string& userId,
                                       const std::string& userAddress) = 0;
    // |roomId| is the room of the last user listed (empty without users).
    virtual void onGetOutgoingUsers(unsigned callId,
                                    int result,
                                    const std::string& roomId,
                                    const std::vector<User>& users) = 0;
    virtual ~IListener() {}
  };

  INYXOutgoing() {}

  // Always 0. A null listener drops the callbacks not yet delivered.
  virtual int setListener(IListener* listener) = 0;
  // 0 when the request went out; 1008 for an empty room id, user id or
  // user address, or options (login name, password, assist address) over
  // 255 characters; 1015 while the engine is not signed in. A |callId| of
  // 0 gets a new id.
  virtual int createOutgoingUser(unsigned& callId,
                                 const std::string& roomId,
                                 const User& user,
                                 const std::string& userAddress,
                                 const std::string& loginName,
                                 const std::string& loginPassword,
                                 std::string assistAddress) = 0;
  virtual int destoryOutgoingUser(unsigned& callId,
                                  const std::string& roomId,
                                  const std::string& userId,
                                  const std::string& userAddress) = 0;
  virtual int getOutgoingUsers(unsigned& callId,
                               const std::string& roomId) = 0;

  // The process-wide service, created on first use; null (and nothing
  // created) while |engine| is null or not working.
  static INYXOutgoing* getOutgoing(INYXEngine* engine);
  // Deletes the process-wide object, cancelling what it has pending; does
  // nothing while there is none.
  static void release();

 protected:
  virtual ~INYXOutgoing() {}

 private:
  INYXOutgoing(const INYXOutgoing&) = delete;
  INYXOutgoing& operator=(const INYXOutgoing&) = delete;
};

}  // namespace nyx
}  // namespace vexo
