#pragma once

// The outgoing-device service over the platform's REST service.

#include <string>

#include "nyx/nyx_outgoing.h"
#include "src/nyxlive/restservice.h"

namespace rtcimp {

class NYXOutgoingImp : public vexo::nyx::INYXOutgoing, public RestService {
 public:
  static constexpr size_t kMaxOptions = 255;

  NYXOutgoingImp();
  ~NYXOutgoingImp() override;

  int initImp(vexo::nyx::INYXEngine* engine);

  int setListener(IListener* listener) override;
  int createOutgoingUser(unsigned& callId,
                         const std::string& roomId,
                         const vexo::nyx::User& user,
                         const std::string& userAddress,
                         const std::string& loginName,
                         const std::string& loginPassword,
                         std::string assistAddress) override;
  int destoryOutgoingUser(unsigned& callId,
                          const std::string& roomId,
                          const std::string& userId,
                          const std::string& userAddress) override;
  int getOutgoingUsers(unsigned& callId, const std::string& roomId) override;

  // The options query value: "" without a login name, else compact JSON
  // {"login_name","login_password"[,"assist_address"]}.
  static std::string optionsText(const std::string& loginName,
                                 const std::string& loginPassword,
                                 const std::string& assistAddress);

 private:
  // Room id, user id and the third text the callback reports.
  struct Context {
    std::string roomId;
    std::string userId;
    std::string third;
  };
  // The create (|create|) or destroy reply; the context travels with the
  // completion, so a cancelled request takes it along.
  void onContextResponse(rtcbase::RtHttpRequest* request,
                         bool create,
                         const Context& context);
  void onGetOutgoingUsers_Response(rtcbase::RtHttpRequest* request);

  IListener* m_listener = nullptr;  // m_lock
};

}  // namespace rtcimp
