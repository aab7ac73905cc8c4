// Received IM records carry texts and numbers written by other programs.
// Whatever their fields, only records of this meeting's chat become rows;
// a shown record's text is the last row's; each record adds at most a time
// row, a name row and its message row; own texts typed after them stay
// within the box's limits; nothing crashes.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>

#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QString>

#include "agents/chat_msg_data.h"
#include "mainwindow/widgets/chat_msg_item.h"
#include "room/pages/c_chat_page_ui.h"
#include "room/pages/c_chats_page.h"

// fontconfig, which the application object starts, keeps blocks of its
// own that it never frees.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

const char kMeeting[] = "conf-1";

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  int byte() { return at_ < size_ ? data_[at_++] : 0; }
  QString text(int max) {
    const int n = byte() % max;
    const size_t end = std::min(size_, at_ + size_t(n));
    const QString t = QString::fromUtf8(
        reinterpret_cast<const char*>(data_ + at_), int(end - at_));
    at_ = end;
    return t;
  }
  // Mostly the meeting's receiver or a few others, so that records match.
  QString receiver() {
    const int b = byte();
    static const char* const pool[] = {kMeeting, "", "me", "conf-2"};
    return b < 200 ? QString(pool[b % 4]) : text(12);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

[[noreturn]] void fail(const char* what) {
  fprintf(stderr, "%s\n", what);
  abort();
}

QString lastMessage(QListWidget* list) {
  for (int i = list->count() - 1; i >= 0; --i)
    if (QWidget* w = list->itemWidget(list->item(i)))
      if (auto* e = w->findChild<QPlainTextEdit*>())
        return e->toPlainText();
  return QString();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "chat_record_fuzzer";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!QApplication::instance())
    LLVMFuzzerInitialize(nullptr, nullptr);
  CChatPageUI::resetSharedRowState();
  // What the page and its rows post (their deferred deletes among them) is
  // delivered before the input ends, as the program's event loop would:
  // libFuzzer then sees the input free what it made, and runs its costly
  // leak check only when an input does not.
  struct Flush {
    ~Flush() {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  } flush;
  CChatPageUI wnd(nullptr, [] { return QDateTime::fromSecsSinceEpoch(1e9); });
  wnd.setSelfInfo("Me", "me");
  QListWidget* list = wnd.chatList();
  Reader in(data, size);
  int records = 0;
  while (!in.done() && records < 40) {
    ++records;
    ChatMsgData msg;
    msg.setMsgType(in.byte() % 30);
    msg.setReceiver(in.receiver());
    msg.setSessionId(in.receiver());
    msg.setSender(in.text(16));
    msg.setSenderNickName(in.text(16));
    msg.setMsgContent(in.text(120));
    quint64 stamp = 0;
    for (int i = 0; i < 8; ++i)
      stamp = (stamp << 8) | quint64(in.byte());
    msg.setLocalTime(stamp);
    const bool shown = CChatsPage::isMeetingChat(msg, kMeeting);
    const bool expected =
        msg.msgType() == 1 &&
        (msg.receiver() == kMeeting || msg.sessionId() == kMeeting);
    if (shown != expected)
      fail("the meeting filter disagrees with the record");
    if (CChatsPage::isMeetingChat(msg, QString()))
      fail("a record was shown without a meeting receiver");
    if (!shown)
      continue;
    const int before = list->count();
    wnd.addRecvMsg(msg.msgContent(), msg.senderNickName(), msg.sender(),
                   quint32(stamp & 0xffffffffu), (in.byte() & 1) != 0);
    const int added = list->count() - before;
    if (added < 1 || added > 3)
      fail("a record added no row or too many");
    // The row shows the text as a plain text box holds it, its white space
    // as the row lays it out.
    static QPlainTextEdit* probe = new QPlainTextEdit;
    probe->setPlainText(msg.msgContent());
    if (lastMessage(list).simplified() != probe->toPlainText().simplified()) {
      fprintf(stderr, "[%s] vs [%s]\n", lastMessage(list).toUtf8().toHex().constData(), probe->toPlainText().toUtf8().toHex().constData());
      fail("the last row is not the record's text");
    }
    // Now and then the user types something long.
    if (in.byte() % 5 == 0) {
      const QString typed = in.text(250).repeated(1 + in.byte() % 40);
      wnd.input()->insertPlainText(typed);
      const QString box = wnd.input()->toPlainText();
      if (box.size() > CChatPageUI::kMaxChars ||
          wnd.input()->document()->blockCount() > CChatPageUI::kMaxLines)
        fail("the input box went past its limits");
      wnd.input()->clear();
    }
  }
  return 0;
}
