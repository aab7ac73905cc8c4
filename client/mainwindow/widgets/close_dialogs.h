#pragma once

// The room frame's leave-or-end dialog (the end button and heading hidden
// for participants) and its leave-or-cancel dialog. Both answer only
// through exec()'s result: 0 stay, 1 leave, 2 end for everybody, or the
// reason code the owner ends them with. Frameless, translucent, on top,
// and dragged with the left button.

#include <QDialog>
#include <QPoint>

namespace Ui {
class close_master;
class close_guest;
}

// A frameless dialog that the left mouse button drags.
class DraggableDialog : public QDialog {
 public:
  using QDialog::QDialog;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool dragging_ = false;
  QPoint last_;
};

class CCloseMaster : public DraggableDialog {
  Q_OBJECT

 public:
  static constexpr char kStyleSheet[] = "custom/qss/MasterCloseDialog.qss";

  // |styleSheet| is read relative to the program folder.
  explicit CCloseMaster(QWidget* parent = nullptr, const QString& styleSheet = kStyleSheet);
  ~CCloseMaster() override;

  void setMasterMode(bool master);
  void setTitleAndTips(const QString& title, const QString& tips);
  void setTips(const QString& tips);

  Ui::close_master* form() const { return ui_; }

 public Q_SLOTS:
  void slot_clicked_close();
  void slot_clicked_finished();
  void slot_cliked_leave();
  void slot_clicked_cancel();

 private:
  Ui::close_master* ui_;
};

class CCloseGuest : public DraggableDialog {
  Q_OBJECT

 public:
  static constexpr char kStyleSheet[] = "custom/qss/GuestCloseDialog.qss";

  explicit CCloseGuest(QWidget* parent = nullptr, const QString& styleSheet = kStyleSheet);
  ~CCloseGuest() override;

  void hide_cancle();
  void setTips(const QString& tips);

  Ui::close_guest* form() const { return ui_; }

 public Q_SLOTS:
  void slot_clicked_close();
  void slot_cliked_leave();
  void slot_clicked_cancel();

 private:
  Ui::close_guest* ui_;
};
