#pragma once

// How the video page places its views: the paged gallery or the centre
// view beside the thumbnail column, switched at run time. The layouts only
// place views; the video page owns them.

#include <QList>
#include <QString>

class CVideoView;
class QLayout;

class CVideoLayout {
 public:
  virtual ~CVideoLayout() = default;

  virtual void addVideo(CVideoView* view) = 0;
  virtual CVideoView* removeVideo(const QString& deviceId) = 0;
  virtual CVideoView* removeVideo(const QString& deviceId,
                                  const QString& userId) = 0;
  virtual void changeDeviceId(const QString& oldId, const QString& newId) = 0;
  virtual void removeUserVideos(const QString& userId,
                                QList<CVideoView*>& out) = 0;
  virtual void clearVideos(bool flag) = 0;
  virtual QLayout* getLayout() = 0;
  virtual void initLayout() = 0;
  virtual void addVideos(const QList<CVideoView*>& views) = 0;
  virtual CVideoView* getCenterVideo() = 0;
  // |status| is an E_VIDEO_STATUS.
  virtual void onVideoSelected(CVideoView* view, int status) = 0;
  virtual void next_page() = 0;
  virtual void per_page() = 0;
};
