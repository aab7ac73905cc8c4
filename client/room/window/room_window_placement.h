#pragma once

// Where the room window puts its toolbars and floating widgets, and the
// texts of its layout and full-screen switches and of the bit-rate title:
// pure computations, so that every number can be checked without a window.

#include <QMessageBox>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace room_placement {

// Fixed sizes and margins of the room window's widgets.
constexpr int kSwitchMargin = 20;  // from the right edge
constexpr int kTopMargin = 5;      // switch toolbar, info bar, record bar
constexpr QRect kInfoBar{15, 5, 140, 20};
constexpr int kRecordBarX = 15;
constexpr int kRecordBarWidth = 160;
constexpr int kInfoBarRowHeight = 30;  // what the visible info bar takes
constexpr QPoint kNetStateOffsetOnResize{115, 60};
constexpr QPoint kNetStateOffsetOnMove{100, 60};
constexpr QSize kNetStateSize{200, 100};
constexpr int kShareSelectorShift = 20;  // left of the share button
constexpr int kPageButtonMargin = 5;
constexpr int kPageButtonSide = 50;
constexpr int kTipBelowCentre = 40;
constexpr int kNoticeMargin = 10;
constexpr int kChatPopupAbove = 60;

// The bottom toolbar across the foot of a |window| sized window.
QRect frameToolbarRect(const QSize& window, int toolbarHeight);
// The top-right toolbar, as wide as its shown buttons.
QRect switchToolbarRect(const QSize& window, int buttonsWidth, int height);
// The bottom-left corner of the share selector pop-up, in the window:
// beside the share button at |shareButton| (window coordinates).
QPoint shareSelectorBottomLeft(const QSize& window, const QRect& shareButton);

// The record toolbar under the info bar when that shows.
QRect recordToolbarRect(bool infoBarVisible, int toolbarHeight);
// The centre view's top offset: room for the info bar and the record
// toolbar in full screen, a small margin otherwise.
int centreTopOffset(bool infoBarVisible, bool fullScreen, bool recording);

// The page buttons, top-level windows at the window's left and right edges
// and vertically centred on it; |window| in global coordinates.
QPoint leftPageButtonPos(const QRect& window, const QSize& button);
QPoint rightPageButtonPos(const QRect& window, const QSize& button);

// The tip widget: horizontally centred, a little below the middle of the
// window; |frame| is the room frame's position ((0, 0) without one).
QPoint tipPos(const QRect& window, const QPoint& frame, int tipWidth);
// The notice dialog at the window's top right.
QPoint noticePos(const QRect& window, int dialogWidth);
// The chat page's floating pop-up over a |parent| sized parent.
QPoint chatPopupPos(const QSize& parent, int bottomOffset);

// True when an idle cursor at |cursor| rests on one of the toolbars, which
// then stay shown.
bool cursorOnToolbars(const QPoint& cursor,
                      const QRect& frameToolbar,
                      const QRect& switchToolbar);

// The translation key of the layout button's text and tool tip: it names
// the layout a click switches to.
QString layoutButtonKey(bool centreLayout);
// The translation key of the full-screen button's tool tip.
QString fullScreenToolTipKey(bool fullScreen);

// The frame title's bit-rate read-out: sending and receiving kilobits and,
// when positive, the third rate as it is.
QString bitRateTitle(qint64 receiveBits, qint64 sendBits, qint64 third);

// The box showMessageBox shows for a type: "information" and "warning"
// name theirs, any other type is critical.
struct BoxKind {
  QMessageBox::Icon icon;
  QString title;
  QMessageBox::StandardButton button;
};
BoxKind messageBoxKind(const QString& type);

// An interval in milliseconds times the tests' |scale|, at least 1 ms.
int scaledInterval(int ms, double scale);

}  // namespace room_placement
