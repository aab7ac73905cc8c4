/*
 * Draws the rows of the address-book tree, departments as a line of text and persons with avatar,
 * name, position and check image, and reports clicks on them. Painting takes the TreeItem behind
 * the index, picks the branch by its type and, for a person, gets all rectangles and elided texts
 * from personLayout before drawing. The check state is only read from the record: a click leaves
 * as signal_ItemCheck, and whoever receives it has to change the state. The check images are
 * shared by all rows and loaded on first use.
 */
#include "mainwindow/addressbook/address_tree_delegate.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPainter>

#include "mainwindow/addressbook/tree_item.h"
#include "shell/display_helpers.h"
#include "shell/setting_manager.h"

namespace {

constexpr int kNameWidth = 120;

// The position in this list is the check state, so the order must not change.
const char* const kCheckImages[3] = {
    "custom/images/AB_TreeView_noSelected.png",
    "custom/images/AB_TreeView_Selected_normal.png",
    "custom/images/AB_TreeView_Selected_point.png",
};

const TreeItem* itemOf(const QModelIndex& index) {
  // Works only for models that store a TreeItem in their indexes. An invalid index gives null,
  // which the callers test for.
  return static_cast<const TreeItem*>(index.internalPointer());
}

}  // namespace

AddressTreeDelegate::AddressTreeDelegate(QObject* parent)
    : QStyledItemDelegate(parent) {}

QString AddressTreeDelegate::elidedName(const QFontMetrics& metrics,
                                        const QString& name) {
  return metrics.elidedText(name, Qt::ElideRight, kNameWidth,
                            Qt::TextShowMnemonic);
}

QRect AddressTreeDelegate::departmentTextRect(const QRect& row) {
  // Centres a 50 pixel box on the row, whatever its height. For a department row of 30, d is -10:
  // the box reaches 10 pixels over both edges, and the vertically centred text still sits in the
  // middle.
  const int d = (row.height() - 50) / 2;
  return QRect(row.left(), row.top() + d, row.width() - 68, 50);
}

AddressTreeDelegate::PersonLayout AddressTreeDelegate::personLayout(
    const QRect& row,
    const QFontMetrics& metrics,
    const QString& name,
    const QString& position) {
  // In a row 50 high and 300 wide at 0,0, d is 0: the avatar starts at 10,5, the name at 56,0, the
  // position text at y 12 and the check image at 249,15.
  const int h = row.height();
  const int d = (h - 50) / 2;
  PersonLayout l;
  l.avatar = QRect(row.left() + 10, row.top() + d + 5, 40, 40);
  // As wide as the full name even when the text is elided, so that the
  // position keeps its place after where the whole name would end.
  l.name = QRect(row.left() + 56, row.top() + d, metrics.horizontalAdvance(name),
                 50);
  l.nameText = elidedName(metrics, name);
  // The separator belongs to the position text, so a person without a position shows no stray bar.
  const QString shown =
      position.isEmpty() ? position : QStringLiteral(" | ") + position;
  l.positionText =
      metrics.elidedText(shown, Qt::ElideRight, row.width() - kNameWidth);
  l.position = QRect(l.name.left() + l.name.width() + 5, row.top() + h / 4,
                     metrics.horizontalAdvance(l.positionText), 25);
  l.check = QRect(row.right() - 50, row.top() + (h - 20) / 2, 20, 20);
  return l;
}

const QPixmap* AddressTreeDelegate::checkImage(int state) const {
  // The flag is set whether or not the files could be read, so a missing image is not looked for
  // again at each repaint.
  if (!imagesLoaded_) {
    const QString dir = CSettingManager::instance()->getAppPath();
    for (int i = 0; i < 3; ++i)
      images_[i].load(dir + QLatin1String(kCheckImages[i]));
    imagesLoaded_ = true;
  }
  // States outside 0 to 2, such as the -1 a department answers, have no image; the caller draws
  // nothing for null.
  if (state < 0 || state > 2)
    return nullptr;
  return &images_[state];
}

void AddressTreeDelegate::paint(QPainter* painter,
                                const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  const QRect r = option.rect;
  if (option.state & QStyle::State_MouseOver)
    painter->fillRect(r, QColor("#f7f7f7"));
  QStyleOptionViewItem copy(option);
  // The base class paints first, so that its background lies under the content drawn below.
  QStyledItemDelegate::paint(painter, copy, index);

  const TreeItem* item = itemOf(index);
  if (!item || !item->itemData())
    return;
  if (item->type() == TreeItem::kDepartment) {
    painter->save();
    painter->setPen(QColor("#333333"));
    const QString text =
        elidedName(painter->fontMetrics(), item->itemData()->getName());
    painter->drawText(departmentTextRect(r), Qt::AlignLeft | Qt::AlignVCenter,
                      text);
    painter->restore();
  } else if (item->type() == TreeItem::kPerson) {
    paintPerson(painter, r, *item);
  }
}

void AddressTreeDelegate::paintPerson(QPainter* painter,
                                      const QRect& row,
                                      const TreeItem& item) const {
  // Holding the shared pointer keeps the record alive until the row is painted.
  const QSharedPointer<AddressBookBase> record = item.itemData();
  const PersonLayout l = personLayout(row, painter->fontMetrics(),
                                      record->getName(), record->getPosition());

  painter->save();
  const QString head = record->getHeadFilePath();
  if (head.isEmpty()) {
    painter->drawPixmap(l.avatar, makeAvatarPixmap(record->getAccount(),
                                                   record->getName(), 40, 40,
                                                   true));
  } else {
    // A head file that cannot be read leaves the avatar empty.
    const QPixmap photo(head);
    if (!photo.isNull())
      painter->drawPixmap(l.avatar, makeRoundPixmap(photo, 40, 40));
  }
  painter->restore();

  painter->save();
  painter->setPen(QColor("#333333"));
  painter->drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter, l.nameText);
  painter->restore();

  painter->save();
  painter->setPen(QColor("#888888"));
  painter->drawText(l.position, Qt::AlignLeft | Qt::AlignVCenter,
                    l.positionText);
  painter->restore();

  painter->save();
  const int state = record->getCheckState();
  qDebug() << "========================= ckeck: " << state;
  if (const QPixmap* image = checkImage(state))
    painter->drawPixmap(l.check, *image);
  painter->restore();
}

QSize AddressTreeDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  const TreeItem* item = itemOf(index);
  // Only the height matters to the layout: 50 for a person makes the vertical offset in
  // personLayout 0.
  if (item && item->type() == TreeItem::kDepartment)
    return QSize(30, 30);
  if (item && item->type() == TreeItem::kPerson)
    return QSize(50, 50);
  return QStyledItemDelegate::sizeHint(option, index);
}

bool AddressTreeDelegate::editorEvent(QEvent* event,
                                      QAbstractItemModel* model,
                                      const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
  // A left release anywhere in the row counts, not just one on the check image. Returning true
  // marks the event as handled, so the base class does not see it.
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    Q_EMIT signal_ItemCheck(index);
    return true;
  }
  return QStyledItemDelegate::editorEvent(event, model, option, index);
}
