/*
 * Joins the live interface to the REST base class: the public operations start requests through
 * the base, and the private handlers turn each reply into one listener callback.
 */
#pragma once

// The live service over the platform's REST service.

#include <string>

#include "nyx/nyx_live.h"
#include "src/nyxlive/restservice.h"

namespace rtcimp {

// Obtained through INYXLive::getLive, which calls initLive before it hands the object out, and
// destroyed by INYXLive::release.
class NYXLiveImp : public vexo::nyx::INYXLive, public RestService {
 public:
  NYXLiveImp();
  ~NYXLiveImp() override;

  int initLive(vexo::nyx::INYXEngine* engine);

  int getWorkingRooms(unsigned& callId,
                      unsigned begindex,
                      unsigned ncount) override;
  int getPublishedVideos(unsigned& callId, const std::string& roomId) override;
  int setListener(IListener* listener) override;
  int createLive(unsigned& callId, const vexo::nyx::LiveInfo& info) override;
  int selectMedia4Live(unsigned& callId,
                       const std::string& liveId,
                       const std::string& audioId,
                       const std::string& videoId) override;
  // callId is read and written: 0 asks for a new id, and any other value is kept.
  int createUserLive(unsigned& callId, const vexo::nyx::LiveInfo& info) override;
  // Unlike createUserLive, findLiveInfos and deleteLive, this one and getLiveInfo leave a callId
  // of 0 as it is.
  int stopLive(unsigned& callId, const std::string& liveId) override;
  int getLiveInfo(unsigned& callId, const std::string& liveId) override;
  int findLiveInfos(unsigned& callId,
                    unsigned begindex,
                    unsigned ncount,
                    const std::string& filter) override;
  int deleteLive(unsigned& callId, const std::string& liveId) override;

 private:
  // The handlers remove their request themselves and must not use it afterwards.
  void onCreateUserLive_Response(rtcbase::RtHttpRequest* request);
  void onStopLive_Response(rtcbase::RtHttpRequest* request);
  void onLiveInfo_Response(rtcbase::RtHttpRequest* request);
  void onLiveInfos_Response(rtcbase::RtHttpRequest* request);
  void onDeleteLive_Response(rtcbase::RtHttpRequest* request);
  // stop and delete: the checks and the request for |liveId|.
  int idRequest(const char* function,
                const char* base,
                unsigned& callId,
                bool drawId,
                const std::string& liveId,
                void (NYXLiveImp::*handler)(rtcbase::RtHttpRequest*));

  // Not owned. Null means that replies are taken and dropped.
  IListener* m_listener = nullptr;  // m_lock
};

}  // namespace rtcimp
