#pragma once

// One exporter of a room: its description, output view, audio and video
// choice and picture layout, driven by the application as a video mixer.
// The subclasses produce the output (a recording written here, or requests
// to the media server); this base keeps the bookkeeping they share and
// tells them of every change through onMediaChanged.
//
// An item belongs to the exporter that registered it (ExporterBase), which
// stops and deletes it; the application sees it only as an IVideoMixer.

#include <stdint.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_stream_exporter.h"

namespace rtcimp {

class ExporterBase;

class ExporterItem : public vexo::nyx::IVideoMixer {
 public:
  typedef vexo::nyx::IMStreamExporter::ViewInfo ViewInfo;
  typedef vexo::nyx::IMStreamExporter::VideoInfo VideoInfo;
  typedef std::vector<VideoInfo> VideoInfos;

  // The item class of exporter |type| (1 to 6) for |destUrl|, not yet
  // registered; an empty |eId| first becomes a new GUID. Null, with |eId|
  // untouched, for any other type.
  static ExporterItem* createExporter(int type,
                                      std::string& eId,
                                      const std::string& destUrl);

  ~ExporterItem() override;

  // IVideoMixer.
  int addMetaData(const std::string& mtag, const std::string& value) override;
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

  // Registration by |owner|: 1008 for a null one.
  virtual int checkedOpen(ExporterBase* owner);
  virtual int setViewInfo(const ViewInfo& view);
  virtual void setAppData(const std::string& appData);
  virtual void pauseResume(bool isResume);
  virtual void stop();
  // True when the choice changed.
  virtual bool setAudioUserId(const std::string& userId);
  virtual bool setVideoSingle(const std::string& deviceId);
  virtual bool setVideoMixed(const VideoInfos& videos);
  // After every change of the audio or video choice or of the layout.
  virtual void onMediaChanged() = 0;

  // A type, an id and an owner.
  bool isValid() const;
  // "eId:<id>", with the media part " a:... v:...".
  std::string toString(bool withMedia) const;

  int type() const { return m_type; }
  const vexo::nyx::ExporterInfo& info() const { return m_info; }
  vexo::nyx::ExporterInfo& info() { return m_info; }
  const ViewInfo& view() const { return m_view; }
  int scaleType() const { return m_scaleType; }
  const VideoInfos& subVideos() const { return m_subVideos; }
  bool autoLayout() const { return m_autoLayout; }
  bool single() const { return m_single; }
  const std::string& singleVideoId() const { return m_singleVideoId; }
  const std::string& audioUserId() const { return m_audioUserId; }
  ExporterBase* owner() const { return m_owner; }

  // Not empty and not the no-user id.
  static bool isRealUserId(const std::string& userId);

 protected:
  explicit ExporterItem(int type);

  // The first sub-video with that id, or null.
  const VideoInfo* findSubVideo(const std::string& vId) const;
  std::recursive_mutex& itemLock() { return *m_lock; }

  ExporterBase* m_owner = nullptr;
  const int m_type;
  std::unique_ptr<std::recursive_mutex> m_lock;
  vexo::nyx::ExporterInfo m_info;
  ViewInfo m_view;
  int m_scaleType = 3;
  VideoInfos m_subVideos;
  bool m_autoLayout = false;
  bool m_single = false;
  std::string m_singleVideoId;
  std::string m_audioUserId;
  // Merges bursts of changes of the server items.
  bool m_updatePending = false;
};

}  // namespace rtcimp
