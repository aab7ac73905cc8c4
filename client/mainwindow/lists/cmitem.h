#pragma once

// An invited meeting as a row of the main window's list: its date, time
// span, topic and number, and while the pointer is over it one button,
// "start" for the owner, "join" for everyone else.

#include <QDateTime>

#include "core/records/invite_meeting_info.h"
#include "mainwindow/lists/citem_base.h"

namespace Ui {
class mylistItem;
}

// A time field of the reply: unsigned decimal seconds, 0 when it is not a
// number.
quint64 readInviteTime(const QString& text);

class Cmitem : public CitemBase {
  Q_OBJECT

 public:
  // |now| decides whether the meeting starts "today".
  explicit Cmitem(const InviteMeetingInfo& info,
                  const QDateTime& now = QDateTime::currentDateTime());
  ~Cmitem() override;

  Ui::mylistItem* form() const { return ui_; }
  InviteMeetingInfo info() const { return info_; }

 Q_SIGNALS:
  void sig_start_meeting(InviteMeetingInfo sif);
  void sig_join_meeting(InviteMeetingInfo sif);

 public Q_SLOTS:
  void setOwnedMeeting(bool bOwned);
  void showButtons(bool show);
  void slot_start_meeting();
  void slot_join_meeting();

 protected:
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void fill(const QDateTime& now);

  Ui::mylistItem* ui_;
  InviteMeetingInfo info_;
};
