#pragma once

// A process-wide registry of per-room objects: one counted reference per
// object, in creation order, under one lock.
//
//   class RoomThingManager
//       : public ObjManager<RoomThingImp, IRoomThing, RoomThingManager> {};
//   IRoomThing* thing = RoomThingManager::Instance()->obtain("r1");
//   RoomThingManager::Instance()->remove(thing);   // closes it
//   RoomThingManager::Destroy();                   // closes all, deletes
//
// |Imp| derives from |Interface|, is built from a room id
// (rtcbase::RefCountedObject<Imp>(roomId)) and has getRoomId() and
// close(). Objects are closed outside the registry's lock, so a close that
// waits for another thread cannot hold up a look-up there.

#include <mutex>
#include <string>
#include <vector>

#include "src/nyxbase/rtrefcount.h"

namespace rtcimp {

template <class Imp, class Interface, class Manager>
class ObjManager {
 public:
  // The registry, made on first use.
  static Manager* Instance() {
    std::lock_guard<std::mutex> lock(instanceLock());
    Manager*& instance = instanceSlot();
    if (!instance)
      instance = new Manager();
    return instance;
  }
  // The registry when there is one; null otherwise.
  static Manager* Existing() {
    std::lock_guard<std::mutex> lock(instanceLock());
    return instanceSlot();
  }
  // Closes every object and deletes the registry; a later Instance makes a
  // new one. Nothing happens while there is none.
  static void Destroy() {
    Manager* instance = nullptr;
    {
      std::lock_guard<std::mutex> lock(instanceLock());
      instance = instanceSlot();
      instanceSlot() = nullptr;
    }
    if (!instance)
      return;
    instance->clearAll();
    delete instance;
  }

  // The first object of |roomId|, or null.
  Imp* find(const std::string& roomId) {
    std::lock_guard<std::mutex> lock(m_lock);
    for (const rtcbase::scoped_refptr<Imp>& object : m_objects) {
      if (object->getRoomId() == roomId)
        return object.get();
    }
    return nullptr;
  }
  // The first object of |roomId|, made and appended when there is none.
  Imp* obtain(const std::string& roomId) {
    std::lock_guard<std::mutex> lock(m_lock);
    for (const rtcbase::scoped_refptr<Imp>& object : m_objects) {
      if (object->getRoomId() == roomId)
        return object.get();
    }
    rtcbase::scoped_refptr<Imp> made(new rtcbase::RefCountedObject<Imp>(roomId));
    m_objects.push_back(made);
    return made.get();
  }
  // Takes |object| out of the registry without closing it; false when it
  // was not registered. The registry's reference is dropped.
  bool detach(const Interface* object) {
    return take(object).get() != nullptr;
  }
  // Takes |object| out of the registry, closes it and drops the
  // registry's reference; false when it was not registered.
  bool remove(const Interface* object) {
    rtcbase::scoped_refptr<Imp> taken = take(object);
    if (!taken)
      return false;
    taken->close();
    return true;
  }
  // Closes every object and empties the registry.
  void clearAll() {
    std::vector<rtcbase::scoped_refptr<Imp>> objects;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      objects.swap(m_objects);
    }
    for (const rtcbase::scoped_refptr<Imp>& object : objects)
      object->close();
  }
  size_t size() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_objects.size();
  }

 protected:
  ObjManager() {}
  virtual ~ObjManager() {}

 private:
  rtcbase::scoped_refptr<Imp> take(const Interface* object) {
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto it = m_objects.begin(); it != m_objects.end(); ++it) {
      if (static_cast<const Interface*>(it->get()) == object) {
        rtcbase::scoped_refptr<Imp> taken = *it;
        m_objects.erase(it);
        return taken;
      }
    }
    return nullptr;
  }
  static std::mutex& instanceLock() {
    static std::mutex lock;
    return lock;
  }
  static Manager*& instanceSlot() {
    static Manager* instance = nullptr;
    return instance;
  }

  std::mutex m_lock;
  std::vector<rtcbase::scoped_refptr<Imp>> m_objects;

  ObjManager(const ObjManager&) = delete;
  ObjManager& operator=(const ObjManager&) = delete;
};

}  // namespace rtcimp
