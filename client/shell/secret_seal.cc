#include "shell/secret_seal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "shell/app_dir.h"

namespace {

const char kPrefix[] = "sealed1:";
const int kKeySize = 32;
const int kNonceSize = 12;
const int kTagSize = 16;

struct CipherFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

bool writeAll(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n <= 0)
      return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

// Makes the key file once, whoever comes first: the key is written to a
// private file of this thread and linked into place, so that no reader ever
// sees a partial key and a second maker keeps the first one's.
void makeKeyFile(const QByteArray& path) {
  unsigned char key[kKeySize];
  if (RAND_bytes(key, kKeySize) != 1)
    return;
  const QByteArray tmp =
      path + ".tmp." + QByteArray::number(::getpid()) + "." +
      QByteArray::number(quintptr(QThread::currentThreadId()));
  int fd =
      ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    return;
  const bool written = writeAll(fd, key, kKeySize) && ::fsync(fd) == 0;
  ::close(fd);
  if (written)
    ::link(tmp.constData(), path.constData());
  ::unlink(tmp.constData());
}

}  // namespace

SecretSeal& SecretSeal::instance() {
  static SecretSeal seal(getDataPath() + "keys/client.key");
  return seal;
}

SecretSeal::SecretSeal(const QString& keyFile) : keyFile_(keyFile) {}

bool SecretSeal::isSealed(const QString& text) {
  return text.startsWith(kPrefix);
}

bool SecretSeal::loadKeyLocked() {
  if (loaded_)
    return true;
  const QString folder = QFileInfo(keyFile_).absolutePath();
  QDir().mkpath(folder);
  ::chmod(QFile::encodeName(folder).constData(), 0700);
  const QByteArray path = QFile::encodeName(keyFile_);
  struct stat st;
  if (::stat(path.constData(), &st) != 0)
    makeKeyFile(path);
  int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  QByteArray key(kKeySize + 1, '\0');
  ssize_t n = ::read(fd, key.data(), key.size());
  ::close(fd);
  if (n != kKeySize)
    return false;
  key.truncate(kKeySize);
  key_ = key;
  loaded_ = true;
  return true;
}

QString SecretSeal::seal(const QString& clear) {
  if (clear.isEmpty())
    return QString();
  QByteArray key;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!loadKeyLocked()) {
      qWarning("SecretSeal: the key file cannot be made or read");
      return QString();
    }
    key = key_;
  }
  const QByteArray plain = clear.toUtf8();
  QByteArray out(kNonceSize + plain.size() + kTagSize, '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(out.data());
  if (RAND_bytes(nonce, kNonceSize) != 1)
    return QString();
  Cipher ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  if (!ctx ||
      EVP_EncryptInit_ex(
          ctx.get(), EVP_aes_256_gcm(), nullptr,
          reinterpret_cast<const unsigned char*>(key.constData()),
          nonce) != 1 ||
      EVP_EncryptUpdate(
          ctx.get(), nonce + kNonceSize, &len,
          reinterpret_cast<const unsigned char*>(plain.constData()),
          plain.size()) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), nonce + kNonceSize + len, &len) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize,
                          nonce + kNonceSize + plain.size()) != 1) {
    qWarning("SecretSeal: a value could not be sealed");
    return QString();
  }
  return QString(kPrefix) + QString::fromLatin1(out.toBase64());
}

QString SecretSeal::unseal(const QString& sealed) {
  auto fail = [] {
    qWarning("SecretSeal: a sealed value could not be opened");
    return QString();
  };
  if (!isSealed(sealed))
    return fail();
  const QByteArray text = sealed.mid(int(sizeof(kPrefix)) - 1).toLatin1();
  const auto decoded = QByteArray::fromBase64Encoding(
      text, QByteArray::AbortOnBase64DecodingErrors);
  // Only the canonical text of a sealing opens: no second spelling of it.
  if (!decoded || decoded.decoded.toBase64() != text ||
      decoded.decoded.size() < kNonceSize + kTagSize)
    return fail();
  const QByteArray& bytes = decoded.decoded;
  QByteArray key;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!loadKeyLocked())
      return fail();
    key = key_;
  }
  const int cipherSize = bytes.size() - kNonceSize - kTagSize;
  const auto* nonce = reinterpret_cast<const unsigned char*>(bytes.constData());
  QByteArray plain(cipherSize + 1, '\0');
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  QByteArray tag = bytes.right(kTagSize);
  Cipher ctx(EVP_CIPHER_CTX_new());
  int len = 0, last = 0;
  if (!ctx ||
      EVP_DecryptInit_ex(
          ctx.get(), EVP_aes_256_gcm(), nullptr,
          reinterpret_cast<const unsigned char*>(key.constData()),
          nonce) != 1 ||
      EVP_DecryptUpdate(ctx.get(), out, &len, nonce + kNonceSize, cipherSize) !=
          1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize,
                          tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), out + len, &last) != 1)
    return fail();
  plain.truncate(len + last);
  return QString::fromUtf8(plain.constData(), plain.size());
}
