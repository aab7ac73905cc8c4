// Loads nyxbase the way an application or nyxengine does and looks at the
// process's one descriptor pool.

#include <dlfcn.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <gtest/gtest.h>

namespace {

using google::protobuf::DescriptorPool;
using google::protobuf::FileDescriptor;

const char kSchema[] = "room_cmd_2.1.0.proto";

const FileDescriptor* FindSchema() {
  return DescriptorPool::generated_pool()->FindFileByName(kSchema);
}

TEST(RoomPduLoadTest, LoadingNyxbaseRegistersTheSchemaOnce) {
  // Nothing of the schema is linked into this program.
  ASSERT_EQ(FindSchema(), nullptr);

  void* nyxbase = dlopen(NYXBASE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nyxbase, nullptr) << dlerror();
  const FileDescriptor* file = FindSchema();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->message_type_count(), 161);
  EXPECT_EQ(file->enum_type_count(), 23);

  // The factory hands out nyxbase's own default instance: whoever asks the
  // runtime for a room_pdu class gets the exported one.
  const auto* packet = file->FindMessageTypeByName("Packet");
  ASSERT_NE(packet, nullptr);
  const void* exported =
      dlsym(nyxbase, "_ZN8room_pdu25_Packet_default_instance_E");
  ASSERT_NE(exported, nullptr) << dlerror();
  EXPECT_EQ(
      static_cast<const void*>(
          google::protobuf::MessageFactory::generated_factory()->GetPrototype(
              packet)),
      exported);

  // Loading it again registers nothing more.
  void* again = dlopen(NYXBASE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  EXPECT_EQ(again, nyxbase);
  EXPECT_EQ(FindSchema(), file);
  dlclose(again);
}

// Why there must be one copy: a library that brings its own generated
// classes registers the file a second time and the process dies at load.
TEST(RoomPduLoadDeathTest, SecondCopyOfTheClassesAbortsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        dlopen(NYXBASE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        dlopen(SECOND_COPY_LIBRARY, RTLD_NOW | RTLD_LOCAL);
      },
      "File already exists in database: room_cmd_2.1.0.proto");
}

}  // namespace
