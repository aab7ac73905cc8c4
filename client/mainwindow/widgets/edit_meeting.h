#pragma once

// The window for editing a meeting to be scheduled: topic, start, length,
// time zone, video and meeting options, calendar. A fixed form: nothing
// fills or reads its fields yet, and closing it only hides it, so the
// fields keep what was typed for the next showing.

#include <QWidget>

namespace Ui {
class edit_meeting;
}

class CEditMeeting : public QWidget {
  Q_OBJECT
 public:
  explicit CEditMeeting(QWidget* parent = nullptr);
  ~CEditMeeting() override;

 public Q_SLOTS:
  // Save: changes nothing anyone reads, sends nothing.
  void nyx_seeting();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  Ui::edit_meeting* ui_;
};
