/*
 * Checks the digest and HMAC helpers against known answers, sending every table row through the
 * string-returning, bool-returning and raw-buffer forms so that they can't drift apart. Expected
 * values are lowercase hex, and raw output goes through hex_encode before it is compared. Failure
 * looks alike across the forms: a length of 0, false, or an empty string. Several tests run one
 * MessageDigest object through more than one message, because Finish and the HMAC helpers must
 * leave it ready for the next.
 */
#include "webrtc/base/messagedigest.h"

#include <string.h>

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "webrtc/base/stringencode.h"

namespace rtc {
namespace {

// These are 56 characters, or 448 bits. MD5-style padding needs at least 9 more bytes (a marker
// and an 8-byte length), and 56 + 9 = 65 exceeds a 64-byte block, so for SHA-1 and SHA-256 the
// padding spills into a second block.
const char k448BitMessage[] =
    "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";

struct DigestCase {
  const char* alg;
  // A std::string rather than a pointer, so that a row can build a million-byte input and carry
  // its length.
  std::string input;
  // Two lowercase digits per digest byte, so the string also gives the expected size.
  const char* hex;
};

// RFC 1321 (MD5) and FIPS 180 examples, plus "abc" for the remaining
// algorithms.
const DigestCase kDigestCases[] = {
    {"md5", "", "d41d8cd98f00b204e9800998ecf8427e"},
    {"md5", "a", "0cc175b9c0f1b6a831c399e269772661"},
    {"md5", "abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"md5", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"md5", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"md5", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"md5",
     "1234567890123456789012345678901234567890123456789012345678901234567890"
     "1234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {"sha-1", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"sha-1", k448BitMessage, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {"sha-1", std::string(1000000, 'a'),
     "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    {"sha-256", "abc",
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"sha-256", k448BitMessage,
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"sha-256", std::string(1000000, 'a'),
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    {"sha-224", "abc",
     "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
    {"sha-384", "abc",
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072b"
     "a1e7cc2358baeca134c825a7"},
    {"sha-512", "abc",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a"
     "274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
};

TEST(MessageDigestTest, KnownDigestsInEveryForm) {
  for (const auto& c : kDigestCases) {
    // Cut to 20 characters, since the longest inputs hold a million bytes and would flood a
    // failure report.
    SCOPED_TRACE(std::string(c.alg) + " of " + c.input.substr(0, 20));
    EXPECT_EQ(c.hex, ComputeDigest(c.alg, c.input));

    // Starts non-empty to show that the call replaces the old contents instead of appending to
    // them.
    std::string out = "junk";
    EXPECT_TRUE(ComputeDigest(c.alg, c.input, &out));
    EXPECT_EQ(c.hex, out);

    unsigned char buf[MessageDigest::kMaxSize];
    size_t len =
        ComputeDigest(c.alg, c.input.data(), c.input.size(), buf, sizeof(buf));
    // The expected length comes from the hex text: 32 digits for md5 give 16 bytes, 128 for
    // sha-512 give 64.
    EXPECT_EQ(strlen(c.hex) / 2, len);
    EXPECT_EQ(c.hex, hex_encode(reinterpret_cast<char*>(buf), len));
  }
}

TEST(MessageDigestTest, Md5OfText) {
  EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", MD5(""));
  EXPECT_EQ("f96b697d7cb7938d525a2f31aaf161d0", MD5("message digest"));
  // Every byte counts, a zero byte included.
  EXPECT_EQ(ComputeDigest("md5", std::string("a\0b", 3)),
            MD5(std::string("a\0b", 3)));
  // Guards against both sides of the comparison above stopping at the zero byte: they would still
  // agree with each other, but the result would then equal the digest of "a". The explicit length
  // 3 keeps the string constructor from stopping there too.
  EXPECT_NE(MD5("a"), MD5(std::string("a\0b", 3)));
}

// Asks for the size twice, by name and from a created object, since callers may size their buffers
// by either and the two must agree.
TEST(MessageDigestTest, SizesAndFamilies) {
  struct Case {
    const char* alg;
    size_t size;
    bool fips180;
  } const kCases[] = {
      {"md5", 16, false},    {"sha-1", 20, true},   {"sha-224", 28, true},
      {"sha-256", 32, true}, {"sha-384", 48, true}, {"sha-512", 64, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.alg);
    // Zero is no valid size in the table, so a call that returned true without writing would be
    // caught.
    size_t size = 0;
    EXPECT_TRUE(GetDigestSize(c.alg, &size));
    EXPECT_EQ(c.size, size);
    std::unique_ptr<MessageDigest> digest(MessageDigestFactory::Create(c.alg));
    EXPECT_EQ(c.size, digest->Size());
    EXPECT_EQ(c.fips180, IsFips180DigestAlgorithm(c.alg));
  }
}

TEST(MessageDigestTest, UnknownNamesGiveNothing) {
  // Names are exact: other spellings of known hashes are unknown too.
  for (const char* alg :
       {"", "MD5", "SHA-1", "sha1", "sha256", "sha-3", "md5 ", "ripemd160"}) {
    SCOPED_TRACE(alg);
    size_t size = 99;
    EXPECT_FALSE(GetDigestSize(alg, &size));
    EXPECT_FALSE(IsFips180DigestAlgorithm(alg));

    // A failed call must empty the string, so that a caller who ignores the return value can't
    // take old text for a digest.
    std::string out = "junk";
    EXPECT_FALSE(ComputeDigest(alg, "abc", &out));
    EXPECT_EQ("", out);
    EXPECT_EQ("", ComputeDigest(alg, "abc"));
    unsigned char buf[MessageDigest::kMaxSize];
    // The buffer has room for the largest digest, so the 0 comes from the name and not from lack
    // of space.
    EXPECT_EQ(0u, ComputeDigest(alg, "abc", 3, buf, sizeof(buf)));

    // Create yields an object even for an unknown name, which is why it is used here without a
    // null test. That object has size 0, accepts Update and finishes with 0 bytes.
    std::unique_ptr<MessageDigest> digest(MessageDigestFactory::Create(alg));
    EXPECT_EQ(0u, digest->Size());
    digest->Update("abc", 3);
    EXPECT_EQ(0u, digest->Finish(buf, sizeof(buf)));

    EXPECT_EQ(0u, ComputeHmac(alg, "k", 1, "abc", 3, buf, sizeof(buf)));
    EXPECT_FALSE(ComputeHmac(alg, "k", "abc", &out));
    EXPECT_EQ("", out);
    EXPECT_EQ("", ComputeHmac(alg, "k", "abc"));
  }
}

TEST(MessageDigestTest, ShortBufferGivesNothing) {
  unsigned char buf[32];
  // A digest is refused rather than truncated: sha-256 needs 32 bytes, so 31 gives 0 and 32
  // succeeds.
  EXPECT_EQ(0u, ComputeDigest("sha-256", "abc", 3, buf, 31));
  EXPECT_EQ(32u, ComputeDigest("sha-256", "abc", 3, buf, 32));
  std::unique_ptr<MessageDigest> digest(MessageDigestFactory::Create("md5"));
  digest->Update("abc", 3);
  // The stated length counts, not the array behind it: buf holds 32 bytes, but 15 is one short of
  // an md5 digest.
  EXPECT_EQ(0u, digest->Finish(buf, 15));
}

// The object starts over after Finish, and feeding in pieces equals feeding
// the whole.
TEST(MessageDigestTest, PiecesAndReuse) {
  std::unique_ptr<MessageDigest> digest(
      MessageDigestFactory::Create("sha-256"));
  const std::string kWhole = k448BitMessage;
  // Cutting at 0 makes the first piece empty and cutting at 56 makes the second one empty, so
  // zero-length updates are covered as well as splits inside the text.
  for (size_t cut : {size_t{0}, size_t{1}, size_t{27}, kWhole.size()}) {
    SCOPED_TRACE(cut);
    digest->Update(kWhole.data(), cut);
    digest->Update(kWhole.data() + cut, kWhole.size() - cut);
    unsigned char buf[32];
    // ASSERT rather than EXPECT, because after a failed Finish the uninitialised buf would be read
    // below.
    ASSERT_EQ(32u, digest->Finish(buf, sizeof(buf)));
    EXPECT_EQ(
        "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
        hex_encode(reinterpret_cast<char*>(buf), sizeof(buf)));
  }
  // Reuses the object after four finished messages. Leftover state from any of them would change
  // this digest of "abc".
  EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
            ComputeDigest(digest.get(), "abc"));
}

// Key and data are std::string so that rows can use long runs of one byte, including values above
// 0x7f.
struct HmacCase {
  const char* alg;
  std::string key;
  std::string data;
  // The complete MAC in hex, as long as the digest of the named algorithm.
  const char* hex;
};

// RFC 2202 (HMAC-MD5, HMAC-SHA1) and RFC 4231 cases 1-2 (HMAC-SHA256).
// Cases 6 and 7 use an 80-byte key, longer than the block, which is hashed
// first. Truncation (case 5) is the caller's business: the full MAC is
// compared.
const HmacCase kHmacCases[] = {
    {"md5", std::string(16, '\x0b'), "Hi There",
     "9294727a3638bb1c13f48ef8158bfc9d"},
    {"md5", "Jefe", "what do ya want for nothing?",
     "750c783e6ab0b503eaa86e310a5db738"},
    {"md5", std::string(16, '\xaa'), std::string(50, '\xdd'),
     "56be34521d144c88dbb8c733f0e8b3f6"},
    {"md5",
     "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12"
     "\x13\x14\x15\x16\x17\x18\x19",
     std::string(50, '\xcd'), "697eaf0aca3a3aea3a75164746ffaa79"},
    {"md5", std::string(16, '\x0c'), "Test With Truncation",
     "56461ef2342edc00f9bab995690efd4c"},
    {"md5", std::string(80, '\xaa'),
     "Test Using Larger Than Block-Size Key - Hash Key First",
     "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
    {"md5", std::string(80, '\xaa'),
     "Test Using Larger Than Block-Size Key and Larger Than One Block-Size "
     "Data",
     "6f630fad67cda0ee1fb1f562db3aa53e"},
    {"sha-1", std::string(20, '\x0b'), "Hi There",
     "b617318655057264e28bc0b6fb378c8ef146be00"},
    {"sha-1", "Jefe", "what do ya want for nothing?",
     "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
    {"sha-1", std::string(20, '\xaa'), std::string(50, '\xdd'),
     "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
    {"sha-1",
     "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12"
     "\x13\x14\x15\x16\x17\x18\x19",
     std::string(50, '\xcd'), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
    {"sha-1", std::string(20, '\x0c'), "Test With Truncation",
     "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
    {"sha-1", std::string(80, '\xaa'),
     "Test Using Larger Than Block-Size Key - Hash Key First",
     "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
    {"sha-1", std::string(80, '\xaa'),
     "Test Using Larger Than Block-Size Key and Larger Than One Block-Size "
     "Data",
     "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    {"sha-256", std::string(20, '\x0b'), "Hi There",
     "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
    {"sha-256", "Jefe", "what do ya want for nothing?",
     "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
};

TEST(MessageDigestTest, HmacKnownAnswersInEveryForm) {
  for (const auto& c : kHmacCases) {
    SCOPED_TRACE(std::string(c.alg) + " with " + c.data);
    EXPECT_EQ(c.hex, ComputeHmac(c.alg, c.key, c.data));

    // One string serves as output here, while the raw form below is checked by the length it
    // returns as well: a wrong len would change the hex text.
    std::string out;
    EXPECT_TRUE(ComputeHmac(c.alg, c.key, c.data, &out));
    EXPECT_EQ(c.hex, out);

    // Enough for the table's longest MAC, the 32 bytes of sha-256.
    unsigned char buf[32];
    size_t len = ComputeHmac(c.alg, c.key.data(), c.key.size(), c.data.data(),
                             c.data.size(), buf, sizeof(buf));
    EXPECT_EQ(c.hex, hex_encode(reinterpret_cast<char*>(buf), len));

    // The same digest object serves twice in a row.
    std::unique_ptr<MessageDigest> digest(MessageDigestFactory::Create(c.alg));
    // The second round repeats the same input. It fails if the first leaves key or data bytes in
    // the digest.
    for (int round = 0; round < 2; ++round) {
      len = ComputeHmac(digest.get(), c.key.data(), c.key.size(), c.data.data(),
                        c.data.size(), buf, sizeof(buf));
      EXPECT_EQ(c.hex, hex_encode(reinterpret_cast<char*>(buf), len));
    }
  }
}

TEST(MessageDigestTest, HmacKeyOfExactlyOneBlockIsNotHashed) {
  // A 64-byte key is used as it stands; hashing it would change the MAC.
  const std::string key64(64, 'k');
  // The raw 20-byte SHA-1 of the key, not its hex form, because raw bytes are what HMAC
  // substitutes for a long key.
  const std::string hashed_key = [&] {
    unsigned char d[20];
    ComputeDigest("sha-1", key64.data(), key64.size(), d, sizeof(d));
    return std::string(reinterpret_cast<char*>(d), sizeof(d));
  }();
  // The 20-byte key is shorter than a block and is used directly. If the 64-byte key were hashed
  // first, both calls would therefore work with the same key and give equal MACs.
  EXPECT_NE(ComputeHmac("sha-1", key64, "data"),
            ComputeHmac("sha-1", hashed_key, "data"));
  // A 65-byte key is hashed first, so it equals the MAC under its digest.
  const std::string key65(65, 'k');
  unsigned char d[20];
  ComputeDigest("sha-1", key65.data(), key65.size(), d, sizeof(d));
  // One byte over the block switches to the hashed key, so together the two checks pin the limit
  // between 64 and 65 bytes.
  EXPECT_EQ(ComputeHmac("sha-1", key65, "data"),
            ComputeHmac("sha-1", std::string(reinterpret_cast<char*>(d), 20),
                        "data"));
}

// The digests of 48 and 64 bytes exceed 32, half of a 64-byte block, and are refused although the
// buffer has room. The 28 bytes of sha-224 stay below it and give 56 hex digits.
TEST(MessageDigestTest, HmacRefusesDigestsLongerThanHalfABlock) {
  for (const char* alg : {"sha-384", "sha-512"}) {
    SCOPED_TRACE(alg);
    unsigned char buf[MessageDigest::kMaxSize];
    EXPECT_EQ(0u, ComputeHmac(alg, "key", 3, "data", 4, buf, sizeof(buf)));
    std::string out = "junk";
    // No MAC is no success.
    EXPECT_FALSE(ComputeHmac(alg, "key", "data", &out));
    EXPECT_EQ("", out);
    EXPECT_EQ("", ComputeHmac(alg, "key", "data"));
  }
  // sha-224 fits and works.
  EXPECT_EQ(56u, ComputeHmac("sha-224", "key", "data").size());
}

TEST(MessageDigestTest, HmacIntoShortBufferLeavesDigestUsable) {
  std::unique_ptr<MessageDigest> digest(MessageDigestFactory::Create("sha-1"));
  unsigned char buf[20];
  // A sha-1 MAC takes 20 bytes, so 19 is one too few. The refusal must leave the object as if new,
  // which the plain digest of "abc" then shows.
  EXPECT_EQ(0u, ComputeHmac(digest.get(), "key", 3, "data", 4, buf, 19));
  // Nothing of the refused HMAC may linger in the object.
  EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d",
            ComputeDigest(digest.get(), "abc"));
}

}  // namespace
}  // namespace rtc
