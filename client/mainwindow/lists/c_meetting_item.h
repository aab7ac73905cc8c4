#pragma once

// One meeting as a row of a list: a day, a subject, a meeting number, a
// time and four action buttons that show while the pointer is over the row
// (or the row was pressed). A recording row turns two buttons into
// "convert" and "open" and never offers the copy button.

#include <QMetaType>
#include <QString>

#include "mainwindow/lists/citem_base.h"

namespace Ui {
class meeting_item;
}

// What a meeting row hands to whoever listens to its buttons.
struct meetingifo {
  QString id;
  QString subject;
  QString day;
  QString time;
};
Q_DECLARE_METATYPE(meetingifo)

class CMeettingItem : public CitemBase {
  Q_OBJECT
 public:
  // |mode| 0 is a meeting row, anything else a recording row.
  explicit CMeettingItem(int mode = 0, QWidget* parent = nullptr);
  ~CMeettingItem() override;

  // Shows the row's buttons, or hides them and forgets a press.
  void setItemSelected(bool selected) override;

  bool buttonsShown() const { return buttonsShown_; }
  Ui::meeting_item* form() const { return ui_; }

 Q_SIGNALS:
  void sig_have_meeting(meetingifo mif);
  void sig_edit_meeting(meetingifo mif);
  void sig_del_meeting(meetingifo mif);
  void sig_copy_meeting(meetingifo mif);

 public Q_SLOTS:
  void slot_have_meeting();
  void slot_edit_meeting();
  void slot_del_meeting();
  void slot_copy_meeting();

 protected:
  bool event(QEvent* event) override;

 private:
  Ui::meeting_item* ui_;
  int mode_;
  meetingifo info_;
  bool buttonsShown_ = false;
  bool pressed_ = false;
};
