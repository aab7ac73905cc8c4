/*
 * Each override turns its name and arguments into one line of text and appends it through Log,
 * returning 0 where a result is wanted. The list is guarded by a mutex, so calls from several
 * threads are kept in the order in which they got the lock. A test reads it either with calls(),
 * which copies, or with Take(), which also empties it.
 */
#pragma once

// An annotation module that writes down what the drawing layer calls on
// it, one line a call ("OnWhiteBoardClosed", "OnSaveBmpResult 0 a.bmp").

#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_annotation.h"

namespace rtcimp {

class RecordingAnnotationModule : public vexo::nyx::IMAnnotation {
 public:
  void stop() override { Log("stop"); }
  void setAnnotationSize(int width, int height) override {
    Log("setAnnotationSize " + std::to_string(width) + " " +
        std::to_string(height));
  }
  int OnWhiteBoardClosed() override {
    Log("OnWhiteBoardClosed");
    return 0;
  }
  void OnSaveBmpResult(int result, std::string path) override {
    Log("OnSaveBmpResult " + std::to_string(result) + " " + path);
  }

  int setCurrentType(vexo::nyx::AnnotationToolType type) override {
    // Enum arguments are written as their numbers, so expected lines must hold the value and not
    // the name.
    Log("setCurrentType " + std::to_string(type));
    return 0;
  }
  int setLineWidth(int width) override {
    Log("setLineWidth " + std::to_string(width));
    return 0;
  }
  int setLineArrow(vexo::nyx::LineArrowType arrow) override {
    Log("setLineArrow " + std::to_string(arrow));
    return 0;
  }
  int setLineColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override {
    Log("setLineColor " + Rgba(r, g, b, a));
    return 0;
  }
  int setFillColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override {
    Log("setFillColor " + Rgba(r, g, b, a));
    return 0;
  }
  int undo() override {
    Log("undo");
    return 0;
  }
  int redo() override {
    Log("redo");
    return 0;
  }
  int clear(vexo::nyx::ClearType type) override {
    Log("clear " + std::to_string(type));
    return 0;
  }
  int save() override {
    Log("save");
    return 0;
  }

  // What was called since the last call.
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    // Reading and emptying happen under one lock, so no call is lost or reported twice between two
    // Takes.
    out.swap(calls_);
    return out;
  }
  std::vector<std::string> calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  // Public, so a test can put lines of its own among the calls.
  void Log(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(line);
  }

 private:
  // Gives decimal channels without spaces, as in "255,0,0,128".
  static std::string Rgba(int r, int g, int b, int a) {
    return std::to_string(r) + "," + std::to_string(g) + "," +
           std::to_string(b) + "," + std::to_string(a);
  }

  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

}  // namespace rtcimp
