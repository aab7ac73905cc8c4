#pragma once

// One row of the in-meeting chat list: either a message, as a bubble of
// read-only text (at the right for the user's own, at the left for
// others'), or the sender's name above their messages. The item sizes its
// bubble from its owner's width, lays itself out on each paint and tells
// the owner the row height it needs.

#include <QSize>
#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class ChatMsgItem : public QWidget {
  Q_OBJECT
 public:
  // Placement of the user's own rows; any other value is someone else's.
  static constexpr int kOwnMessage = 2;
  // The usable width of an owner not laid out yet.
  static constexpr int kMinUsableWidth = 60;

  // A message item; keeps only the first character of |userName|.
  ChatMsgItem(QWidget* parent,
              const QString& userName,
              const QString& msg,
              int kind);
  // A name item: |fromName| and |toName| one after the other.
  ChatMsgItem(QWidget* parent,
              const QString& fromName,
              const QString& toName,
              bool isPublic,
              int kind);

  QSize itemSize() const { return itemSize_; }
  bool isPublic() const { return isPublic_; }
  void setUid(const QString& uid) { uid_ = uid; }
  // Lays the item out (and paints its background during a paint event),
  // then reports its row size.
  void paintItem();
  void showResendButton(bool show);

 Q_SIGNALS:
  void sendItemSize(int width, int height);
  void sig_reSendMsg(QString strMsg,
                     QString uid,
                     QString uName,
                     ChatMsgItem* item);

 public Q_SLOTS:
  void slot_reSendMsg();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void computeItemSize();
  void layoutMessage();
  void layoutName();

  QString msg_;
  QString userName_;
  QString uid_;
  int kind_ = 0;
  QWidget* owner_ = nullptr;
  QSize itemSize_;
  bool isNameItem_ = false;
  bool isPublic_ = false;
  QString fromName_;
  QString toName_;
  QPlainTextEdit* editor_ = nullptr;
  QLabel* nameLabel_ = nullptr;
  QPushButton* resendButton_ = nullptr;
  bool inPaintEvent_ = false;
};
