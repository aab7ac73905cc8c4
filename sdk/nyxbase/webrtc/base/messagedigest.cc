/*
 * Computes digests and HMACs in one call, as raw bytes or as hexadecimal text, with OpenSSLDigest
 * doing the hashing. The overloads that take an algorithm name create a digest on the stack and
 * hand it to the overload that takes a MessageDigest, or drive it directly. The string forms wrap
 * these and turn failure into empty text. All of them rely on Finish resetting the digest, which
 * lets one object serve several hashes in a row.
 */
#include "webrtc/base/messagedigest.h"

#include <string.h>

#include <memory>

#include "webrtc/base/openssldigest.h"
#include "webrtc/base/stringencode.h"

namespace rtc {

const char DIGEST_MD5[] = "md5";
const char DIGEST_SHA_1[] = "sha-1";
const char DIGEST_SHA_224[] = "sha-224";
const char DIGEST_SHA_256[] = "sha-256";
const char DIGEST_SHA_384[] = "sha-384";
const char DIGEST_SHA_512[] = "sha-512";

namespace {
// HMAC's block is fixed at 64 bytes, which only fits digests up to 32 bytes.
const size_t kBlockSize = 64;
// Bounds the inner hash and MAC buffers below, so raising it alone would also admit digests that
// the fixed 64-byte block does not suit.
const size_t kMaxHmacDigestSize = 32;
}  // namespace

MessageDigest* MessageDigestFactory::Create(const std::string& alg) {
  return new OpenSSLDigest(alg);
}

bool IsFips180DigestAlgorithm(const std::string& alg) {
  return alg == DIGEST_SHA_1 || alg == DIGEST_SHA_224 ||
         alg == DIGEST_SHA_256 || alg == DIGEST_SHA_384 ||
         alg == DIGEST_SHA_512;
}

bool GetDigestSize(const std::string& alg, size_t* size) {
  return OpenSSLDigest::GetDigestSize(alg, size);
}

// Anything already fed to the digest since its last Finish becomes part of the result, so pass it
// in with nothing pending.
std::string ComputeDigest(MessageDigest* digest, const std::string& input) {
  unsigned char output[MessageDigest::kMaxSize];
  digest->Update(input.data(), input.size());
  size_t len = digest->Finish(output, sizeof(output));
  return hex_encode(reinterpret_cast<const char*>(output), len);
}

size_t ComputeDigest(const std::string& alg,
                     const void* input,
                     size_t in_len,
                     void* output,
                     size_t out_len) {
  OpenSSLDigest digest(alg);
  // Rejected before any hashing, so the output stays untouched. For example, sha-256 needs at
  // least 32 bytes of room.
  if (digest.Size() == 0 || out_len < digest.Size())
    return 0;
  digest.Update(input, in_len);
  return digest.Finish(output, out_len);
}

bool ComputeDigest(const std::string& alg,
                   const std::string& input,
                   std::string* output) {
  OpenSSLDigest digest(alg);
  if (digest.Size() == 0) {
    // Cleared so that a reused string does not keep an earlier digest after a failure.
    output->clear();
    return false;
  }
  *output = ComputeDigest(&digest, input);
  return true;
}

std::string ComputeDigest(const std::string& alg, const std::string& input) {
  std::string output;
  ComputeDigest(alg, input, &output);
  return output;
}

std::string MD5(const std::string& input) {
  return ComputeDigest(DIGEST_MD5, input);
}

// Computes H((K ^ 0x5C) || H((K ^ 0x36) || input)), where K is the key brought to 64 bytes. The
// digest must have nothing pending, or those bytes would enter the first hash.
size_t ComputeHmac(MessageDigest* digest,
                   const void* key,
                   size_t key_len,
                   const void* input,
                   size_t in_len,
                   void* output,
                   size_t out_len) {
  const size_t digest_len = digest->Size();
  // Checking the output size first keeps a too-short buffer from leaving
  // |digest| holding half a computation.
  if (digest_len == 0 || digest_len > kMaxHmacDigestSize ||
      out_len < digest_len) {
    return 0;
  }

  unsigned char key_block[kBlockSize] = {0};
  // A 100-byte key with sha-256 becomes its 32-byte digest followed by 32 zeros, while a key of
  // exactly 64 bytes is used as it is. The zeros come from the block's initializer.
  if (key_len > kBlockSize) {
    digest->Update(key, key_len);
    digest->Finish(key_block, sizeof(key_block));
  } else if (key_len > 0) {
    memcpy(key_block, key, key_len);
  }

  unsigned char pad[kBlockSize];
  for (size_t i = 0; i < kBlockSize; ++i)
    pad[i] = key_block[i] ^ 0x36;
  unsigned char inner[kMaxHmacDigestSize];
  digest->Update(pad, kBlockSize);
  digest->Update(input, in_len);
  // Besides storing the inner hash, this resets the digest so that the outer hash starts empty.
  digest->Finish(inner, sizeof(inner));

  for (size_t i = 0; i < kBlockSize; ++i)
    pad[i] = key_block[i] ^ 0x5C;
  digest->Update(pad, kBlockSize);
  // Uses the real digest length rather than the buffer size: sha-1 fills 20 of the 32 bytes, and
  // the rest is uninitialized.
  digest->Update(inner, digest_len);
  return digest->Finish(output, out_len);
}

size_t ComputeHmac(const std::string& alg,
                   const void* key,
                   size_t key_len,
                   const void* input,
                   size_t in_len,
                   void* output,
                   size_t out_len) {
  OpenSSLDigest digest(alg);
  return ComputeHmac(&digest, key, key_len, input, in_len, output, out_len);
}

bool ComputeHmac(const std::string& alg,
                 const std::string& key,
                 const std::string& input,
                 std::string* output) {
  // Large enough for every digest ComputeHmac accepts, so a length of 0 cannot come from a short
  // buffer.
  unsigned char mac[kMaxHmacDigestSize];
  size_t len = ComputeHmac(alg, key.data(), key.size(), input.data(),
                           input.size(), mac, sizeof(mac));
  *output = hex_encode(reinterpret_cast<const char*>(mac), len);
  return len > 0;
}

std::string ComputeHmac(const std::string& alg,
                        const std::string& key,
                        const std::string& input) {
  std::string output;
  ComputeHmac(alg, key, input, &output);
  return output;
}

}  // namespace rtc
