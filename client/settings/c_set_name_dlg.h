#pragma once

// The rename dialog of a meeting's participant: edits and checks a new
// display name (1 to 16 local bytes, trimmed) and ends with 1 when it is
// confirmed; the caller reads newName() and does the renaming.

#include <QDialog>
#include <QString>

namespace Ui {
class DialogSetting;
}

class CSetNameDlg : public QDialog {
  Q_OBJECT
 public:
  CSetNameDlg(QWidget* parent, const QString& currentName);
  ~CSetNameDlg() override;

  QString newName() const { return name_; }

 public Q_SLOTS:
  void slot_textChanged(const QString& text);
  void slot_clickOk();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Ui::DialogSetting* ui_;
  QString name_;
};
