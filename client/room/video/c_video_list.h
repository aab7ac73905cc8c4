#pragma once

// A list of views that the video page, the strip, the layouts and the
// screen page share. It does not own the views. Each operation holds the
// list's (non-recursive) mutex for its whole run, so no operation may be
// called from within another on the same list.

#include <QList>
#include <QMutex>
#include <QString>

class CVideoView;

class CVideoList {
 public:
  CVideoList() = default;
  virtual ~CVideoList() = default;
  CVideoList(const CVideoList&) = delete;
  CVideoList& operator=(const CVideoList&) = delete;

  void append(CVideoView* view);
  bool contains(CVideoView* view) const;
  int count() const;
  bool isEmpty() const;
  CVideoView* first() const;
  CVideoView* last() const;
  // Null when |i| is out of range.
  CVideoView* at(int i) const;
  QList<CVideoView*> views() const;
  CVideoView* findByUserId(const QString& userId) const;
  // Removes and returns the first view of |deviceId|; null when none.
  CVideoView* takeByDeviceId(const QString& deviceId, int* counter);
  void takeUserViews(const QString& userId,
                     QList<CVideoView*>* out,
                     int* counter);
  // Takes a view of |deviceId| that belongs to another user than |userId|,
  // or else the last view of |deviceId| when |userId| has more than one.
  CVideoView* takeDuplicate(const QString& deviceId,
                            const QString& userId,
                            int* counter,
                            CVideoView** lastMatch);
  void remove(CVideoView* view);
  void removeLast();
  void moveTo(CVideoView* view, int index);
  bool changeDeviceId(const QString& oldId, const QString& newId);
  void clear();
  // Redraws the views that are not hidden (without the lock).
  void refreshVisibleViews();

 private:
  mutable QMutex m_mutex;
  QList<CVideoView*> m_views;
};
