#pragma once

// The server exporter: recordings and live pushes that the room's media
// server performs. Its items keep each exporter's choice of audio, video and
// layout; a change is sent to the media server 100 ms later, so a burst of
// changes travels as one request in its final state. The replies come back
// through DispatchData: the creation reply completes the description and
// goes to the item's completion callback, every other reply and the error
// notice go to the module's result listener.
//
// Threads: the requests of the application run on its thread, the delayed
// updates on the module's work thread, the replies on the room's receive
// thread. The registry is read and changed under the exporter's lock, an
// item's state under the item's lock (taken after the exporter's); the
// completion callbacks and the listener are called outside both.

#include <atomic>
#include <functional>
#include <string>

#include "nyx/nyx_stream_exporter.h"
#include "src/localrecorder/exporterbaseimp.h"
#include "src/localrecorder/exporteritem.h"

namespace rtcimp {

// |text| for logs: every URL in it keeps scheme, host and application, its
// stream name and query become "***".
std::string MaskUrlsInText(const std::string& text);

// What the server exporter needs of its module beyond ExporterOwner.
class ServeExporterHost {
 public:
  // Sends a room message of |type| to the room (the module's own node id as
  // sender, 0 as addressee); the send path's result.
  virtual int sendServeRequest(int type, const std::string& body) = 0;
  // Runs |task| on the module's work thread |delayMs| later.
  virtual void postServeTask(int delayMs, std::function<void()> task) = 0;
  // The module's result listener.
  virtual void notifyResult(const std::string& eId,
                            int result,
                            const std::string& msg) = 0;

 protected:
  virtual ~ServeExporterHost() {}
};

class ExporterItemServe : public ExporterItem {
 public:
  typedef vexo::nyx::IMStreamExporter::CreateCallback CreateCallback;

  ~ExporterItemServe() override;

  // Every change holds the item's lock: the application changes the
  // picture on its thread while a delayed update reads it on the work
  // thread.
  int setScaleType(int scale) override;
  int setAutoLayout(bool useAuto) override;
  int addSubVideo(const std::string& vId,
                  uint16_t zorder,
                  float x,
                  float y,
                  float w,
                  float h) override;
  int modSubVideo(const std::string& vId,
                  uint16_t zorder,
                  float x,
                  float y,
                  float w,
                  float h) override;
  bool rmvSubVideo(const std::string& vId) override;
  void clearSubVideos() override;
  void setAppData(const std::string& appData) override;
  bool setAudioUserId(const std::string& userId) override;
  bool setVideoSingle(const std::string& deviceId) override;
  bool setVideoMixed(const VideoInfos& videos) override;
  void onMediaChanged() override;

  // Held while the exporter reads or completes the item (after the
  // exporter's own lock).
  std::recursive_mutex& stateLock() { return itemLock(); }

  void setCreateCallback(CreateCallback cb) { m_createCallback = cb; }
  const CreateCallback& createCallback() const { return m_createCallback; }
  bool updatePending() const { return m_updatePending; }
  void setUpdatePending(bool pending) { m_updatePending = pending; }
  // Livecasts take their address from the reply's "publish_url".
  bool isLivecast() const;

 protected:
  explicit ExporterItemServe(int type);

 private:
  CreateCallback m_createCallback;
};

class ExporterItemServeRecorder : public ExporterItemServe {
 public:
  ExporterItemServeRecorder();
  ~ExporterItemServeRecorder() override;
};

class ExporterItemServeRealTimeRecorder : public ExporterItemServe {
 public:
  ExporterItemServeRealTimeRecorder();
  ~ExporterItemServeRealTimeRecorder() override;
};

class ExporterItemServeRealTimeLivecast : public ExporterItemServe {
 public:
  ExporterItemServeRealTimeLivecast();
  ~ExporterItemServeRealTimeLivecast() override;
};

class Exporter4Serve : public ExporterBase {
 public:
  typedef vexo::nyx::IMStreamExporter::CreateCallback CreateCallback;

  Exporter4Serve(ExporterOwner* owner, ServeExporterHost* host);
  ~Exporter4Serve() override;

  // The choices hold the exporter's lock so that a delayed update never
  // reads an item while the application changes it.
  int updateInfo(const std::string& eId, const std::string& appData) override;
  int selectAudio(const std::string& eId, const std::string& userId) override;
  int selectSingleVideo(const std::string& eId,
                        const std::string& deviceId) override;
  int selectMixedVideos(const std::string& eId,
                        const ExporterItem::VideoInfos& videos) override;
  // Sends 9033 after the item took the state; 1011 for an unknown id.
  int pauseResume(const std::string& eId, bool isResume) override;
  int stopItem(const std::string& eId) override;
  // Sends a destroy request for every exporter, then deletes them all.
  int stopAll() override;
  int findItem(const std::string& eId) override;
  // Removes the exporter when held and sends 9031 for the id in any case.
  int deleteItem(const std::string& eId) override;

  // Registers a server item and sends its create request; a failed send
  // removes it again. |cb| is kept only once the request went out.
  int createExporter(ExporterItem* item,
                     const ExporterItem::ViewInfo& view,
                     CreateCallback cb);
  // Schedules the update of |eId| on the work thread.
  void scheduleUpdate(const std::string& eId);
  // Sends the current choice of the exporter |eId|; 1008 for an id no
  // longer registered (stopped before its update ran).
  int updateMedia(const std::string& eId);
  int i_vmixedMedia(const std::string& eId,
                    const ExporterItem::VideoInfos& videos,
                    const std::string& audioUserId);
  int i_singleMedia(const std::string& eId,
                    const std::string& videoId,
                    const std::string& audioUserId);
  int i_deleteItem(const std::string& eId);

  // A reply or notice of the media server; others than the server (src 0)
  // are not listened to.
  void DispatchData(int type,
                    int priority,
                    int srcNodeId,
                    int dstNodeId,
                    const std::string& body);

 private:
  int nextRequestId() { return ++m_requestCounter; }
  int send(int type, const std::string& body);
  void handleCreateExporterResp(const std::string& body);
  void handleResult(int type, const std::string& body);

  ServeExporterHost* const m_host;
  std::atomic<int> m_requestCounter{0};
};

}  // namespace rtcimp
