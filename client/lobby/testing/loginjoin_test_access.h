/*
 * Hands tests direct access to a join page's state: each accessor but tip() returns a reference
 * into the page itself, not a copy. A test can therefore put the page into a given state before it
 * acts and read the same field afterwards.
 */
#pragma once

// The join page's state as its tests set and read it.

#include "lobby/loginjoin.h"
#include "widgets/c_tips_msg.h"
#include "ui_joinpage.h"

// The page is borrowed, not owned, and must outlive this object and every reference taken from it.
// Writing through an accessor, as in isBusy() = true, stores the value only: no slot runs and no
// widget is refreshed.
struct LoginJoinTestAccess {
  explicit LoginJoinTestAccess(loginjoin* page) : p(page) {}
  Ui::joinpage& ui() { return *p->form(); }
  bool& isLogin() { return p->m_isLogin; }
  int& pendingOp() { return p->m_pendingOp; }
  QString& pendingConfId() { return p->m_pendingConfId; }
  Agent_ConfInfo& inviteConfInfo() { return p->m_inviteConfInfo; }
  bool& joinCreatedMeeting() { return p->m_joinCreatedMeeting; }
  bool& isBusy() { return p->m_isBusy; }
  QString& guestId() { return p->m_guestId; }
  bool& isInMeeting() { return p->m_isInMeeting; }  // the guest's one lookup
  QString& wirelessGuestId() { return p->m_wirelessGuestId; }
  QString& joinRoomId() { return p->_joinRoomId; }
  QString& userName() { return p->m_userName; }
  Agent_ConfInfo& confInfo() { return p->m_confInfo; }
  QString& confExtraText() { return p->m_confExtraText; }
  bool& openVideo() { return p->m_openVideo; }
  bool& openAudio() { return p->m_openAudio; }
  QMap<QString, QString>& hardwareReply() { return p->m_hardwareReply; }
  bool& isConfHost() { return p->m_isConfHost; }
  int& pickMode() { return p->m_pickMode; }
  int& pickedCount() { return p->m_pickedCount; }
  bool& paramsRequested() { return p->m_paramsRequested; }
  QMap<QString, int>& reservedMedia() { return p->m_reservedMedia; }
  int& createLimit() { return p->m_createLimit; }
  // tip(), next, returns the text by value, so a kept result does not follow later tips.
  int& reserveLimit() { return p->m_reserveLimit; }
  // The text of the page's last tip.
  QString tip() const { return p->tips()->text(); }
  loginjoin* p;
};
