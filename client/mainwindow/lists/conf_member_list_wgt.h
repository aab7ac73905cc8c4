#pragma once

// The meeting-details page's members: a grid of avatars with names
// underneath, eight to a row, that grows its fixed height to fit its rows
// and reports the member count on every change.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include "core/records/conference_member_info.h"

// Where member |index| lies in the grid at |scale|.
struct MemberCell {
  QRect avatar;
  QRect name;
  QRect stateIcon;
};
MemberCell memberCell(int index, float scale);
// The grid's height for |count| members.
int memberGridHeight(int count, float scale);
// |name| cut to its first four characters (whole code points) and "..",
// when it is longer.
QString shortMemberName(const QString& name);

class ConfMemberListWgt : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kColumns = 8;

  explicit ConfMemberListWgt(QWidget* parent = nullptr);

  // Appends the batch without ids already shown or repeated in the batch.
  void addMembers(QList<ConferenceMemberInfo> batch);
  void addMember(const ConferenceMemberInfo& member);
  void removeMember(const QString& memberId);
  QList<ConferenceMemberInfo> members() const { return members_; }
  void clearMembers();
  // The mouse's last position over the grid; (-1, -1) once it has left.
  QPoint lastMousePos() const { return mousePos_; }

 Q_SIGNALS:
  void sig_updateCount(int nCount);
  // Declared for owners that listen; the grid itself removes nobody.
  void sig_delMember(QString sAccount);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void updateHeight();

  QList<ConferenceMemberInfo> members_;
  QPoint mousePos_;
  float scale_ = 1.0f;
};
