#pragma once

// The room's live streams made by the server. Each request travels inside a
// room join request (7003) to the server, which answers inside a join reply
// (7004); the room hands every such reply to this module, which unwraps it
// and tells the application's listener on the signal thread.

#include <stdint.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "nyx/nyx_svrlive.h"
#include "src/room/roommoduleinternal.h"

namespace rtcimp {

class SvrLiveImp : public RoomModuleInternal<vexo::nyx::IModule>,
                   public vexo::nyx::IMSvrLive {
 public:
  SvrLiveImp();
  ~SvrLiveImp() override;

  void Init(RoomModuleHost* room,
            rtcbase::RtThread* workThread,
            rtcbase::RtThread* signalThread);
  void UnInit();

  // vexo::nyx::IMSvrLive.
  int setListener(IListener* listener) override;
  int createLive(vexo::nyx::LiveInfo& info) override;
  int selectMedia4Live(const std::string& liveId,
                       const std::string& videoId,
                       const std::string& audioUserId) override;
  int mixMedia4Live(const std::string& liveId,
                    const MixVideos& mix,
                    const std::string& audioUserId) override;
  int pauseResumeLive(const std::string& liveId, bool isResume) override;
  int getLiveInfo(const std::string& liveId) override;
  int deleteLive(const std::string& liveId) override;

  // Takes the server's replies (7004) only; a reply from any other node
  // is dropped.
  void DispatchData(int type,
                    int priority,
                    int srcNodeId,
                    int dstNodeId,
                    const std::string& body) override;
  // Sends |body| of |type| wrapped in a 7003 that takes the next request
  // number.
  int SendData(int type,
               int priority,
               int srcNodeId,
               int dstNodeId,
               const std::string& body) override;

  // The records given to createLive whose lives still stand, for tests.
  std::vector<vexo::nyx::LiveInfo> pendingLives();

 private:
  // A request number n for the request and n + 1 for its wrapper.
  int32_t TakeRequestIds();
  // The room's working state, then a non-empty live id.
  int CheckLiveCall(const std::string& liveId);
  int SendWrapped(int32_t wrapperId, int type, const std::string& body);
  std::string RoomId();

  void HandleReply(int type, const std::string& body);
  void handleCreateLiveResp(const std::string& body);
  void handleResultResp(int type, const std::string& body);
  void handleGetLivesResp(const std::string& body);

  template <class F>
  void Post(F call);

  IListener* m_listener = nullptr;
  std::atomic<int32_t> m_requests{0};
  std::vector<vexo::nyx::LiveInfo> m_pending;
  // The live each unanswered getLiveInfo asked for, by request number.
  std::map<int32_t, std::string> m_infoQueries;
};

}  // namespace rtcimp
