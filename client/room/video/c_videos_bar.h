#pragma once

// The thumbnail column beside the centre video: it knows every view of the
// meeting but shows at most three, the own camera in slot 0 and two other
// participants in slots 1 and 2; the slot that showed the new centre
// participant is refilled with someone else. In floating mode the column
// hides and one small floating host shows a single video. The bar renders
// nothing itself: it asks its owner (videoRendered) to show a view's
// stream in a host's view. GUI thread only.

#include <QList>
#include <QString>
#include <QWidget>

#include "room/pages/part_steps.h"
#include "room/video/c_video_list.h"
#include "room/video/c_video_view.h"

class QVBoxLayout;
class VideoHostWgt;

class CVideosBar : public QWidget {
  Q_OBJECT
 public:
  explicit CVideosBar(QWidget* parent);
  ~CVideosBar() override;

  void addVideo(CVideoView* view);
  CVideoView* removeVideo(const QString& deviceId);
  void removeUserVideos(const QString& userId, QList<CVideoView*>* out);
  CVideoView* RemoveVideoByDuplicateId(const QString& id,
                                       const QString& duplicateId);
  void changeDeviceId(const QString& oldId, const QString& newId);
  void clearVideos();
  CVideoView* selectVideo(const QString& userId, int status);
  void selectDefaultCenter();
  void selectPeerOfTwo();
  QList<CVideoView*> getUserViews(const QString& userId) const;
  bool hasUserVideo(const QString& userId) const;
  QList<CVideoView*> getShownViews() const;
  void setUserAudioLevel(const QString& userId, int level);
  void setFloating(bool on);
  void setFloatOnDesktop(bool on) { m_floatOnDesktop = on; }
  void setCenterView(CVideoView* view) { m_layoutCenter = view; }
  void setSelfUserId(const QString& id) { m_selfUserId = id; }
  bool isEmpty() const { return m_views.isEmpty(); }

  // For the owner and the tests.
  CVideoList& views() { return m_views; }
  // The three slots' hosts come with the first video (or when asked for
  // here): until then the column has none to show, and a room that never
  // shows it builds none.
  VideoHostWgt* host(int slot) const { return hosts()[slot]; }
  bool hostsMade() const { return m_hosts[0] != nullptr; }
  // The floating host, made when first needed (the floating mode, or when
  // asked for): it holds the candidates and the place it was given before.
  VideoHostWgt* floatingHost() const;
  // The floating host if it was made, else null; makes nothing.
  VideoHostWgt* builtFloatingHost() const { return m_floatHost; }
  CVideoView* currentCenter() const { return m_center; }
  CVideoView* previousCenter() const { return m_lastCenter; }
  bool isFloatingMode() const { return m_floating; }

 Q_SIGNALS:
  void videoSelected(CVideoView* lastCenter, CVideoView* selectCenter, int st);
  void videoRendered(CVideoView* host, CVideoView* source);
  void rightClicked(CVideoView* item);
  void sig_timer(int);
  void sig_change_views_page();

 public Q_SLOTS:
  void onVideoSelected(CVideoView* item, int st);
  void onRightClicked(CVideoView* item);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void attachView(CVideoView* view);
  CVideoView* pickHost(CVideoView* view);
  void reorderVideo(CVideoView* view);
  void makeCenter(CVideoView* view);
  void releaseView(CVideoView* view);
  void refillHost(VideoHostWgt* host, const QString& otherUser);
  void refillFloating();
  // The floating host's candidates, made or not.
  CVideoList& floatCandidates();
  void makeFloatingHost();
  // The slots' hosts, made on the first call.
  VideoHostWgt* const* hosts() const;
  void makeHosts();
  // Shows |source|'s stream in |hostView| (which takes its participant).
  void showIn(CVideoView* hostView, CVideoView* source);
  void makePlaceholder(CVideoView* hostView);
  // The first candidates of slots 1 and 2 that are neither own views nor
  // the centre (nor |excludedUser|'s for slot 1, nor slot 1's for slot 2).
  void pickThumbnails(const QString& excludedUser,
                      CVideoView** a,
                      CVideoView** b) const;
  CVideoView* firstOwnView() const;
  static bool shows(const CVideoView* view, const QString& userId);

  int m_maxWidth = 350;
  QVBoxLayout* m_outer;
  QVBoxLayout* m_inner;
  CVideoList m_views;
  CVideoView* m_lastCenter = nullptr;
  CVideoView* m_center = nullptr;
  CVideoView* m_layoutCenter = nullptr;
  VideoHostWgt* m_hosts[3] = {nullptr, nullptr, nullptr};
  VideoHostWgt* m_floatHost = nullptr;
  // The floating host's candidates and place while it is not made.
  CVideoList m_floatCandidates;
  PartSteps<VideoHostWgt> m_floatSteps;
  int m_defaultStatus = 0;
  QString m_selfUserId;
  bool m_floating = false;
  bool m_floatOnDesktop = false;
};
