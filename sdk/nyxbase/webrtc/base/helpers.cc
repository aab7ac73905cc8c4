#include "webrtc/base/helpers.h"

#include <limits.h>
#include <openssl/rand.h>

#include <memory>

#include "webrtc/base/checks.h"
#include "webrtc/base/logging.h"

namespace rtc {

namespace {

const char kBase64[64] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K',
                          'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V',
                          'W', 'X', 'Y', 'Z', 'a', 'b', 'c', 'd', 'e', 'f', 'g',
                          'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r',
                          's', 't', 'u', 'v', 'w', 'x', 'y', 'z', '0', '1', '2',
                          '3', '4', '5', '6', '7', '8', '9', '+', '/'};

// OpenSSL's generator seeds itself from the system and is thread-safe.
class SecureRandomGenerator : public RandomGenerator {
 public:
  bool Init(const void*, size_t) override { return true; }
  bool Generate(void* buf, size_t len) override {
    unsigned char* out = static_cast<unsigned char*>(buf);
    // RAND_bytes takes an int count.
    while (len > 0) {
      int chunk = len > INT_MAX ? INT_MAX : static_cast<int>(len);
      if (RAND_bytes(out, chunk) != 1)
        return false;
      out += chunk;
      len -= static_cast<size_t>(chunk);
    }
    return true;
  }
};

RandomGenerator* g_test_generator = nullptr;

RandomGenerator& Rng() {
  RandomGenerator* test = __atomic_load_n(&g_test_generator, __ATOMIC_ACQUIRE);
  if (test)
    return *test;
  // Created on first use and kept for the life of the process, so that
  // identifiers can still be made while other statics are torn down.
  static RandomGenerator* secure = new SecureRandomGenerator();
  return *secure;
}

}  // namespace

RandomGenerator* SetRandomGeneratorForTesting(RandomGenerator* generator) {
  return __atomic_exchange_n(&g_test_generator, generator, __ATOMIC_ACQ_REL);
}

bool InitRandom(int seed) {
  return InitRandom(reinterpret_cast<const char*>(&seed), sizeof(seed));
}

bool InitRandom(const char* seed, size_t len) {
  if (!Rng().Init(seed, len)) {
    LOG(LS_ERROR) << "Failed to init random generator!";
    return false;
  }
  return true;
}

std::string CreateRandomString(size_t len) {
  std::string str;
  CreateRandomString(len, &str);
  return str;
}

bool CreateRandomString(size_t len, std::string* str) {
  return CreateRandomString(len, kBase64, sizeof(kBase64), str);
}

bool CreateRandomString(size_t len,
                        const char* table,
                        int table_size,
                        std::string* str) {
  str->clear();
  // Nothing to draw from: no byte could be mapped to a character.
  if (table_size <= 0)
    return false;
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[len]);
  if (!Rng().Generate(bytes.get(), len)) {
    LOG(LS_ERROR) << "Failed to generate random string!";
    return false;
  }
  str->reserve(len);
  for (size_t i = 0; i < len; ++i)
    str->push_back(table[bytes[i] % table_size]);
  return true;
}

uint32_t CreateRandomId() {
  uint32_t id;
  bool generated = Rng().Generate(&id, sizeof(id));
  if (!generated)
    LOG(LS_ERROR) << "Failed to generate random id!";
  // Transaction ids, SSRCs and the like must be unpredictable; going on with
  // a fixed value would hand out colliding, guessable identifiers.
  RTC_CHECK(generated);
  return id;
}

uint64_t CreateRandomId64() {
  uint64_t high = CreateRandomId();
  return (high << 32) | CreateRandomId();
}

uint32_t CreateRandomNonZeroId() {
  uint32_t id;
  do {
    id = CreateRandomId();
  } while (id == 0);
  return id;
}

}  // namespace rtc
