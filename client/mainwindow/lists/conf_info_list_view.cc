/*
 * Shows conferences as painted cards in a list that sorts itself and sets its own height. Each
 * conference is one item of the source model with its record under kInfoRole; the proxy orders the
 * items by that record and the delegate paints from it. index_ maps a conference id to its item,
 * so adding, updating, removing and looking up work on the source model and not on sorted
 * positions. index_ and the model must change together, and the height is recalculated after
 * index_ has changed, because it is derived from its size.
 */
#include "mainwindow/lists/conf_info_list_view.h"

#include <QDebug>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>

#include "core/avatars.h"
#include "shell/display_helpers.h"

namespace {

// A row is appended before its record is set, so the sort and the delegate can meet one without
// it. Checking the exact type keeps them from working on a default-built record.
bool holdsInfo(const QVariant& v) {
  return v.isValid() && v.userType() == qMetaTypeId<ConferenceBriefInfo>();
}

const QString kClosing = QString(50, QLatin1Char('-'));

void logFields(const ConferenceBriefInfo& info) {
  qDebug() << "ConfID ; " << info.ConfID;
  qDebug() << "Topic ; " << info.Topic;
  qDebug() << "Creater ; " << info.Creater;
  qDebug() << "State ; " << info.State;
  qDebug() << "MemNum ; " << info.MemNum;
  qDebug() << "StartTime ; " << info.StartTime;
  qDebug() << "ReserveTime ; " << info.ReserveTime;
  qDebug().noquote() << kClosing;
}

// Scheduled and cancelled meetings are placed by their reserved start.
qint64 sortTime(const ConferenceBriefInfo& info, bool byReserve) {
  return byReserve ? info.ReserveTime : info.StartTime;
}

}  // namespace

bool ConfInfoSortFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  if (!left.isValid() || !right.isValid())
    return false;
  const QVariant l = sourceModel()->data(left, ConfInfoListView::kInfoRole);
  const QVariant r = sourceModel()->data(right, ConfInfoListView::kInfoRole);
  if (!holdsInfo(l) || !holdsInfo(r))
    return QSortFilterProxyModel::lessThan(left, right);
  const ConferenceBriefInfo a = l.value<ConferenceBriefInfo>();
  const ConferenceBriefInfo b = r.value<ConferenceBriefInfo>();
  // The reserved time counts only when both records have state 2 or both have state 4; any other
  // pair is compared by StartTime.
  const bool byReserve = (a.State == 2 && b.State == 2) || (a.State == 4 && b.State == 4);
  const qint64 ta = sortTime(a, byReserve);
  const qint64 tb = sortTime(b, byReserve);
  // Equal times fall back on the id: the sort needs a strict order.
  if (ta != tb)
    return ta < tb;
  return a.ConfID < b.ConfID;
}

// Works in doubles and truncates each edge to whole pixels at the end. At scale 1 a 400 by 120
// cell at the origin gives the title (30, 15, 340, 20), the date (30, 40, 170, 20), the creator
// (200, 40, 170, 20) and the strip (30, 75, 340, 30).
ConfCardLayout layoutConfCard(const QRect& cell, int memberCount, float scale) {
  const double s = scale;
  const double x = cell.x(), y = cell.y(), w = cell.width(), h = cell.height();
  const double m = 15 * s, g = 5 * s, L = 20 * s, A = 30 * s;
  auto rect = [](double left, double top, double width, double height) {
    return QRect(int(left), int(top), int(width), int(height));
  };
  ConfCardLayout out;
  out.title = rect(x + 2 * m, y + m, w - 4 * m, L);
  out.date = rect(x + 2 * m, y + m + L + g, (w - 4 * m) / 2, L);
  out.creator = rect(x + 2 * m + (w - 4 * m) / 2, y + m + L + g, (w - 4 * m) / 2, L);
  out.strip = rect(x + 2 * m, y + h - m - A, w - 4 * m, A);
  for (int i = 0; i < memberCount; ++i) {
    // Squares are 30 wide and start 40 apart at scale 1, so in a cell at the origin they lie at x
    // = 30, 70, 110 and so on.
    const QRect square = rect(x + 2 * m + i * (2 * g + A), y + h - m - A, A, A);
    // Squares that do not fit are passed over; the later ones lie further
    // right still, so none of them fits either.
    if (!out.strip.contains(square))
      break;
    out.squares << square;
    // The sixth square is the last and carries the count in place of an avatar. Eight members give
    // five avatars and a badge of 8 - 5 = 3, itself included; six members give a badge of 1. A
    // strip too narrow for six squares ends without a badge.
    if (i >= 5) {
      out.badge = true;
      out.badgeCount = memberCount - i;
      break;
    }
  }
  return out;
}

