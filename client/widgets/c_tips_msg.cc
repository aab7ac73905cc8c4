/*
 * Timed tips of both sizes measure their text, choose a width and end in showTimed(), which fills
 * the label, fixes the width and restarts the hide timer. When the timer fires, the slot clears
 * the label and hides the tip. A sticky tip stops that timer and sets a flag that makes the timed
 * calls return at once until it is withdrawn.
 */
#include "widgets/c_tips_msg.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>

#include "ui_tipMsg.h"

namespace {

// A tip's text measured in its style. The tips repeat a few texts (the
// join's, the meeting's notices), so each style keeps the widths it
// measured: shaping a text again costs more than the rest of a tip.
int textWidth(const QString& text, int pointSize, bool bold) {
  struct Style {
    int pointSize;
    bool bold;
    QHash<QString, int> widths;
  };
  // The two entries match setMsg (12, regular) and setBigMsg (16, bold); another style would be
  // measured afresh on each call. Being per thread, the tables need no lock.
  thread_local Style styles[] = {{12, false, {}}, {16, true, {}}};
  Style* style = nullptr;
  for (Style& s : styles) {
    if (s.pointSize == pointSize && s.bold == bold)
      style = &s;
  }
  if (style) {
    auto known = style->widths.constFind(text);
    if (known != style->widths.constEnd())
      return known.value();
  }
  QFont font(QString::fromUtf8("微软雅黑"));
  font.setPointSize(pointSize);
  font.setBold(bold);
  const int width = QFontMetrics(font).horizontalAdvance(text);
  if (style) {
    // A full table is emptied whole: the 65th distinct text clears the 64 kept widths and becomes
    // the first entry again.
    if (style->widths.size() >= 64)
      style->widths.clear();
    style->widths.insert(text, width);
  }
  return width;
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
  // At a width of 218, a text of 200 leaves 218 and one of 300 gives 340. The width does not
  // shrink back for a later short text.
  const int w = width() < measured ? measured + 40 : width();
  showTimed(text, w, ms);
}

void CTipsMsg::setBigMsg(const QString& text, int ms) {
  if (m_sticky)
    return;
  const int measured = textWidth(text, 16, true);
  // A text of 370 still gives 370, one of 371 gives 411.
  const int w = measured < 371 ? 370 : measured + 40;
  showTimed(text, w, ms);
}

void CTipsMsg::showTimed(const QString& text, int w, int ms) {
  m_text = text;
  ui->tipMsg_lable->setText(text);
  ui->tipMsg_lable->setFixedWidth(w);
  setFixedWidth(w);
  ui->tipMsg_lable->setAlignment(Qt::AlignCenter);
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
  // m_text is left alone, so text() still returns the last notice after the tip has gone.
  ui->tipMsg_lable->clear();
  hide();
}

void CTipsMsg::paintEvent(QPaintEvent*) {
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
