#include "webrtc/system_wrappers/include/sort.h"

#include <cmath>
#include <limits>
#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

template <typename T, Type kType>
struct Element {
  typedef T type;
  static const Type kDataType = kType;
};

template <typename E>
class SortTest : public ::testing::Test {};

typedef ::testing::Types<Element<int8_t, TYPE_Word8>,
                         Element<uint8_t, TYPE_UWord8>,
                         Element<int16_t, TYPE_Word16>,
                         Element<uint16_t, TYPE_UWord16>,
                         Element<int32_t, TYPE_Word32>,
                         Element<uint32_t, TYPE_UWord32>,
                         Element<int64_t, TYPE_Word64>,
                         Element<uint64_t, TYPE_UWord64>,
                         Element<float, TYPE_Float32>,
                         Element<double, TYPE_Float64>>
    AllTypes;
TYPED_TEST_SUITE(SortTest, AllTypes);

// Each type is sorted by its own order: the extremes of the type, with
// negative values for signed types and the top bit set for unsigned ones, end
// up where a wrong element width or signedness would not put them.
TYPED_TEST(SortTest, SortsAscendingByTheElementType) {
  typedef typename TypeParam::type T;
  typedef std::numeric_limits<T> Limits;
  std::vector<T> data = {static_cast<T>(7),
                         Limits::max(),
                         static_cast<T>(1),
                         Limits::lowest(),
                         static_cast<T>(7),
                         static_cast<T>(0),
                         static_cast<T>(Limits::max() / 2 + 1)};
  std::vector<T> expected = {
      Limits::lowest(),  static_cast<T>(0),
      static_cast<T>(1), static_cast<T>(7),
      static_cast<T>(7), static_cast<T>(Limits::max() / 2 + 1),
      Limits::max()};
  if (std::is_signed<T>::value) {
    // lowest() sorts first already; 0 is then not the second value.
    data.push_back(static_cast<T>(-1));
    expected.insert(expected.begin() + 1, static_cast<T>(-1));
  }
  // A guard past the end must not move.
  data.push_back(Limits::lowest());
  EXPECT_EQ(0, Sort(data.data(), static_cast<uint32_t>(data.size() - 1),
                    TypeParam::kDataType));
  EXPECT_EQ(Limits::lowest(), data.back());
  data.pop_back();
  EXPECT_EQ(expected, data);
}

TEST(SortTest, NullDataFails) {
  EXPECT_EQ(-1, Sort(nullptr, 0, TYPE_Word32));
  EXPECT_EQ(-1, Sort(nullptr, 5, TYPE_Float64));
}

TEST(SortTest, NothingToSortSucceeds) {
  int32_t value = 3;
  EXPECT_EQ(0, Sort(&value, 0, TYPE_Word32));
  EXPECT_EQ(3, value);
}

TEST(SortTest, UnknownTypeSortsNothing) {
  int32_t data[] = {3, 1, 2};
  EXPECT_EQ(0, Sort(data, 3, static_cast<Type>(10)));
  EXPECT_EQ(3, data[0]);
  EXPECT_EQ(1, data[1]);
  EXPECT_EQ(2, data[2]);
}

// NaN has no place in the order; it goes last instead of upsetting the sort.
TEST(SortTest, NaNsGoLast) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> data;
  for (int i = 0; i < 40; ++i) {
    data.push_back(i % 3 == 0 ? nan : 40.0 - i);
  }
  data.push_back(-inf);
  data.push_back(inf);
  ASSERT_EQ(
      0, Sort(data.data(), static_cast<uint32_t>(data.size()), TYPE_Float64));
  size_t finite = 0;
  while (finite < data.size() && !std::isnan(data[finite]))
    ++finite;
  EXPECT_EQ(28u, finite);  // 26 numbers and the two infinities.
  EXPECT_EQ(-inf, data.front());
  EXPECT_EQ(inf, data[finite - 1]);
  for (size_t i = 1; i < finite; ++i)
    EXPECT_LE(data[i - 1], data[i]);
  for (size_t i = finite; i < data.size(); ++i)
    EXPECT_TRUE(std::isnan(data[i]));

  float floats[] = {2.0f, std::numeric_limits<float>::quiet_NaN(), -1.0f};
  ASSERT_EQ(0, Sort(floats, 3, TYPE_Float32));
  EXPECT_EQ(-1.0f, floats[0]);
  EXPECT_EQ(2.0f, floats[1]);
  EXPECT_TRUE(std::isnan(floats[2]));
}

}  // namespace
}  // namespace webrtc
