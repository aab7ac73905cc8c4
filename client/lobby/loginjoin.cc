#include "lobby/loginjoin.h"

loginjoin::loginjoin(QWidget* parent) : QWidget(parent) {
  setObjectName("loginjoin");
}

void loginjoin::onEngineReady(bool ready) {
  ++engineAnswers_;
  lastReady_ = ready;
}
