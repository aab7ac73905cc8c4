#include "webrtc/system_wrappers/include/aligned_malloc.h"

#include <stdint.h>
#include <string.h>

#include <memory>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

struct AllocCase {
  size_t size;
  size_t alignment;
  bool valid;
};

const AllocCase kAllocCases[] = {
    {100, 16, true},
    {100, 64, true},
    {1, 1, true},  // Header itself unaligned: alignments below a pointer's.
    {3, 2, true},
    {7, 4, true},
    {4096, 4096, true},
    {100, 24, false},  // Not a power of two.
    {0, 16, false},
    {100, 0, false},
    {SIZE_MAX, 16, false},  // The header and padding would wrap the size.
    {SIZE_MAX - 8, 8, false},
};

class AlignedMallocTest : public ::testing::TestWithParam<AllocCase> {};

TEST_P(AlignedMallocTest, AlignsAndRecordsTheWholeStartAddress) {
  const AllocCase& c = GetParam();
  void* block = AlignedMalloc(c.size, c.alignment);
  if (!c.valid) {
    EXPECT_EQ(nullptr, block);
    return;
  }
  ASSERT_NE(nullptr, block);
  uintptr_t aligned = reinterpret_cast<uintptr_t>(block);
  EXPECT_EQ(0u, aligned % c.alignment);

  // The word before the block holds the malloc start of a 64-bit address
  // space, at most one alignment step plus the word itself below.
  uintptr_t start;
  memcpy(&start, reinterpret_cast<void*>(aligned - sizeof(uintptr_t)),
         sizeof(start));
  EXPECT_LE(start + sizeof(uintptr_t), aligned);
  EXPECT_LT(aligned - start, sizeof(uintptr_t) + c.alignment);

  // Every byte asked for is usable, and the record survives writing them.
  memset(block, 0xA5, c.size);
  uintptr_t start_after;
  memcpy(&start_after, reinterpret_cast<void*>(aligned - sizeof(uintptr_t)),
         sizeof(start_after));
  EXPECT_EQ(start, start_after);
  AlignedFree(block);
}

INSTANTIATE_TEST_SUITE_P(Sizes,
                         AlignedMallocTest,
                         ::testing::ValuesIn(kAllocCases));

TEST(AlignedFreeTest, AcceptsNullAndTypedBlocks) {
  AlignedFree(nullptr);
  std::unique_ptr<int16_t, AlignedFreeDeleter> samples(
      AlignedMalloc<int16_t>(480 * sizeof(int16_t), 64));
  ASSERT_TRUE(samples);
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(samples.get()) % 64);
  samples.get()[479] = 7;
}

}  // namespace
}  // namespace webrtc
