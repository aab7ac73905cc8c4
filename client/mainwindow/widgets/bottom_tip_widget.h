#pragma once

// The one invitation pop-up: the inviter's avatar and name, a ring, and an
// accept and a reject button. It answers once per invitation with a signal
// carrying its type and rejects by itself when nobody answers in time. It
// can also show a short silent notice.

#include <QPoint>
#include <QWidget>
#include <memory>

#include "core/records/conference_brief_info.h"
#include "mainwindow/widgets/popup_timer.h"
#include "mainwindow/widgets/ringer.h"
#include "widgets/window_drag.h"

namespace Ui {
class BottomTipWidget;
}

class BottomTipWidget : public QWidget {
  Q_OBJECT

 public:
  enum BottomTipType { TipNone = 0, TipInvite = 5, TipNotice = 6 };
  Q_ENUM(BottomTipType)

  static constexpr int kInviteTimeoutMs = 59000;
  static constexpr int kNoticeTimeoutMs = 3500;
  static constexpr int kRingLoops = 30;

  static BottomTipWidget* instance();

  // Rings through |ringer| and times out by |timer| (which it adopts);
  // null ones are the sound output and a Qt timer.
  explicit BottomTipWidget(std::unique_ptr<Ringer> ringer = nullptr,
                           PopupTimer* timer = nullptr);
  ~BottomTipWidget() override;

  void setTitle(const QString& text);
  void showText(const QString& text);
  void setMeetingInfo(const ConferenceBriefInfo& info);
  void setTipType(BottomTipType type);
  void setButtonTexts(const QString& okText, const QString& cancelText);
  void showPopup();

  BottomTipType tipType() const { return type_; }
  PopupTimer* timeoutTimer() const { return timer_; }
  Ui::BottomTipWidget* form() const { return ui_; }
  QString ringFile() const { return ringFile_; }

 Q_SIGNALS:
  void signal_Accept(BottomTipWidget::BottomTipType type);
  void signal_Reject(BottomTipWidget::BottomTipType type);
  void signal_Close(BottomTipWidget::BottomTipType type);

 private Q_SLOTS:
  void slot_onOkBtn();
  void slot_onCancelBtn();
  void slot_onCloseBtn();
  void slot_onTimeOut();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  enum class Answer { Accept, Reject, Close };
  void answer(Answer answer);

  Ui::BottomTipWidget* ui_;
  BottomTipType type_ = TipNone;
  PopupTimer* timer_;
  QString ringFile_;
  std::unique_ptr<Ringer> ringer_;
  WindowDrag drag_;
  bool dragAllowed_ = true;
};