void ConfInfoDelegate::paint(QPainter* painter,
                             const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  painter->save();
  const bool hover = option.state & QStyle::State_MouseOver;
  painter->fillRect(option.rect, QColor(hover ? "#E4E4E4" : "#FFFFFF"));
  const QVariant v = index.data(ConfInfoListView::kInfoRole);
  // A row without a record gets its background and nothing else.
  if (holdsInfo(v)) {
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->setRenderHint(QPainter::Antialiasing, true);
    paintCard(painter, option.rect, v.value<ConferenceBriefInfo>());
  }
  painter->restore();
}

QString ConfInfoDelegate::dateText(const ConferenceBriefInfo& info, const QDateTime& now) {
  // Follows the same states as the sort, so for a list of one state the date shown is the one the
  // order is based on.
  const bool byReserve = info.State == 2 || info.State == 4;
  return formatMessageTime(byReserve ? info.ReserveTime : info.StartTime, true, now);
}

QString ConfInfoDelegate::fallbackText(const Agent_ConfMemberEntry& member) {
  // An id with this prefix stands for itself; for other members field2 is used.
  return member.memberId.startsWith("vistor") ? member.memberId : member.field2;
}

void ConfInfoDelegate::paintCard(QPainter* painter,
                                 const QRect& cell,
                                 const ConferenceBriefInfo& info) const {
  const ConfCardLayout card = layoutConfCard(cell, info.Members.size(), scale_);
  const QFontMetrics metrics(painter->font());
  const int align = Qt::AlignLeft | Qt::AlignVCenter;

  painter->setPen(QColor("#333333"));
  painter->drawText(card.title, align,
                    metrics.elidedText(info.Topic, Qt::ElideRight, card.title.width()));

  painter->setPen(QColor("#999999"));
  // A clock that has been set replaces the current time, which makes the text repeatable.
  painter->drawText(card.date, align,
                    dateText(info, clock_ ? clock_() : QDateTime::currentDateTime()));
  const QString creator = QString::fromUtf8("创建者") + ":" + info.CreaterName;
  painter->drawText(card.creator, align,
                    metrics.elidedText(creator, Qt::ElideRight, card.creator.width()));

  // The size requested from memberAvatar is 10 more than the square's side, 40 for 30 at scale 1.
  // drawPixmap scales the result into the square, hence the smooth transform.
  const int avatarSize = int(30 * scale_) + 10;
  for (int i = 0; i < card.squares.size(); ++i) {
    const QRect& square = card.squares[i];
    // Saved for each square, so the badge's pen and brush do not carry over.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    // layoutConfCard puts the badge in the last square, so the squares before it match Members
    // index for index.
    if (card.badge && i == card.squares.size() - 1) {
      painter->setPen(QColor("#24ac8b"));
      painter->setBrush(QColor("#def2ed"));
      painter->drawRoundedRect(square, 4, 4, Qt::RelativeSize);
      painter->drawText(square, Qt::AlignCenter, "+" + QString::number(card.badgeCount));
    } else {
      const Agent_ConfMemberEntry& member = info.Members[i];
      const QString fallback = fallbackText(member);
      painter->drawPixmap(square, memberAvatar(member.memberId, fallback, fallback, avatarSize));
    }
    painter->restore();
  }
}

ConfInfoListView::ConfInfoListView(QWidget* parent)
    : QListView(parent),
      model_(new QStandardItemModel(this)),
      proxy_(new ConfInfoSortFilter(this)),
      delegate_(new ConfInfoDelegate(this)) {
  // The one column stays, rows or none: the accessibility bridge divides
  // a row's number by the column count (a list without columns crashed a
  // screen reader's read of a cleared list).
  model_->setColumnCount(1);
  proxy_->setSourceModel(model_);
  // Rows are placed again when their data changes, so an update with a new time moves its card
  // without further calls.
  proxy_->setDynamicSortFilter(true);
  setItemDelegateForColumn(0, delegate_);
  verticalScrollBar()->setEnabled(true);
  horizontalScrollBar()->setEnabled(false);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Standard items are editable by default, and a double click would open an editor over the card.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFocusPolicy(Qt::NoFocus);
  connect(this, &QListView::clicked, this, &ConfInfoListView::slot_itemClicked);
  setModel(proxy_);
  // Gives the empty list its starting height of 0.
  recalculateHeight();
}

void ConfInfoListView::setMaxVisibleRows(int rows) {
  maxVisibleRows_ = rows;
  recalculateHeight();
}

// The state of the conference added or updated last sets the direction for the whole list:
// earliest first for 1 and 2, latest first for 3 and 4. Other states leave the order as it is.
void ConfInfoListView::sortFor(int state) {
  if (state == 1 || state == 2)
    proxy_->sort(0, Qt::AscendingOrder);
  else if (state == 3 || state == 4)
    proxy_->sort(0, Qt::DescendingOrder);
}

