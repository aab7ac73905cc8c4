#pragma once

// One invitation in the invite page's results list: the time it was
// started, the target and its outcome, drawn as rich text in a label.

#include <QListWidgetItem>
#include <QString>

class QLabel;
class QListWidget;

class CInviteRepItem : public QListWidgetItem {
 public:
  enum State { kInviting = 0, kSucceeded = 1, kFailed = 2 };
  static constexpr int kTimedOut = -1;

  // Appended to |list| at once, inviting, without error.
  CInviteRepItem(QListWidget* list, QString callKey, QString target);

  void setResult(int state, int error);
  void refresh();

  QString callKey() const { return callKey_; }
  void setCallKey(const QString& key) { callKey_ = key; }
  QString target() const { return target_; }
  void setTarget(const QString& target) { target_ = target; }
  int state() const { return state_; }
  int error() const { return error_; }
  // What the label shows, tags included.
  QString labelText() const;
  QLabel* label() const { return label_; }

 private:
  QLabel* label_ = nullptr;
  QString callKey_;
  QString target_;
  QString timeText_;
  int error_ = 0;
  int state_ = kInviting;
};
