#pragma once

// The one protector of the secrets the client stores (the remembered
// password, the RTSP camera's password): AES-256-GCM under a per-user key
// file of 32 random bytes, 0600, made once on first use. A sealed text is
// "sealed1:" and the Base64 of nonce (12 bytes), cipher text and tag (16).
// Safe to use from several threads.

#include <mutex>

#include <QByteArray>
#include <QString>

class SecretSeal {
 public:
  // The seal of the data root's keys/client.key.
  static SecretSeal& instance();

  explicit SecretSeal(const QString& keyFile);

  // The sealed form of |clear|; empty text for empty text, or (with one log
  // line) when the key cannot be had.
  QString seal(const QString& clear);
  // The clear text of a sealed text; empty text and one log line for one
  // it cannot open (not sealed, damaged, or sealed under another key).
  QString unseal(const QString& sealed);

  static bool isSealed(const QString& text);

 private:
  // Reads the key file, making it when there is none. Under |mutex_|.
  bool loadKeyLocked();

  const QString keyFile_;
  std::mutex mutex_;
  bool loaded_ = false;
  QByteArray key_;
};
