// Shared helpers of the platform layer's tests: a fixture that fails a test
// leaving any object alive, metafile bytes, and hex files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/metafile_bytes.h"
#include "support/wmf_reader.h"
#include "zepgdi.h"

namespace zepgditest {

using Bytes = std::vector<uint8_t>;

// Every test starts and must end with no live object of any kind.
class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZepClipboardReset();
    ASSERT_EQ(ZepCountLiveObjects(ZEP_OBJ_ANY), 0u) << "objects alive before the test";
  }
  void TearDown() override {
    ZepClipboardReset();
    EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_ANY), 0u) << "objects left alive";
  }
};

using zeptest::metafileBytes;

// Closes the recording and returns its bytes, releasing the metafile.
inline Bytes closeAndRead(HDC dc) {
  HMETAFILE mf = CloseMetaFile(dc);
  EXPECT_NE(mf, 0u) << "CloseMetaFile";
  Bytes bytes = metafileBytes(mf);
  DeleteMetaFile(mf);
  return bytes;
}

inline std::string hex(const Bytes& b) {
  std::ostringstream out;
  for (size_t i = 0; i < b.size(); ++i) {
    static const char* digits = "0123456789abcdef";
    out << digits[b[i] >> 4] << digits[b[i] & 15] << ((i % 16 == 15) ? "\n" : " ");
  }
  return out.str();
}

// A metafile both as bytes and as a record list, for failure messages.
inline std::string describe(const Bytes& b) {
  return hex(b) + "\n" + zeptest::readWmf(b).listing();
}

inline uint16_t word(const Bytes& b, size_t at) {
  return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}
inline uint32_t dword(const Bytes& b, size_t at) {
  return word(b, at) | static_cast<uint32_t>(word(b, at + 2)) << 16;
}
inline void setWord(Bytes& b, size_t at, uint16_t v) {
  b.at(at) = static_cast<uint8_t>(v);
  b.at(at + 1) = static_cast<uint8_t>(v >> 8);
}
inline void setDword(Bytes& b, size_t at, uint32_t v) {
  setWord(b, at, static_cast<uint16_t>(v));
  setWord(b, at + 2, static_cast<uint16_t>(v >> 16));
}

}  // namespace zepgditest
