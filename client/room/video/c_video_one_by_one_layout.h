#pragma once

// The gallery: views spread over pages of a fixed number of cells, one page
// visible at a time; the room window's page buttons move between them.
// Pages stay packed: a gap is filled from the end and an emptied last page
// goes.

#include <QMutex>
#include <QObject>
#include <QPointer>

#include "room/video/c_video_layout.h"

class Clayoutpage;
class GalleryStack;
class QWidget;
class RoomWindowFace;

class CVideoOneByOneLayout : public QObject, public CVideoLayout {
  Q_OBJECT
 public:
  // |roomWnd| shows the page buttons; none without it.
  CVideoOneByOneLayout(QWidget* parent, RoomWindowFace* roomWnd);
  ~CVideoOneByOneLayout() override;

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
  CVideoView* getCenterVideo() override { return m_selected; }
  void onVideoSelected(CVideoView* view, int status) override;

  QWidget* currentPage() const;
  CVideoView* selectUserVideo(const QString& userId, int status);
  void swapVideos(CVideoView* a, CVideoView* b);
  void showToolbar(bool) {}

  int pageCount() const;
  Clayoutpage* page(int index) const;
  int currentIndex() const;

 Q_SIGNALS:
  void videoRightClick(CVideoView* view);
  // Another page became current through the page buttons.
  void pageTurned();

 public Q_SLOTS:
  void slot_right_page();
  void slot_left_page();
  void back_to_pre_page();
  void onVideoSelected(CVideoView* selected);
  void onvideoRightClick(CVideoView* selected);
  void next_page() override;
  void per_page() override;

 private:
  // A spare page when there is one, else a new one, added to the stack.
  Clayoutpage* newPage();
  // Takes |p| out of the stack; kept as a spare, or deleted.
  void retirePage(Clayoutpage* p);
  void setArrows();
  // Fills the gap that |removed| views left on |pageIndex|; |lastPage| is
  // the last page as it was before the removal (null with one page).
  void refill(int pageIndex, Clayoutpage* lastPage, int removed);

  CVideoView* m_selected = nullptr;
  GalleryStack* m_pages = nullptr;
  QWidget* m_parent;
  QMutex m_mutex;
  RoomWindowFace* m_roomWnd;
  QList<QPointer<Clayoutpage>> m_spare;
};
