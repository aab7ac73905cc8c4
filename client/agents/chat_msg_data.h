/*
 * Holds the fields of one message as plain values with a getter and a setter each. Nothing is
 * checked, converted or derived: a setter changes its own field and no other, so whoever fills the
 * record keeps related fields in step. The declaration at the end lets a QVariant hold the record,
 * which is how it gets into the pending-request map and back out.
 */
#pragma once

// The client's record of one instant message, filled from the IM library's
// message record and carried by value in queued signals. Texts are
// implicitly shared, so copies are cheap.

#include <QMetaType>
#include <QString>
#include <QtGlobal>

// Copying is left to the compiler, so a new member is carried by every copy without further code.
// A new number needs an initializer, and the test of the defaults lists the getters by hand.
class ChatMsgData {
 public:
  // Qt's meta types need a public default constructor, and qvariant_cast returns such a record
  // when the variant holds another type. An empty msgId can therefore mean that no record was
  // found.
  ChatMsgData() = default;

  // A plain int rather than Agent_MsgType, so a kind without a name there, 26 for example, is kept
  // as it came.
  int msgType() const { return m_msgType; }
  void setMsgType(int value) { m_msgType = value; }
  // The text getters return by value: the caller's copy shares the data but stays as it was when
  // the setter runs later.
  QString msgId() const { return m_msgId; }
  void setMsgId(const QString& value) { m_msgId = value; }
  QString dateCreated() const { return m_dateCreated; }
  void setDateCreated(const QString& value) { m_dateCreated = value; }
  QString sender() const { return m_sender; }
  void setSender(const QString& value) { m_sender = value; }
  QString receiver() const { return m_receiver; }
  void setReceiver(const QString& value) { m_receiver = value; }
  QString msgContent() const { return m_msgContent; }
  void setMsgContent(const QString& value) { m_msgContent = value; }
  QString userData() const { return m_userData; }
  void setUserData(const QString& value) { m_userData = value; }
  QString senderNickName() const { return m_senderNickName; }
  void setSenderNickName(const QString& value) { m_senderNickName = value; }
  QString fileName() const { return m_fileName; }
  void setFileName(const QString& value) { m_fileName = value; }
  QString sessionId() const { return m_sessionId; }
  void setSessionId(const QString& value) { m_sessionId = value; }
  QString fileUrl() const { return m_fileUrl; }
  void setFileUrl(const QString& value) { m_fileUrl = value; }
  QString userDataMsgId() const { return m_userDataMsgId; }
  void setUserDataMsgId(const QString& value) { m_userDataMsgId = value; }
  int sessionType() const { return m_sessionType; }
  void setSessionType(int value) { m_sessionType = value; }
  // Sizes and offsets need all 64 bits: 0x123456789 is 4,886,718,345, and a 32-bit variable on the
  // way would leave 0x23456789.
  quint64 fileSize() const { return m_fileSize; }
  void setFileSize(quint64 value) { m_fileSize = value; }
  quint64 offset() const { return m_offset; }
  void setOffset(quint64 value) { m_offset = value; }
  // The flags from here to isReceiveOfflineMsg are ints, so values other than 0 and 1 survive a
  // round trip.
  int isAt() const { return m_isAt; }
  void setIsAt(int value) { m_isAt = value; }
  int type() const { return m_type; }
  void setType(int value) { m_type = value; }
  int isSave() const { return m_isSave; }
  void setIsSave(int value) { m_isSave = value; }
  int isOfflinePush() const { return m_isOfflinePush; }
  void setIsOfflinePush(int value) { m_isOfflinePush = value; }
  int isHint() const { return m_isHint; }
  void setIsHint(int value) { m_isHint = value; }
  int isSyncMsg() const { return m_isSyncMsg; }
  void setIsSyncMsg(int value) { m_isSyncMsg = value; }
  // From here on only originFileSize has a counterpart in Agent_Message; a conversion to that
  // record would lose the rest.
  int isReceiveOfflineMsg() const { return m_isReceiveOfflineMsg; }
  void setIsReceiveOfflineMsg(int value) { m_isReceiveOfflineMsg = value; }
  QString webTitle() const { return m_webTitle; }
  void setWebTitle(const QString& value) { m_webTitle = value; }
  QString webImagePath() const { return m_webImagePath; }
  void setWebImagePath(const QString& value) { m_webImagePath = value; }
  QString webDesc() const { return m_webDesc; }
  void setWebDesc(const QString& value) { m_webDesc = value; }
  QString webUrl() const { return m_webUrl; }
  void setWebUrl(const QString& value) { m_webUrl = value; }
  quint64 originFileSize() const { return m_originFileSize; }
  void setOriginFileSize(quint64 value) { m_originFileSize = value; }
  quint64 localTime() const { return m_localTime; }
  void setLocalTime(quint64 value) { m_localTime = value; }
  int HandleResult() const { return m_HandleResult; }
  void setHandleResult(int value) { m_HandleResult = value; }
  int ReadStatus() const { return m_ReadStatus; }
  void setReadStatus(int value) { m_ReadStatus = value; }
  int Progress() const { return m_Progress; }
  void setProgress(int value) { m_Progress = value; }
  QString GroupId() const { return m_GroupId; }
  void setGroupId(const QString& value) { m_GroupId = value; }
  QString FileFullPath() const { return m_FileFullPath; }
  void setFileFullPath(const QString& value) { m_FileFullPath = value; }
  // False until set, so a fresh record does not count as a success.
  bool isSuccess() const { return m_isSuccess; }
  void setIsSuccess(bool value) { m_isSuccess = value; }
  QString shareCard_Pn_Account() const { return m_shareCard_Pn_Account; }
  void setShareCard_Pn_Account(const QString& value) { m_shareCard_Pn_Account = value; }
  QString shareCard_Pn_ID() const { return m_shareCard_Pn_ID; }
  void setShareCard_Pn_ID(const QString& value) { m_shareCard_Pn_ID = value; }
  QString shareCard_Pn_Name() const { return m_shareCard_Pn_Name; }
  void setShareCard_Pn_Name(const QString& value) { m_shareCard_Pn_Name = value; }
  QString shareCard_Pn_Photourl() const { return m_shareCard_Pn_Photourl; }
  void setShareCard_Pn_Photourl(const QString& value) { m_shareCard_Pn_Photourl = value; }
  QString shareCard_Type() const { return m_shareCard_Type; }
  void setShareCard_Type(const QString& value) { m_shareCard_Type = value; }
  QString keyPointUuid() const { return m_keyPointUuid; }
  void setKeyPointUuid(const QString& value) { m_keyPointUuid = value; }
  QString FileUuid() const { return m_FileUuid; }
  void setFileUuid(const QString& value) { m_FileUuid = value; }
  // An integer nothing in the client sets; kept so that copies carry it.
  int reserved() const { return m_reserved; }
  void setReserved(int value) { m_reserved = value; }

