#pragma once

// The account platform's request forms and reply readers: pure functions
// of their texts, so that the handle only sends and emits. A reader never
// throws or crashes on any body; a value of another kind counts as
// missing.

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "http/http_records.h"

// The platform's User-Agent of the environment requests (trailing blank
// included) and the address book's form of it.
extern const char kAccountUserAgent[];
extern const char kAddressBookUserAgent[];

// The Date header: |instant| in local time with its offset, to the second,
// "Z" for a zero offset (2026-12-19T15:04:05+08:00).
QString accountDateText(const QDateTime& instant);

// The Authorization header: lower-case hex MD5 of Date + a + b in the
// locale's 8-bit encoding.
QString accountSignature(const QString& date, const QString& a, const QString& b);

// The lower-case hex MD5 of |text| in the locale's 8-bit encoding.
QString md5HexLocal8Bit(const QString& text);

// |text| as a JSON string literal, quotes included.
QString jsonStringLiteral(const QString& text);

// {"<loginWith>":"<userName>", "Password":"<md5 of password>"}
QByteArray signInBody(const QString& loginWith,
                      const QString& userName,
                      const QString& password);
// {"CodeId":"<code>"}
QByteArray qrCodeBody(const QString& code);

// The account id as the platform's queries take it: every "@20" removed.
QString withoutAt20(QString userId);

// |address| with an http: scheme replaced by https:.
QString httpsAddress(const QString& address);

// Reads an environment reply into |env|: the ids replace the old ones,
// the four address lists are replaced by the reply's. False for a body
// that is not a JSON object or a status other than "000000".
bool parseEnvironment(const QString& body, PBS_UserInfo& env);

enum class SignInReply {
  kIgnored,   // not JSON or no "StatusCode": nothing is emitted
  kRefused,   // |code| and |message| say why
  kAccepted,  // |record| is the fresh signed-in record
};
SignInReply parseSignIn(const QString& body,
                        PBS_UserInfo& record,
                        QString& code,
                        QString& message);

// The SDK token of a token reply; empty when there is none.
QString parseSdkToken(const QString& body);

// Reads a QR-code reply into |result| (the caller starts it empty).
void parseQrCodeQuery(const QString& body, QMap<QString, QString>& result);

// The local name of the photo at |address|: the last segment of its path,
// decoded. Empty (refused) when it is empty, ".", or holds a separator,
// "..", or a control character.
QString headFileName(const QString& address);

// The address book's body with |now|'s local time as the request time.
QByteArray addressBookBody(const QString& userId, const QDateTime& now);

QByteArray disconnectBody(const QString& appId,
                          const QString& confId,
                          const QString& memberId,
                          const QString& userName,
                          int idType,
                          const QString& selfUserId);
QByteArray durationBody(const QString& appId,
                        const QString& confId,
                        int maxDuration,
                        int minDuration,
                        const QString& selfUserId);
// The duration service on port 5010 of |base|'s host; invalid when |base|
// is not an address.
QUrl durationAddress(const QString& base);

QByteArray feedbackBody(int category,
                        const QString& content,
                        const QStringList& photos);

// False when nothing is to be emitted (not JSON, no "statusCode").
bool parseDisconnectReply(const QString& body, QString& code, QString& message);
// False for a body that is not JSON; else |result| is 0 or -1.
bool parseDurationReply(const QString& body, int& result);
// False for a body that is not JSON; else |feedbackId| or -1.
bool parseFeedbackReply(const QString& body, int& feedbackId);
// "StatusCode" and "StatusMsg" of an upload reply; empty when the body is
// not a JSON object.
void parseUploadReply(const QByteArray& body, QString& status, QString& message);
