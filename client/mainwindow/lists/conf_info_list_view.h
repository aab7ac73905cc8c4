#pragma once

// The main window's meeting lists: a list view over a keyed model of
// meeting records, kept in time order by a sort proxy and painted as
// cards. A list never scrolls by itself; it grows to fit its rows (up to a
// maximum) and asks its owner to lay out again.

#include <QDateTime>
#include <QListView>
#include <QMap>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <functional>

#include "core/records/conference_brief_info.h"

class QStandardItem;
class QStandardItemModel;

// Orders meeting rows by time: scheduled and cancelled meetings by their
// reserved start, the others by their start; ties by meeting id, so the
// order is strict.
class ConfInfoSortFilter : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit ConfInfoSortFilter(QObject* parent = nullptr) : QSortFilterProxyModel(parent) {}

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

// Where a card's parts lie in a cell at a scale: the rectangles of the
// texts and of the member squares that fit (the sixth, when it fits, is
// the overflow badge).
struct ConfCardLayout {
  QRect title;
  QRect date;
  QRect creator;
  QRect strip;
  QList<QRect> squares;  // avatars first, then the badge if any
  bool badge = false;
  int badgeCount = 0;  // members not shown when there is a badge
};
ConfCardLayout layoutConfCard(const QRect& cell, int memberCount, float scale);

// Paints a meeting row as a card: topic, date, creator and member avatars.
class ConfInfoDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit ConfInfoDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

  void paint(QPainter* painter,
             const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

  // Where "now" comes from for the card's date.
  void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

  // The card's date: the reserved start of a scheduled or cancelled
  // meeting, else its start.
  static QString dateText(const ConferenceBriefInfo& info, const QDateTime& now);
  // What an avatar is made of for a member the address book does not know:
  // a visitor's own id, else the member's name.
  static QString fallbackText(const Agent_ConfMemberEntry& member);

 private:
  void paintCard(QPainter* painter, const QRect& cell, const ConferenceBriefInfo& info) const;

  float scale_ = 1.0f;
  std::function<QDateTime()> clock_;
};

class ConfInfoListView : public QListView {
  Q_OBJECT

 public:
  // The role the rows keep their record under.
  static constexpr int kInfoRole = Qt::UserRole + 1;
  static constexpr int kRowHeight = 120;

  explicit ConfInfoListView(QWidget* parent = nullptr);

  void setMaxVisibleRows(int rows);
  void addConference(const ConferenceBriefInfo& info);
  void updateConference(const ConferenceBriefInfo& info);
  void addConferences(const QList<ConferenceBriefInfo>& infos);
  void removeConference(const QString& confId);
  // The stored record, or a default one whose ConfID is "NULL".
  ConferenceBriefInfo conferenceInfo(const QString& confId) const;
  void clearConferences();
  int conferenceCount() const;

  QStandardItemModel* sourceModel() const { return model_; }
  ConfInfoSortFilter* proxyModel() const { return proxy_; }
  ConfInfoDelegate* cardDelegate() const { return delegate_; }

 Q_SIGNALS:
  void sig_recalculateHeight();
  void sig_showConferenceDetail(ConferenceBriefInfo conferenceInfo);

 private Q_SLOTS:
  void slot_itemClicked(const QModelIndex& index);

 private:
  void recalculateHeight();
  void sortFor(int state);
  static void setAccessibleTexts(QStandardItem* item, const ConferenceBriefInfo& info);

  QStandardItemModel* model_;
  ConfInfoSortFilter* proxy_;
  ConfInfoDelegate* delegate_;
  QMap<QString, QStandardItem*> index_;
  int maxVisibleRows_ = -1;
};
