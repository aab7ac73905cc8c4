#include "room/window/room_window_placement.h"

#include <algorithm>

namespace room_placement {

QRect frameToolbarRect(const QSize& window, int toolbarHeight) {
  return QRect(0, window.height() - toolbarHeight, window.width(),
               toolbarHeight);
}

QRect switchToolbarRect(const QSize& window, int buttonsWidth, int height) {
  return QRect(window.width() - buttonsWidth - kSwitchMargin, kTopMargin,
               buttonsWidth, height);
}

QPoint shareSelectorBottomLeft(const QSize& window, const QRect& shareButton) {
  return QPoint(shareButton.x() - kShareSelectorShift,
                window.height() - shareButton.height());
}

QRect recordToolbarRect(bool infoBarVisible, int toolbarHeight) {
  const int top = infoBarVisible ? kInfoBarRowHeight : 0;
  return QRect(kRecordBarX, top + kTopMargin, kRecordBarWidth, toolbarHeight);
}

int centreTopOffset(bool infoBarVisible, bool fullScreen, bool recording) {
  const int top = infoBarVisible ? kInfoBarRowHeight : 0;
  if (!fullScreen)
    return kTopMargin;
  return recording ? top + 32 : top + kTopMargin;
}

namespace {
int pageButtonY(const QRect& window, const QSize& button) {
  return window.y() + (window.height() - button.height()) / 2;
}
}  // namespace

QPoint leftPageButtonPos(const QRect& window, const QSize& button) {
  return QPoint(window.x() + kPageButtonMargin, pageButtonY(window, button));
}

QPoint rightPageButtonPos(const QRect& window, const QSize& button) {
  return QPoint(
      window.x() + window.width() - button.width() - kPageButtonMargin,
      pageButtonY(window, button));
}

QPoint tipPos(const QRect& window, const QPoint& frame, int tipWidth) {
  return QPoint(window.width() / 2 + frame.x() - tipWidth / 2,
                frame.y() + window.height() / 2 + kTipBelowCentre);
}

QPoint noticePos(const QRect& window, int dialogWidth) {
  return QPoint(window.width() - dialogWidth - kNoticeMargin,
                window.y() + kNoticeMargin);
}

QPoint chatPopupPos(const QSize& parent, int bottomOffset) {
  return QPoint(parent.width() / 2,
                parent.height() - bottomOffset - kChatPopupAbove);
}

bool cursorOnToolbars(const QPoint& cursor,
                      const QRect& frameToolbar,
                      const QRect& switchToolbar) {
  return frameToolbar.contains(cursor) || switchToolbar.contains(cursor);
}

QString layoutButtonKey(bool centreLayout) {
  return centreLayout ? QStringLiteral("nyx3.meeting.gallery_mode")
                      : QStringLiteral("nyx3.meeting.orator_mode");
}

QString fullScreenToolTipKey(bool fullScreen) {
  return fullScreen ? QStringLiteral("nyx3.meeting.exit_full_screen")
                    : QStringLiteral("nyx3.meeting.enter_full_screen");
}

QString bitRateTitle(qint64 receiveBits, qint64 sendBits, qint64 third) {
  // Built with arg(): a printf "%ld" into a byte buffer would read 32 bits
  // on one platform and 64 on another.
  const QString rates =
      QString::fromUtf8("↑%1 ↓%2").arg(sendBits / 1024).arg(receiveBits / 1024);
  if (third > 0)
    return QString("%1 %2").arg(rates).arg(third);
  return rates;
}

BoxKind messageBoxKind(const QString& type) {
  if (type == QLatin1String("information"))
    return {QMessageBox::Information, QStringLiteral("information"),
            QMessageBox::Ok};
  if (type == QLatin1String("warning"))
    return {QMessageBox::Warning, QStringLiteral("warning"), QMessageBox::Ok};
  return {QMessageBox::Critical, QStringLiteral("critical"),
          QMessageBox::Abort};
}

int scaledInterval(int ms, double scale) {
  return std::max(1, static_cast<int>(ms * scale));
}

}  // namespace room_placement
