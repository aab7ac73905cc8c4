// The per-room registry: look-up by room id in creation order, one object
// per id, removal that closes only registered objects, and closing all.

#include "src/livecast/objmanager.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace rtcimp {
namespace {

// Stands in for the public interface, the type by which the registry's detach and remove take an
// object.
class IThing {
 public:
  virtual ~IThing() {}
};

// Counts its closes and tells its destruction.
class ThingImp : public IThing, public rtcbase::RefCountInterface {
 public:
  explicit ThingImp(const std::string& roomId) : roomId_(roomId) {
    made().push_back(roomId);
  }
  // Runs when the last counted reference goes, so an entry in gone() shows that nobody holds the
  // object any more.
  ~ThingImp() override { gone().push_back(roomId_); }
  const std::string& getRoomId() const { return roomId_; }
  void close() { ++closes; }

  // The two lists are shared by all objects and outlive each test, which is why the fixture
  // empties them.
  static std::vector<std::string>& made() {
    static std::vector<std::string> list;
    return list;
  }
  static std::vector<std::string>& gone() {
    static std::vector<std::string> list;
    return list;
  }

  int closes = 0;

 private:
  std::string roomId_;
};

class ThingManager : public ObjManager<ThingImp, IThing, ThingManager> {};

class ObjManagerTest : public ::testing::Test {
 protected:
  // Clears what the previous test left, including the entries its closing Destroy added to gone().
  ObjManagerTest() {
    ThingImp::made().clear();
    ThingImp::gone().clear();
  }
  // Leaves no registry behind, so that a test can expect Existing() to be null at its start.
  ~ObjManagerTest() override { ThingManager::Destroy(); }
};

TEST_F(ObjManagerTest, OneObjectPerRoomFoundInCreationOrder) {
  EXPECT_EQ(nullptr, ThingManager::Existing());
  ThingManager* manager = ThingManager::Instance();
  EXPECT_EQ(manager, ThingManager::Instance());
  // A look-up must not create: the object for r1 appears only with obtain below.
  EXPECT_EQ(nullptr, manager->find("r1"));

  ThingImp* first = manager->obtain("r1");
  ThingImp* second = manager->obtain("r2");
  EXPECT_EQ(first, manager->obtain("r1"));
  EXPECT_EQ(first, manager->find("r1"));
  EXPECT_EQ(second, manager->find("r2"));
  EXPECT_EQ(2u, manager->size());
  EXPECT_EQ((std::vector<std::string>{"r1", "r2"}), ThingImp::made());
}

TEST_F(ObjManagerTest, RemovalClosesRegisteredObjectsOnly) {
  ThingManager* manager = ThingManager::Instance();
  // The extra reference keeps this object readable after its removal; r2 is held by the registry
  // alone.
  rtcbase::scoped_refptr<ThingImp> kept(manager->obtain("r1"));
  manager->obtain("r2");

  // Never registered, so the registry must neither close it nor report it as removed.
  rtcbase::scoped_refptr<ThingImp> stranger(
      new rtcbase::RefCountedObject<ThingImp>("elsewhere"));
  EXPECT_FALSE(manager->remove(stranger.get()));
  EXPECT_EQ(0, stranger->closes);

  EXPECT_TRUE(manager->remove(kept.get()));
  EXPECT_EQ(1, kept->closes);  // closed once, alive while counted here
  EXPECT_TRUE(ThingImp::gone().empty());
  EXPECT_FALSE(manager->remove(kept.get()));
  EXPECT_EQ(1, kept->closes);
  EXPECT_EQ(nullptr, manager->find("r1"));

  // A new object for the same room once the old one is out.
  ThingImp* again = manager->obtain("r1");
  // The old object is still alive through kept, so the two addresses cannot coincide by reuse of
  // memory.
  EXPECT_NE(kept.get(), again);

  // Taken out without closing: the registry's reference goes.
  EXPECT_TRUE(manager->detach(again));
  // The registry held the only reference, so detach destroyed the object and again must not be
  // used from here on.
  EXPECT_EQ((std::vector<std::string>{"r1"}), ThingImp::gone());
  EXPECT_EQ(1u, manager->size());
  EXPECT_EQ(nullptr, manager->find("r1"));
}

TEST_F(ObjManagerTest, ClearAllClosesEveryObjectAndDestroyMakesANewRegistry) {
  ThingManager* manager = ThingManager::Instance();
  rtcbase::scoped_refptr<ThingImp> a(manager->obtain("a"));
  rtcbase::scoped_refptr<ThingImp> b(manager->obtain("b"));
  // No reference is kept to c, so clearAll destroys it, while a and b live on with their close
  // counts.
  manager->obtain("c");
  manager->clearAll();
  EXPECT_EQ(0u, manager->size());
  EXPECT_EQ(1, a->closes);
  EXPECT_EQ(1, b->closes);
  EXPECT_EQ((std::vector<std::string>{"c"}), ThingImp::gone());

  manager->obtain("d");
  ThingManager::Destroy();
  EXPECT_EQ(nullptr, ThingManager::Existing());
  // Destroy finds only d registered; a and b are still held by this test and so are missing from
  // the list.
  EXPECT_EQ((std::vector<std::string>{"c", "d"}), ThingImp::gone());
  ThingManager::Destroy();  // none: nothing happens
  EXPECT_EQ(0u, ThingManager::Instance()->size());
}

}  // namespace
}  // namespace rtcimp
