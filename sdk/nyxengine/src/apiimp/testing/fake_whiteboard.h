#pragma once

// A scripted whiteboard module and its annotation side for the C family
// over the fake engine: IMWhiteboardModule::getWhiteboard hands these out,
// one per room.

#include <string>
#include <vector>

#include "nyx/nyx_annotation.h"
#include "nyx/nyx_whiteboard.h"

namespace rtcimp {
namespace testing {

// Records the boards it was asked to redraw.
class FakeAnnotationInternal : public vexo::nyx::IMAnnotationInternal {
 public:
  int setListener(IListener*) override { return 0; }
  int addAnnotationObj(std::string, rtcimp::AnnotationObject*) override {
    return 0;
  }
  int removeAnnotationObj(std::string, const std::string&) override {
    return 0;
  }
  int updateAnnotationObj(std::string, rtcimp::AnnotationObject*) override {
    return 0;
  }
  int addAnnotationStr(std::string, const std::string&) override { return 0; }
  int updateAnnotationStr(std::string,
                          const std::string&,
                          const std::string&) override {
    return 0;
  }
  int getAnnotationList(std::string, std::vector<std::string>&) override {
    return 0;
  }
  int setDisplayRect(std::string, rtcimp::tagRect) override { return 0; }
  int undo(std::string) override { return 0; }
  int redo(std::string) override { return 0; }
  int clear(std::string) override { return 0; }
  void redrawAll(std::string boardId) override { redrawn.push_back(boardId); }

  std::vector<std::string> redrawn;
};

class FakeWhiteboard : public vexo::nyx::IMWhiteboardModule {
 public:
  // The whiteboard module of |room|, made on first use.
  static FakeWhiteboard* Of(vexo::nyx::IRoom* room);

  // IModule.
  vexo::nyx::IRoom* getRoom() override { return nullptr; }
  vexo::nyx::IMUserManager* getUserManager() override { return nullptr; }
  bool isSelfUser(const vexo::UserId&) override { return false; }
  bool isSelfDevice(const vexo::DeviceId&) override { return false; }
  vexo::UserId getOwnerId(const vexo::DeviceId&) override { return ""; }
  vexo::String getOwnerName(const vexo::DeviceId&) override { return ""; }

  int setListener(IListener* l) override {
    listener = l;
    ++listenerSets;
    return 0;
  }
  int createBoard(vexo::nyx::Whiteboard& board) override {
    created = board;
    return note("createBoard", board.id);
  }
  int shareBoard(vexo::nyx::BoardId id) override {
    return note("shareBoard", id);
  }
  int removeBoard(vexo::nyx::BoardId id) override {
    return note("removeBoard", id);
  }
  int closeBoard(vexo::nyx::BoardId id) override {
    return note("closeBoard", id);
  }
  int updateBoard(vexo::nyx::BoardId id,
                  vexo::nyx::Whiteboard& board) override {
    updated = board;
    return note("updateBoard", id);
  }
  int getWhiteBoards(std::vector<vexo::nyx::Whiteboard>& out) override {
    out.insert(out.end(), boards.begin(), boards.end());
    return 0;
  }
  int getSharedWhiteBoards(std::vector<vexo::nyx::Whiteboard>& out) override {
    out.insert(out.end(), shared.begin(), shared.end());
    return 0;
  }
  int setBackground(vexo::nyx::BoardId id,
                    uint8_t red,
                    uint8_t green,
                    uint8_t blue,
                    uint8_t alpha) override {
    colour = {red, green, blue, alpha};
    return note("setBackgroundColor", id);
  }
  int setBackground(vexo::nyx::BoardId id, std::string file) override {
    return note("setBackground", id + "|" + file);
  }
  int setWidth(vexo::nyx::BoardId id, int32_t width) override {
    return note("setWidth", id + "|" + std::to_string(width));
  }
  int setHeight(vexo::nyx::BoardId id, int32_t height) override {
    return note("setHeight", id + "|" + std::to_string(height));
  }
  int attachBoard(vexo::nyx::BoardId id, vexo::nyx::WindowId parent) override {
    attachedWindow = parent.id();
    return note("attachBoard", id);
  }
  int detachBoard(vexo::nyx::BoardId id) override {
    return note("detachBoard", id);
  }
  vexo::nyx::IMAnnotationInternal* getAnnotationInternal() override {
    return hasRoom ? &annotation : nullptr;
  }
  vexo::nyx::IMAnnotation* getAnnotation(vexo::nyx::BoardId) override {
    return nullptr;
  }

  // The script.
  int result = 0;
  bool hasRoom = true;
  std::vector<vexo::nyx::Whiteboard> boards, shared;

  // The record: "name:argument" per call.
  IListener* listener = nullptr;
  int listenerSets = 0;
  std::vector<std::string> calls;
  vexo::nyx::Whiteboard created, updated;
  std::vector<int> colour;
  uintptr_t attachedWindow = 0;
  FakeAnnotationInternal annotation;

 private:
  int note(const std::string& name, const std::string& argument) {
    calls.push_back(name + ":" + argument);
    return result;
  }
};

}  // namespace testing
}  // namespace rtcimp
