// The outgoing-device service's C functions and the adapter of its
// listener.

#define NYX_CAPI_SOURCE "../../src/apiimp/nyxoutgoingimp_c.cc"

#include "nyx/nyx_capi_outgoing.h"

#include <string.h>

#include <string>
#include <vector>

#include "nyx/nyx_engine.h"
#include "nyx/nyx_outgoing.h"
#include "src/apiimp/capi_frame.h"
#include "src/apiimp/capi_services.h"
#include "src/apiimp/capi_records.h"

namespace rtcimp {

class NYXOutgoingListener : public vexo::nyx::INYXOutgoing::IListener,
                            public CapiAdapter<NYXOutgoingCallback> {
 public:
  explicit NYXOutgoingListener(const NYXOutgoingCallback* table)
      : CapiAdapter<NYXOutgoingCallback>(table, nullptr) {}
  ~NYXOutgoingListener() override {}

  void onCreateOutgoingUser(unsigned callId,
                            int result,
                            const std::string& roomId,
                            const std::string& userId,
                            const std::string& userAddress) override {
    if (table_.onCreateOutgoingUser)
      table_.onCreateOutgoingUser(&callId, result, roomId.c_str(),
                                  userId.c_str(), userAddress.c_str());
  }
  void onDestoryOutgoingUser(unsigned callId,
                             int result,
                             const std::string& roomId,
                             const std::string& userId,
                             const std::string& userAddress) override {
    if (table_.onDestoryOutgoingUser)
      table_.onDestoryOutgoingUser(&callId, result, roomId.c_str(),
                                   userId.c_str(), userAddress.c_str());
  }
  void onGetOutgoingUsers(unsigned callId,
                          int result,
                          const std::string& roomId,
                          const std::vector<vexo::nyx::User>& users) override {
    if (!table_.onGetOutgoingUsers)
      return;
    std::vector<NYXUser> records(users.size());
    for (size_t i = 0; i < users.size(); ++i) {
      memset(&records[i], 0, sizeof(NYXUser));
      UserCpp2C(users[i], records[i]);
    }
    NYXUser* array = records.empty() ? nullptr : records.data();
    table_.onGetOutgoingUsers(&callId, result, roomId.c_str(), &array,
                              static_cast<unsigned int>(records.size()));
  }
};

namespace {

AdapterSlot<NYXOutgoingListener>& OutgoingSlot() {
  static AdapterSlot<NYXOutgoingListener>* slot =
      new AdapterSlot<NYXOutgoingListener>;
  return *slot;
}

// The service, null while the engine does not work.
vexo::nyx::INYXOutgoing* Service() {
  return vexo::nyx::INYXOutgoing::getOutgoing(
      vexo::nyx::INYXEngine::Instance());
}

}  // namespace

}  // namespace rtcimp

#define NYX_OUTGOING_SERVICE(service)                     \
  vexo::nyx::INYXOutgoing* service = rtcimp::Service();   \
  if (!service)                                           \
    return rtcimp::kCapiWrongStatus

extern "C" {

int nyx_outgoing_init(const NYXOutgoingCallback* cb) {
  RTLOG(LS_INFO) << "nyx_outgoing_init" << ": " << "cb:"
                 << static_cast<const void*>(cb);
  return rtcimp::InitServiceAdapter(rtcimp::OutgoingSlot(), rtcimp::Service(),
                                    cb);
}

int nyx_outgoing_uninit(void) {
  return rtcimp::UninitServiceAdapter(rtcimp::OutgoingSlot(),
                                      rtcimp::Service());
}

int nyx_outgoing_createOutgoingUser(unsigned int* callId,
                                    const char* roomId,
                                    const NYXUser* user,
                                    const char* userAddress,
                                    const char* loginName,
                                    const char* loginPassword,
                                    const char* assistAddress) {
  NYX_CAPI_CHECK_POINT(callId);
  NYX_CAPI_CHECK_POINT(roomId);
  NYX_CAPI_CHECK_POINT(user);
  NYX_CAPI_CHECK_POINT(userAddress);
  NYX_CAPI_CHECK_POINT(loginName);
  NYX_CAPI_CHECK_POINT(loginPassword);
  NYX_CAPI_CHECK_POINT(assistAddress);
  NYX_OUTGOING_SERVICE(service);
  vexo::nyx::User engineUser;
  rtcimp::UserC2Cpp(*user, engineUser);
  return service->createOutgoingUser(*callId, roomId, engineUser, userAddress,
                                     loginName, loginPassword, assistAddress);
}

int nyx_outgoing_destoryOutgoingUser(unsigned int* callId,
                                     const char* roomId,
                                     const char* userId,
                                     const char* userAddress) {
  NYX_CAPI_CHECK_POINT(callId);
  NYX_CAPI_CHECK_POINT(roomId);
  NYX_CAPI_CHECK_POINT(userId);
  NYX_CAPI_CHECK_POINT(userAddress);
  NYX_OUTGOING_SERVICE(service);
  return service->destoryOutgoingUser(*callId, roomId, userId, userAddress);
}

int nyx_outgoing_getOutgoingUsers(unsigned int* callId, const char* roomId) {
  NYX_CAPI_CHECK_POINT(callId);
  NYX_CAPI_CHECK_POINT(roomId);
  NYX_OUTGOING_SERVICE(service);
  return service->getOutgoingUsers(*callId, roomId);
}

}  // extern "C"
