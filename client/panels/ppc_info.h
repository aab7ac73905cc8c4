#pragma once

// The frameless panel with the information of the meeting's conference:
// its name and up to three topics, which the host may edit. Leaving edit
// mode after a change sends the topics to the room window as an
// UpdateReserveConfInfo; the panel shows what the room window hands it
// next. It deletes itself when closed.

#include <QString>
#include <QWidget>

#include "agents/conference_results.h"
#include "panels/update_reserve_conf_info.h"
#include "widgets/window_drag.h"

class QLineEdit;
class QMouseEvent;
namespace Ui {
class ConfInfoWgt;
}

class PPC_Info : public QWidget {
  Q_OBJECT
 public:
  explicit PPC_Info(QWidget* parent = nullptr);
  ~PPC_Info() override;

  void setConfInfo(const Agent_ConfInfo& info);
  void setEditable(bool editable);

  // The conference information as the panel keeps it (its topics text
  // replaced by the last edit sent).
  const Agent_ConfInfo& confInfo() const { return confInfo_; }

 Q_SIGNALS:
  void sig_updateConfInfo(UpdateReserveConfInfo updateInfo);

 private Q_SLOTS:
  void on_btn_rm_issue1_clicked();
  void on_btn_rm_issue2_clicked();
  void on_btn_rm_issue3_clicked();
  void on_btn_add_conf_issue_clicked();
  void on_btn_conf_issue_edit_toggled(bool editing);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void updateView();
  bool isModified() const;
  void removeTopic(int slot);
  // Shows |text| in |edit| elided to its width, the full text as tool tip.
  static void showElided(QLineEdit* edit, const QString& text);
  QLineEdit* edit(int slot) const;

  WindowDrag drag_;
  bool has_[3] = {false, false, false};
  bool canEdit_ = false;
  bool dirty_ = false;
  QString topic_[3];
  Agent_ConfInfo confInfo_;
  Ui::ConfInfoWgt* ui_;
};
