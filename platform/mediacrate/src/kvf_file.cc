/*
 * Turns call parameters into flat "key=value;" text and splits such text back into a map. The
 * writers put their fields in a fixed order and pass ids through Clean, so the separators stay
 * unambiguous. string2params cuts at the same separators and leaves each value as text, so turning
 * numbers back is up to its caller. No state is kept between calls.
 */
#include <stdio.h>

#include <map>
#include <string>

#include "mediacrate/kvf.h"

namespace {

// Ids are the SDK's user and device ids; a ";" or "=" in one would break
// the text's form.
std::string Clean(const std::string& id) {
  std::string out = id;
  for (char& c : out) {
    if (c == ';' || c == '=')
      c = '_';
  }
  return out;
}

// "%g" keeps six significant digits and drops trailing zeros: 0.5 gives "0.5", a third gives
// "0.333333". Such text fits easily in 32 bytes.
std::string Float(float value) {
  char text[32];
  snprintf(text, sizeof(text), "%g", static_cast<double>(value));
  return text;
}

}  // namespace

std::string IKvfFile::mergeview2string(uint16_t width, uint16_t height) {
  return "w=" + std::to_string(width) + ";h=" + std::to_string(height) + ";";
}

std::string IKvfFile::videoadd2string(const std::string& id,
                                      uint16_t z,
                                      float x,
                                      float y,
                                      float w,
                                      float h) {
  return "id=" + Clean(id) + ";z=" + std::to_string(z) + ";x=" + Float(x) +
         ";y=" + Float(y) + ";w=" + Float(w) + ";h=" + Float(h) + ";";
}

std::string IKvfFile::videormv2string(const std::string& id) {
  return "id=" + Clean(id) + ";";
}

std::string IKvfFile::videotype2string(const std::string& id, uint16_t type) {
  return "id=" + Clean(id) + ";type=" + std::to_string(type) + ";";
}

std::string IKvfFile::videoparm2string(int codec,
                                       uint16_t width,
                                       uint16_t height,
                                       uint16_t reserved,
                                       bool keyFrame) {
  return "codec=" + std::to_string(codec) + ";w=" + std::to_string(width) +
         ";h=" + std::to_string(height) + ";r=" + std::to_string(reserved) +
         ";key=" + (keyFrame ? "1" : "0") + ";";
}

std::string IKvfFile::audioparm2string(int codec) {
  // Codec 0 is the SDK's recorder PCM; other codecs are not described.
  const int rate = codec == 0 ? 16000 : 0;
  // Codec 0 gives "codec=0;rate=16000;ch=1;", codec 3 gives "codec=3;rate=0;ch=0;", so a zero here
  // stands for unknown.
  const int channels = codec == 0 ? 1 : 0;
  return "codec=" + std::to_string(codec) + ";rate=" + std::to_string(rate) +
         ";ch=" + std::to_string(channels) + ";";
}

// Empty text is valid and gives an empty map. On false, the map keeps the pairs before the bad
// part: "a=1;b" leaves a=1. A repeated key takes its last value.
bool IKvfFile::string2params(const std::string& text,
                             std::map<std::string, std::string>* params) {
  params->clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(';', start);
    // The last part may lack its ";". The start then lands one past the size, which ends the loop.
    if (end == std::string::npos)
      end = text.size();
    const std::string part = text.substr(start, end - start);
    start = end + 1;
    const size_t eq = part.find('=');
    // Only the first "=" splits, so "a=b=c" gives a the value "b=c", and "a=" gives an empty
    // value. An empty part, as in ";;", fails here.
    if (eq == std::string::npos || eq == 0)
      return false;
    (*params)[part.substr(0, eq)] = part.substr(eq + 1);
  }
  return true;
}
