/*
 * Shows one invitation as a rich-text label inside a list row. Construction and setResult() both
 * end in refresh(), which creates the label on its first run and afterwards only rewrites it with
 * what labelText() composes from the stored state and error.
 */
#include "panels/cinvite_rep_item.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>

namespace {

QString coloured(const QString& text, const char* colour) {
  // Both values go in with one arg() call, so a "%2" typed into the target is not taken for a
  // placeholder.
  return QString("<font color=\"%2\">%1</font>").arg(text, colour);
}

}  // namespace

CInviteRepItem::CInviteRepItem(QListWidget* list, QString callKey, QString target)
    : QListWidgetItem(list, 0),
      callKey_(std::move(callKey)),
      target_(std::move(target)),
      timeText_(QDateTime::currentDateTime().toString("aph:mm:ss")) {
  refresh();
}

void CInviteRepItem::setResult(int state, int error) {
  state_ = state;
  error_ = error;
  refresh();
}

QString CInviteRepItem::labelText() const {
  // The target is the user's text: escaped so that it shows as typed.
  QString text = QString::fromUtf8(":设备:%1:").arg(target_.toHtmlEscaped());
  // An error outranks the state: error -1 reads as timed out even while the state is still
  // inviting.
  if (error_ != 0) {
    text += coloured(QString::fromUtf8("邀请失败"), "#ff0000");
    text += error_ == kTimedOut ? QString::fromUtf8("(邀请超时)")
                                : QString::fromUtf8("(错误码%1)").arg(error_);
  } else if (state_ == kSucceeded) {
    text += coloured(QString::fromUtf8("邀请成功"), "#00b400");
  } else if (state_ == kInviting) {
    text += coloured(QString::fromUtf8("邀请中..."), "#ff963c");
  }
  return timeText_ + text;
}

void CInviteRepItem::refresh() {
  QListWidget* list = listWidget();
  if (!list)
    return;
  if (!label_) {
    label_ = new QLabel(list);
    label_->setStyleSheet("padding-right:5px");
    label_->setFixedHeight(40);
    setSizeHint(QSize(list->width() - 10, 40));
    list->setItemWidget(this, label_);
  }
  const QString text = labelText();
  label_->setText(text);
  QFont font("Agency FB");
  font.setPointSize(9);
  if (QFontMetrics(font).horizontalAdvance(text) > list->width())
    label_->setWordWrap(true);
}
