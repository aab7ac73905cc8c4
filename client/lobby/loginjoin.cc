#include "lobby/loginjoin.h"

#include "room/pages/c_tips_msg.h"
#include "room/window/c_wnd_manger.h"

loginjoin::loginjoin(QWidget* parent) : QWidget(parent) {
  ui.setupUi(this);
  setObjectName("loginjoin");
  // ---- conference requests, invitations and reactions ----
  connectAgentResults();
  // ---- page state of the entry points (stand-in until they land) ----
  m_tips = new CTipsMsg(this, 3000);
  // ---- end of page state stand-in ----
}

void loginjoin::onEngineReady(bool ready) {
  ++engineAnswers_;
  lastReady_ = ready;
}

// ---- page state of the entry points (stand-in until they land) ----
void loginjoin::showTip(const QString& text, int msecs) {
  m_tips->setFixedSize(218, 43);
  m_tips->setMsg(text, msecs);
}

void loginjoin::slot_close() {
  m_pickedCount = 0;
  resetMemberCounts();
  close();
}

CWndManger* loginjoin::roomFrame() {
  return nullptr;
}
// ---- end of page state stand-in ----