 private:
  // The initializers matter: without them the numbers of a default record would be indeterminate.
  // The texts need none, as a QString starts out empty.
  int m_msgType = 0;
  QString m_msgId;
  QString m_dateCreated;
  QString m_sender;
  QString m_receiver;
  QString m_msgContent;
  QString m_userData;
  QString m_senderNickName;
  QString m_fileName;
  QString m_sessionId;
  QString m_fileUrl;
  QString m_userDataMsgId;
  int m_sessionType = 0;
  quint64 m_fileSize = 0;
  quint64 m_offset = 0;
  int m_isAt = 0;
  int m_type = 0;
  int m_isSave = 0;
  int m_isOfflinePush = 0;
  int m_isHint = 0;
  int m_isSyncMsg = 0;
  int m_isReceiveOfflineMsg = 0;
  QString m_webTitle;
  QString m_webImagePath;
  QString m_webDesc;
  QString m_webUrl;
  quint64 m_originFileSize = 0;
  quint64 m_localTime = 0;
  int m_HandleResult = 0;
  int m_ReadStatus = 0;
  int m_Progress = 0;
  QString m_GroupId;
  QString m_FileFullPath;
  bool m_isSuccess = false;
  QString m_shareCard_Pn_Account;
  QString m_shareCard_Pn_ID;
  QString m_shareCard_Pn_Name;
  QString m_shareCard_Pn_Photourl;
  QString m_shareCard_Type;
  QString m_keyPointUuid;
  QString m_FileUuid;
  int m_reserved = 0;
};

// Has to follow the complete class at global scope. Code that looks the type up by name also needs
// qRegisterMetaType at run time.
Q_DECLARE_METATYPE(ChatMsgData)