void ConfInfoListView::addConference(const ConferenceBriefInfo& info) {
  if (!model())
    return;
  // Ids are unique in the list: a second add with the same id replaces the record and creates no
  // new row.
  if (index_.contains(info.ConfID)) {
    qDebug() << "--------------------Add_To_Update--------------------";
    updateConference(info);
    return;
  }
  QStandardItem* item = new QStandardItem;
  // The map only borrows the item; the model owns it from appendRow on.
  index_.insert(info.ConfID, item);
  model_->appendRow(item);
  // Must be the height that recalculateHeight multiplies by, or the fixed height would cut off
  // rows or leave a gap.
  item->setSizeHint(QSize(0, kRowHeight));
  item->setData(QVariant::fromValue(info), kInfoRole);
  setAccessibleTexts(item, info);
  sortFor(info.State);
  recalculateHeight();
}

void ConfInfoListView::updateConference(const ConferenceBriefInfo& info) {
  // An unknown id gives null and is ignored. The row count does not change here, so the height is
  // left alone.
  QStandardItem* item = index_.value(info.ConfID);
  if (!item)
    return;
  qDebug() << "--------------------Update_Item--------------------";
  logFields(info);
  item->setData(QVariant::fromValue(info), kInfoRole);
  setAccessibleTexts(item, info);
  sortFor(info.State);
}

void ConfInfoListView::setAccessibleTexts(QStandardItem* item, const ConferenceBriefInfo& info) {
  // The card is painted: a screen reader reads the topic and the number.
  item->setData(info.Topic, Qt::AccessibleTextRole);
  item->setData(info.ConfID, Qt::AccessibleDescriptionRole);
}

void ConfInfoListView::addConferences(const QList<ConferenceBriefInfo>& infos) {
  for (const ConferenceBriefInfo& info : infos)
    addConference(info);
}

void ConfInfoListView::removeConference(const QString& confId) {
  QStandardItem* item = index_.value(confId);
  if (!item)
    return;
  qDebug() << "--------------------Del_Item--------------------";
  qDebug() << "ConfID ; " << confId;
  qDebug().noquote() << kClosing;
  // The item's own row is its source position, which is what model_ expects; the sorted position
  // may differ. This deletes the item, so its map entry has to go next, before the pointer can be
  // looked up again.
  model_->removeRow(item->row());
  index_.remove(confId);
  recalculateHeight();
}

ConferenceBriefInfo ConfInfoListView::conferenceInfo(const QString& confId) const {
  ConferenceBriefInfo out;
  // An unknown id is reported through the literal id "NULL" in an otherwise default record, so
  // callers must check ConfID before using the result.
  out.ConfID = "NULL";
  QStandardItem* item = index_.value(confId);
  if (!item)
    return out;
  const QVariant v = item->data(kInfoRole);
  if (!holdsInfo(v))
    return out;
  const ConferenceBriefInfo stored = v.value<ConferenceBriefInfo>();
  qDebug() << "--------------------Get_Item_Info--------------------";
  logFields(stored);
  return stored;
}

void ConfInfoListView::clearConferences() {
  // Every show of the main window clears the lists: an empty model's
  // change would only lay the view out again. The rows go, the column
  // stays (see the constructor).
  if (model_->rowCount() > 0)
    model_->removeRows(0, model_->rowCount());
  // The items were deleted with their rows, so the pointers kept here must not outlive them.
  index_.clear();
  recalculateHeight();
}

int ConfInfoListView::conferenceCount() const {
  return index_.size();
}

void ConfInfoListView::recalculateHeight() {
  int rows = index_.size();
  // A maximum of 0 or less means no limit. With a maximum of 3 and five conferences the list is 3
  // * kRowHeight high; with two it is 2 * kRowHeight.
  if (maxVisibleRows_ > 0 && rows > maxVisibleRows_) {
    // Past the maximum the list stays at its height and keeps the bar
    // disabled for good; the owner's page scrolls instead.
    verticalScrollBar()->setEnabled(false);
    rows = maxVisibleRows_;
  }
  setFixedHeight(rows * kRowHeight);
  // Sent on every recalculation, even when the height comes out the same, so receivers should not
  // read it as a change.
  Q_EMIT sig_recalculateHeight();
  viewport()->update();
}

void ConfInfoListView::slot_itemClicked(const QModelIndex& index) {
  // The index belongs to the proxy, which passes the role through to the source item, so no
  // mapping is needed.
  const QVariant v = index.data(kInfoRole);
  if (!holdsInfo(v))
    return;
  const ConferenceBriefInfo info = v.value<ConferenceBriefInfo>();
  // A click on a card in any other state is ignored.
  if (info.State >= 1 && info.State <= 4)
    Q_EMIT sig_showConferenceDetail(info);
}
