#pragma once

// Asks for a protected meeting's password. The dialog only collects the
// text: confirming hands it on, as typed, to whoever checks it, and stays
// open for the answer; cancelling forgets it and hides the dialog. The
// field masks what is typed, also to screen readers, and nothing here
// writes it to a log.

#include <QString>
#include <QWidget>

namespace Ui {
class passValidateDlg;
}

class CPassValidateDlg : public QWidget {
  Q_OBJECT
 public:
  explicit CPassValidateDlg(QWidget* parent = nullptr);
  ~CPassValidateDlg() override;

  QString password() const;
  void clearPassword();

  // The form's widgets, for the page that owns the dialog and for tests.
  Ui::passValidateDlg* form() const { return ui_; }

 Q_SIGNALS:
  void sig_confirm_click(QString password);

 protected Q_SLOTS:
  void slot_confirm_click();
  void slot_cancel_click();

 private:
  Ui::passValidateDlg* ui_;
};
