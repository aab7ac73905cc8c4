#pragma once

// The join link's QR code as an uncompressed 24-bit BMP: 4 × 4 pixels a
// module, black on white, rows stored top to bottom (negative height), the
// symbol alone without a quiet zone.

#include <string>

// The whole BMP file for `text` (UTF-8 bytes, error correction H, the
// smallest version that holds it), or an empty string when the text
// cannot be encoded (empty, too long).
std::string qrCodeBitmapBytes(const std::string& text);

// Writes qrCodeBitmapBytes(text) to `fileName`. Either the file is written
// completely or nothing changes: when encoding fails or the file cannot be
// written, an older file of that name stays as it was.
void writeQrCodeBitmap(const std::string& text, const std::string& fileName);
