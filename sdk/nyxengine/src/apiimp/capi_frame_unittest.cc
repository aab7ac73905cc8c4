/*
 * Checks the shared C helpers: text and array copy-out, the argument-check macros, and the init
 * and uninit of module adapters. The copy tests run tables of capacities and look at the returned
 * code, the updated size and the bytes left untouched. The check tests read captured log lines,
 * and the adapter tests drive a small module, table and adapter through the real registry
 * templates, with the fake engine's working flag deciding whether an uninit is let through.
 */
#include "src/apiimp/capi_frame.h"

#include <string.h>

#include <list>
#include <string>

#include "gtest/gtest.h"
#include "src/apiimp/testing/fake_engine.h"
#include "src/nyxbase/testing/sdk_log_capture.h"

// The check macros expand to this name; the log test looks for it in the failure line.
#define NYX_CAPI_SOURCE "frame_test"

namespace rtcimp {
namespace {

using rtcbase::testing::SdkLogCapture;
using testing::FakeEngine;

struct CopyCase {
  const char* name;
  unsigned int size;
  int result;
  unsigned int written;
  const char* text;
};

// "abcd" into buffers around its length; the buffer is always terminated.
TEST(StringCpp2CTest, TerminatesInsideTheBuffer) {
  // At capacity 4 one byte goes to the terminator, so room is 3: "abc" is written, size becomes 3,
  // and 4 < 4 is false, which gives 1019.
  const CopyCase cases[] = {
      {"bigger by one", 5, 0, 4, "abcd"},
      {"much bigger", 16, 0, 4, "abcd"},
      {"exact fit", 4, 1019, 3, "abc"},
      {"shorter", 2, 1019, 1, "a"},
      {"one byte", 1, 1019, 0, ""},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // One byte longer than the largest capacity, 16, so that buffer[16] exists as the guard byte
    // checked below.
    char buffer[17];
    memset(buffer, 'x', sizeof(buffer));
    unsigned int size = c.size;
    EXPECT_EQ(c.result, StringCpp2C("abcd", buffer, size));
    EXPECT_EQ(c.written, size);
    EXPECT_STREQ(c.text, buffer);
    // Nothing past the caller's buffer is touched.
    EXPECT_EQ('x', buffer[c.size]);
  }
}

TEST(StringCpp2CTest, NullBufferAndZeroSize) {
  unsigned int size = 8;
  EXPECT_EQ(1008, StringCpp2C("abcd", nullptr, size));
  EXPECT_EQ(8u, size);
  char one = 'x';
  size = 0;
  // With capacity 0 there is no room even for the terminator, so the byte keeps its 'x'; capacity
  // 1 is enough for the empty text, as 0 < 1.
  EXPECT_EQ(1019, StringCpp2C("abcd", &one, size));
  EXPECT_EQ(0u, size);
  EXPECT_EQ('x', one);
  size = 1;
  EXPECT_EQ(0, StringCpp2C("", &one, size));
  EXPECT_EQ('\0', one);
}

TEST(CopyTextFieldTest, CutsAndTerminatesAndReadsBounded) {
  char field[4];
  CopyTextField("abcdef", field);
  EXPECT_STREQ("abc", field);
  CopyTextField("", field);
  EXPECT_STREQ("", field);
  const char full[4] = {'w', 'x', 'y', 'z'};
  EXPECT_EQ("wxyz", TextOfField(full));
}

struct ArrayCase {
  const char* name;
  unsigned int capacity;
  unsigned int written;
};

TEST(CopyArrayOutTest, CutsSilentlyToTheCapacity) {
  const std::list<int> five = {1, 2, 3, 4, 5};
  const ArrayCase cases[] = {
      {"smaller array", 3, 3}, {"exact", 5, 5}, {"bigger", 8, 5}, {"none", 0, 0}};
  for (const ArrayCase& c : cases) {
    SCOPED_TRACE(c.name);
    int array[8] = {0};
    unsigned int count = c.capacity;
    EXPECT_EQ(0, CopyArrayOut(five, &count, array,
                              [](int from, int& to) { to = from * 10; }));
    EXPECT_EQ(c.written, count);
    // Capacity 3 must give 10, 20, 30 and then five zeros, so a write past the cut would show.
    for (unsigned int i = 0; i < 8; ++i)
      EXPECT_EQ(i < c.written ? static_cast<int>(i + 1) * 10 : 0, array[i]);
  }
}

TEST(CopyArrayOutTest, NullCountOrArrayIsIllegal) {
  const std::list<int> one = {1};
  unsigned int count = 1;
  auto same = [](int from, int& to) { to = from; };
  // The casts give the template a record type to deduce, which a bare nullptr cannot.
  EXPECT_EQ(1008, CopyArrayOut(one, nullptr, static_cast<int*>(nullptr), same));
  EXPECT_EQ(1008, CopyArrayOut(one, &count, static_cast<int*>(nullptr), same));
  EXPECT_EQ(1u, count);
}

// A wrapper in the shape of the families.
int WrapperTaking(void* handle, const char* text) {
  NYX_CAPI_CHECK_HANDLE(handle);
  NYX_CAPI_CHECK_POINT(text);
  return 0;
}

unsigned WrapperCounting(void* handle) {
  NYX_CAPI_CHECK_HANDLE_VALUE(handle, 0u);
  return 5;
}

TEST(CapiCheckTest, ChecksInOrderWithTheirLines) {
  int object = 0;
  {
    SdkLogCapture log(rtcbase::LS_INFO);
    // Both arguments are bad, but the handle check returns first, so the pointer check must leave
    // no line.
    EXPECT_EQ(1008, WrapperTaking(nullptr, nullptr));
    EXPECT_EQ(1u, log.Count("Input handle is invalid, it's zero."));
    EXPECT_EQ(0u, log.Count("Input point is invalid"));
    EXPECT_TRUE(log.Contains(
        ", WrapperTaking Failed: (RT_FAILED(rv))"));
    EXPECT_TRUE(log.Contains("frame_test:"));
  }
  {
    SdkLogCapture log(rtcbase::LS_INFO);
    EXPECT_EQ(1008, WrapperTaking(&object, nullptr));
    EXPECT_EQ(1u, log.Count("rtcimp::InputPointArgValid: Input point is "
                            "invalid, it's NULL."));
    EXPECT_EQ(1u, log.Count("Failed: (RT_FAILED(rv))"));
  }
  {
    SdkLogCapture log(rtcbase::LS_INFO);
    EXPECT_EQ(0, WrapperTaking(&object, "x"));
    EXPECT_EQ(0u, log.Count("Failed"));
    EXPECT_EQ(0u, WrapperCounting(nullptr));
    EXPECT_TRUE(log.Contains("WrapperCounting Failed: 0 == handle"));
    EXPECT_EQ(5u, WrapperCounting(&object));
  }
}

struct Table {
  void (*onEvent)(void* handle, int value);
};

// A module with the listener hook of the engine's modules.
struct Module {
  // The elaborated name also declares Adapter, which is defined only after Module because its
  // constructor takes a Module*.
  struct Adapter* listener = nullptr;
  int sets = 0;
  int setListener(Adapter* l) {
    listener = l;
    ++sets;
    return 0;
  }
};

struct Adapter : CapiAdapter<Table> {
  Adapter(const Table* t, Module* m) : CapiAdapter<Table>(t, m) {}
  void event(int value) {
    // A null table is stored as all zeros, so the entry is tested before the call.
    if (table_.onEvent)
      table_.onEvent(handle_, value);
  }
};

// Globals, because a lambda that captures cannot convert to the plain function pointer in Table.
int g_first = 0;
int g_second = 0;

TEST(ModuleAdapterTest, SecondInitKeepsTheFirstTable) {
  AdapterRegistry<Adapter> registry;
  Module module;
  Table first = {[](void*, int v) { g_first += v; }};
  Table second = {[](void*, int v) { g_second += v; }};
  NYXHandle out = nullptr;
  EXPECT_EQ(0, InitModuleAdapter(registry, &module, &first, &out));
  EXPECT_EQ(&module, out);
  out = nullptr;
  EXPECT_EQ(0, InitModuleAdapter(registry, &module, &second, &out));
  EXPECT_EQ(&module, out);
  // The second init finds the adapter and returns before setListener, so the count stays 1.
  EXPECT_EQ(1, module.sets);
  first.onEvent = nullptr;  // the table was copied
  module.listener->event(2);
  EXPECT_EQ(2, g_first);
  EXPECT_EQ(0, g_second);
  EXPECT_EQ(1u, registry.size());
}

TEST(ModuleAdapterTest, NullTableDropsEvents) {
  AdapterRegistry<Adapter> registry;
  Module module;
  NYXHandle out = nullptr;
  EXPECT_EQ(0, InitModuleAdapter(registry, &module,
                                 static_cast<const Table*>(nullptr), &out));
  module.listener->event(1);  // no crash, nothing called
  EXPECT_EQ(nullptr, module.listener->table().onEvent);
}

TEST(ModuleAdapterTest, UninitWhileTheEngineDoesNotWork) {
  AdapterRegistry<Adapter> registry;
  Module module;
  NYXHandle out = nullptr;
  InitModuleAdapter(registry, &module, static_cast<const Table*>(nullptr), &out);
  FakeEngine::Current()->working = false;
  // The engine is asked before anything is changed, so a refused uninit leaves both the adapter
  // and the listener, and the same call succeeds once the flag is true.
  EXPECT_EQ(1015, UninitModuleAdapter(registry, &module));
  EXPECT_EQ(1u, registry.size());
  EXPECT_NE(nullptr, module.listener);
  FakeEngine::Current()->working = true;
  EXPECT_EQ(0, UninitModuleAdapter(registry, &module));
  EXPECT_EQ(0u, registry.size());
  EXPECT_EQ(nullptr, module.listener);
  // A module without an adapter only loses its listener.
  EXPECT_EQ(0, UninitModuleAdapter(registry, &module));
  FakeEngine::Current()->working = false;
}

}  // namespace
}  // namespace rtcimp
