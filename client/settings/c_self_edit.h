#pragma once

// The personal meeting window: the personal meeting number, the video
// options for joining and the meeting options. Only the advanced-settings
// button acts: it folds the last two meeting options in and out, which
// shrinks or grows the window within its height limits.

#include <QWidget>

namespace Ui {
class SelfEdit;
}

class CSelfEdit : public QWidget {
  Q_OBJECT
 public:
  explicit CSelfEdit(QWidget* parent = nullptr);
  ~CSelfEdit() override;

  bool isExpanded() const { return expanded_; }

 public Q_SLOTS:
  void slot_adv_seeting();

 private:
  Ui::SelfEdit* ui_;
  bool expanded_ = true;
};
