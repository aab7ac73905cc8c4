#pragma once

// One person in the join page's lists of people picked for a meeting: the
// name and a delete button. The button asks the owner to take the person
// off its list; the row itself changes nothing. GUI thread only.

#include <QString>
#include <QWidget>

namespace Ui {
class ConferenceMemberItem;
}

class ConferenceMemberItem : public QWidget {
  Q_OBJECT
 public:
  explicit ConferenceMemberItem(QWidget* parent = nullptr);
  ~ConferenceMemberItem() override;

  // Shows |name| elided in the middle to the label's width and keeps both
  // texts.
  void setMemberInfo(const QString& account, const QString& name);
  void setDeleteVisible(bool visible);

  QString account() const { return account_; }
  QString name() const { return name_; }
  const Ui::ConferenceMemberItem* form() const { return ui_; }

 public Q_SLOTS:
  void slot_deleteBtn();

 Q_SIGNALS:
  void sig_clickItemDelete(QString account);

 private:
  Ui::ConferenceMemberItem* ui_;
  QString account_;
  QString name_;
};
