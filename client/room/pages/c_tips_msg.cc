/*
 * Shows short messages in a frameless widget on top of other windows and hides it again by timer.
 * Timed messages, normal or big, measure their text and share one routine that sets the width,
 * shows the widget and restarts the timer. A sticky message stops the timer and turns timed ones
 * away until it is withdrawn.
 */
#include "room/pages/c_tips_msg.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>

#include "ui_tipMsg.h"

namespace {

int textWidth(const QString& text, int pointSize, bool bold) {
  QFont font(QString::fromUtf8("微软雅黑"));
  font.setPointSize(pointSize);
  font.setBold(bold);
  return QFontMetrics(font).horizontalAdvance(text);
}

}  // namespace

CTipsMsg::CTipsMsg(QWidget* parent, int hideMs)
    : QWidget(parent),
      m_hideTimer(nullptr),
      m_hideMs(hideMs),
      ui(new Ui::tipMsg),
      m_sticky(false) {
  ui->setupUi(this);
  ui->tipMsg_lable->setTextFormat(Qt::PlainText);
  setAttribute(Qt::WA_TranslucentBackground);
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint |
                 Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
  setWindowTitle(" ");
  m_hideTimer = new QTimer(this);
  connect(m_hideTimer, SIGNAL(timeout()), this, SLOT(slot_close_wnd()));
  hide();
}

CTipsMsg::~CTipsMsg() {
  delete ui;
}

void CTipsMsg::setMsg(const QString& text, int ms) {
  if (m_sticky)
    return;
  const int measured = textWidth(text, 12, false);
  // Widens but doesn't shrink: at width 300 a text of 200 keeps 300, one of 320 gives 360.
  const int w = width() < measured ? measured + 40 : width();
  showTimed(text, w, ms);
}

void CTipsMsg::setBigMsg(const QString& text, int ms) {
  if (m_sticky)
    return;
  const int measured = textWidth(text, 16, true);
  // A measured 370 gives 370, 371 already gives 411.
  const int w = measured < 371 ? 370 : measured + 40;
  showTimed(text, w, ms);
}

void CTipsMsg::showTimed(const QString& text, int w, int ms) {
  m_text = text;
  ui->tipMsg_lable->setText(text);
  ui->tipMsg_lable->setFixedWidth(w);
  setFixedWidth(w);
  ui->tipMsg_lable->setAlignment(Qt::AlignCenter);
  // A given time also replaces the default for later calls that pass 0.
  if (ms != 0)
    m_hideMs = ms;
  raiseTip();
  m_hideTimer->stop();
  m_hideTimer->start(m_hideMs);
}

void CTipsMsg::setStickyMsg(const QString& text, bool show) {
  m_text = text;
  ui->tipMsg_lable->setText(text);
  ui->tipMsg_lable->setAlignment(Qt::AlignCenter);
  // A timeout still pending would clear and hide the sticky text.
  m_hideTimer->stop();
  m_sticky = show;
  if (show)
    raiseTip();
  else
    hide();
}

void CTipsMsg::raiseTip() {
  show();
  activateWindow();
  raise();
}

void CTipsMsg::slot_close_wnd() {
  m_hideTimer->stop();
  ui->tipMsg_lable->clear();
  hide();
}

// A plain QWidget subclass must draw PE_Widget itself for a style sheet background to appear.
void CTipsMsg::paintEvent(QPaintEvent*) {
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
