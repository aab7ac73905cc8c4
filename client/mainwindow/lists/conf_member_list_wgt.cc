/*
 * Keeps a meeting's members in one list and paints them as a grid without child widgets, each
 * cell's place following from its index alone. Every change to the list ends in updateHeight(),
 * which resizes the widget, renews the accessible text, asks for a repaint and reports the count.
 * Painting then walks the same list through memberCell(). That function and memberGridHeight()
 * share their measures, so a change to one must be made in the other or the last row is cut off.
 */
#include "mainwindow/lists/conf_member_list_wgt.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QStringList>
#include <QVector>

#include "core/avatars.h"
#include "core/records/address_book_person.h"

// Outside any namespace, as the resource's registration function is.
static void initListImages() {
  // The lists' pictures live in a static library: nothing else would pull
  // their resource data into the program.
  Q_INIT_RESOURCE(lists_images);
}

namespace {

const char kStateIcon[] = ":/Conference/Resource/Conference/icon_land_state.png";

// A member's name as the grid shows it: the address book's, else the
// member record's.
QString shownName(const ConferenceMemberInfo& m) {
  const QSharedPointer<AddressBookPerson> person = findPerson(m.memberId);
  return person ? person->getName() : m.memberName;
}

}  // namespace

// Each measure is cut to whole pixels before it is multiplied, so columns stay evenly spaced at
// any scale. At scale 1, index 9 is column 1, row 1: x = 60 + 1 = 61 and y = 80 + 1 = 81.
MemberCell memberCell(int index, float scale) {
  const int u = int(1 * scale), gap = int(20 * scale), C = int(40 * scale),
            H = int(60 * scale), A = int(40 * scale), B = int(15 * scale);
  const int column = index % ConfMemberListWgt::kColumns;
  const int row = index / ConfMemberListWgt::kColumns;
  const int x = column * (C + gap) + u;
  const int y = row * (H + gap) + u;
  return {QRect(x + (C - A) / 2, y, A, A), QRect(x, y + A, C, H - A),
          QRect(x + C - B, y + A - B, B, B)};
}

// An empty grid keeps the height of one row. Further rows round up and drop the gap after the
// last: 17 members make 3 rows, 2 + 80 * 3 - 20 = 222.
int memberGridHeight(int count, float scale) {
  const int u = int(1 * scale);
  if (count <= ConfMemberListWgt::kColumns)
    return int(60 * scale) + 2 * u;
  const int rows = (count + ConfMemberListWgt::kColumns - 1) / ConfMemberListWgt::kColumns;
  return 2 * u + (int(20 * scale) + int(60 * scale)) * rows - int(20 * scale);
}

QString shortMemberName(const QString& name) {
  // Counted in code points because an emoji takes two QChars, and cutting by QChar could split one
  // in half.
  const QVector<uint> codePoints = name.toUcs4();
  if (codePoints.size() <= 4)
    return name;
  return QString::fromUcs4(codePoints.constData(), 4) + "..";
}

ConfMemberListWgt::ConfMemberListWgt(QWidget* parent) : QWidget(parent) {
  initListImages();
  // Without tracking, move events arrive only while a button is held.
  setMouseTracking(true);
}

void ConfMemberListWgt::addMembers(QList<ConferenceMemberInfo> batch) {
  QSet<QString> ids;
  for (const ConferenceMemberInfo& m : members_)
    ids.insert(m.memberId);
  for (int i = 0; i < batch.size(); ++i) {
    qDebug() << "before i=" << i;
    if (ids.contains(batch[i].memberId)) {
      batch.removeAt(i);
      // The next entry has slid into this index, so stepping back keeps it from being skipped.
      --i;
      qDebug() << "affter i=" << i << ",count=" << batch.size();
    } else {
      ids.insert(batch[i].memberId);
    }
  }
  members_ << batch;
  updateHeight();
}

void ConfMemberListWgt::addMember(const ConferenceMemberInfo& member) {
  members_ << member;
  updateHeight();
}

// Removes every entry with the id, as addMember() lets duplicates in, and reports the count after
// each one.
void ConfMemberListWgt::removeMember(const QString& memberId) {
  for (int i = 0; i < members_.size();) {
    if (members_[i].memberId != memberId) {
      ++i;
      continue;
    }
    qDebug().noquote() << "----------Del_Person:" + memberId + "----------";
    members_.removeAt(i);
    updateHeight();
  }
}

void ConfMemberListWgt::clearMembers() {
  members_.clear();
  updateHeight();
}

void ConfMemberListWgt::updateHeight() {
  setFixedHeight(memberGridHeight(members_.size(), scale_));
  // The grid is painted: a screen reader reads its names, one a line,
  // whole and as the grid names them.
  QStringList names;
  for (const ConferenceMemberInfo& m : members_)
    names << shownName(m);
  setAccessibleDescription(names.join('\n'));
  update();
  // Emitted last, so a directly connected slot finds height and description already current.
  Q_EMIT sig_updateCount(members_.size());
}

void ConfMemberListWgt::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QColor("#333333"));
  const QPixmap stateIcon(kStateIcon);
  for (int i = 0; i < members_.size(); ++i) {
    const ConferenceMemberInfo& m = members_[i];
    const MemberCell cell = memberCell(i, scale_);
    painter.drawText(cell.name, Qt::AlignCenter, shortMemberName(shownName(m)));
    painter.drawPixmap(cell.avatar,
                       memberAvatar(m.memberId, m.memberId, m.memberName, cell.avatar.width()));
    if (m.state == 1) {
      painter.drawPixmap(cell.stateIcon,
                         stateIcon.scaled(cell.stateIcon.size(), Qt::IgnoreAspectRatio));
    }
  }
}

void ConfMemberListWgt::mouseMoveEvent(QMouseEvent* event) {
  mousePos_ = event->pos();
  update();
  QWidget::mouseMoveEvent(event);
}

void ConfMemberListWgt::leaveEvent(QEvent* event) {
  mousePos_ = QPoint(-1, -1);
  update();
  QWidget::leaveEvent(event);
}
