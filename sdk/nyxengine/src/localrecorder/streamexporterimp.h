#pragma once

// The stream exporter module of a room: the application's recordings and
// live pushes, each one exporter identified by its id. It checks the
// arguments, makes the exporter's item and hands it to the local exporter
// (recorded on this machine) or the server exporter (recorded or pushed by
// the media server); every later call goes to the exporter that holds the
// id. The media server's replies come in through DispatchData on the
// room's receive thread and reach the result listener and the completion
// callbacks there.

#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_stream_exporter.h"
#include "src/localrecorder/exporter_owner.h"
#include "src/localrecorder/exporterlocalimp.h"
#include "src/localrecorder/exporterserveimp.h"
#include "src/nyxbase/peerconnection/streamsession.h"
#include "src/room/roommoduleinternal.h"

namespace rtcimp {

// 0 for a text beginning with "rtmp://" once blanks around it are gone,
// else 1008.
int IsValidRtmpUrl(const std::string& url);
// 0 for a non-empty path; with |directory| its folder (the text up to the
// last separator, the current folder for a bare name) must be an existing
// directory. Else 1008.
int IsValidFilePath(const std::string& path, bool directory);

class StreamExporterImp
    : public RoomModuleInternal<vexo::nyx::IMStreamExporter>,
      public ExporterOwner,
      public ServeExporterHost {
 public:
  typedef vexo::nyx::IMStreamExporter::ViewInfo ViewInfo;
  typedef vexo::nyx::IMStreamExporter::VideoInfo VideoInfo;

  StreamExporterImp();
  ~StreamExporterImp() override;

  void Init(RoomModuleHost* room,
            rtcbase::scoped_refptr<StreamSession> streamSession,
            rtcbase::RtThread* workThread,
            rtcbase::RtThread* signalThread);
  // Stops and deletes every exporter, then lets the room go.
  void UnInit();
  void DispatchData(int type,
                    int priority,
                    int srcNodeId,
                    int dstNodeId,
                    const std::string& body) override;
  // Takes |streamSession| (null included) in place of the one held.
  void SetStreamSession(rtcbase::scoped_refptr<StreamSession> streamSession);
  StreamSession* streamSession() const;

  // IMStreamExporter.
  void setListener(ResultListener listener) override;
  int createLocalRecorder(std::string& eId,
                          const std::string& filePath,
                          const ViewInfo& view) override;
  int createLocalRealtimeRecorder(std::string& eId,
                                  StreamOut* out,
                                  const ViewInfo& view) override;
  int createLocalRealtimeRecorder(std::string& eId,
                                  const std::string& filePath,
                                  const ViewInfo& view) override;
  int createLocalLivecast(std::string& eId,
                          const std::string& pushUrl,
                          const ViewInfo& view) override;
  int createServerRecorder(std::string& eId,
                           const std::string& filePath,
                           const ViewInfo& view,
                           CreateCallback cb) override;
  int createServerRealtimeRecorder(std::string& eId,
                                   const std::string& filePath,
                                   const ViewInfo& view,
                                   CreateCallback cb) override;
  int createServerLivecast(std::string& eId,
                           const std::string& pushUrl,
                           const std::string& name,
                           const ViewInfo& view,
                           CreateCallback cb) override;
  int updateExporterInfo(const std::string& eId,
                         const std::string& appData) override;
  int selectAudio4Exporter(const std::string& eId,
                           const std::string& audioUserId) override;
  int selectSingleVideo4Exporter(const std::string& eId,
                                 const std::string& singleVideo) override;
  int selectMixedVideos4Exporter(
      const std::string& eId,
      const std::vector<VideoInfo>& mixedVideos) override;
  vexo::nyx::IVideoMixer* getVideoMixer(const std::string& eId) override;
  int pauseResume(const std::string& eId, bool isResume) override;
  int stopExporter(const std::string& eId) override;
  int stopExporterAll() override;
  int getExporterInfo(const std::string& eId) override;
  int findExporterInfos(uint32_t& callId,
                        uint32_t begindex,
                        uint32_t ncount,
                        const std::string& filter) override;
  int deleteExporter(const std::string& eId) override;
  vexo::nyx::IVideoMixer* getLocalVideoMixer(std::string eId) override;

  // ExporterOwner (the shared names answer for both bases).
  vexo::nyx::IRoom* getRoom() override {
    return RoomModuleInternal<vexo::nyx::IMStreamExporter>::getRoom();
  }
  std::string getExporterRoomId() override;
  std::string getSelfUserId() override;
  std::string getOwnerId(const std::string& deviceId) override {
    return OwnerIdOfDevice(deviceId);
  }
  StreamSession* getStreamSession() override { return streamSession(); }
  std::string getUserMicrophoneId(const std::string& userId) override;

  // ServeExporterHost.
  int sendServeRequest(int type, const std::string& body) override;
  void postServeTask(int delayMs, std::function<void()> task) override;
  void notifyResult(const std::string& eId,
                    int result,
                    const std::string& msg) override;

  Exporter4Local& localExporter() { return m_local; }
  Exporter4Serve& serveExporter() { return m_serve; }

 private:
  // The exporter that holds |eId|: the local one when it does, else the
  // server one.
  ExporterBase* exporterOf(const std::string& eId);
  int createLocal(int type,
                  std::string& eId,
                  const std::string& dest,
                  const ViewInfo& view);
  int createServe(int type,
                  std::string& eId,
                  const std::string& dest,
                  const ViewInfo& view,
                  CreateCallback cb);

  // Guards the session reference and the listener: the room changes the
  // session and the replies read the listener on other threads than the
  // application's.
  mutable std::mutex m_stateLock;
  rtcbase::scoped_refptr<StreamSession> m_streamSession;
  Exporter4Local m_local;
  Exporter4Serve m_serve;
  ResultListener m_listener;
};

}  // namespace rtcimp
