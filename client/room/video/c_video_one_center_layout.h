#pragma once

// One large centre view beside the thumbnail column; the column holds the
// views and picks the centre. An alternate centre view (child-window
// renders) takes the centre's place while a shared screen is shown.

#include <QObject>
#include <QPointer>

#include "room/video/c_video_layout.h"

class CVideosBar;
class QHBoxLayout;
class QWidget;

class CVideoOneCenterLayout : public QObject, public CVideoLayout {
  Q_OBJECT
 public:
  explicit CVideoOneCenterLayout(QWidget* parent);
  ~CVideoOneCenterLayout() override;

  void addVideo(CVideoView* view) override;
  CVideoView* removeVideo(const QString& deviceId) override;
  CVideoView* removeVideo(const QString& deviceId,
                          const QString& userId) override;
  void changeDeviceId(const QString& oldId, const QString& newId) override;
  void removeUserVideos(const QString& userId, QList<CVideoView*>& out) override;
  void clearVideos(bool flag) override;
  QLayout* getLayout() override;
  void initLayout() override;
  void addVideos(const QList<CVideoView*>& views) override;
  CVideoView* getCenterVideo() override;
  void onVideoSelected(CVideoView* view, int status) override;
  void next_page() override {}
  void per_page() override {}

  void showAlternateView(bool on);

  CVideosBar* bar() const { return m_bar; }
  // The alternate view, made when first asked for (the first shared
  // screen): next to the centre in the box, in the stack and in the focus
  // chain, where a view made with the layout stands.
  CVideoView* alternateView() const;
  // The alternate view if it was made, else null; makes nothing.
  CVideoView* builtAlternateView() const { return m_alternate; }

 Q_SIGNALS:
  // The alternate view was just made (its owner wires it).
  void alternateViewMade(CVideoView* view);

 private:
  void makeAlternateView();
  void visibilityAfterAdding();
  void visibilityAfterRemoving();

  QPointer<QHBoxLayout> m_box;
  // Children of the video page; whichever goes first, nothing is deleted
  // twice.
  QPointer<CVideosBar> m_bar;
  QPointer<CVideoView> m_center;
  QPointer<CVideoView> m_alternate;
  QWidget* m_parent;
};
