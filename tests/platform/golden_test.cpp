// The recorder against metafiles that the real Windows GDI recorded for
// the same call sequences (under Wine; golden/README.md says how).  A
// mismatch prints both metafiles as bytes and as record lists.
#include <cctype>
#include <cstring>

#include "platform_test.h"
#include "support/probe_sequences.h"
#include "support/temp_dir.h"

namespace zepgditest {
namespace {

// The bytes of a golden file: every line that is not a "# " comment.
Bytes golden(const std::string& name) {
  std::ifstream in(std::string(ZEP_GOLDEN_DIR) + "/" + name + ".hex");
  Bytes out;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '#') continue;
    std::istringstream words(line);
    std::string byte;
    while (words >> byte) out.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
  }
  return out;
}

const LOGBRUSH kBrush{BS_SOLID, 0x00112233, 0};

class Golden : public PlatformTest {};

// The probe's own sequences (tests/support/probe_sequences.h), each against
// the file the probe wrote under the real GDI.
TEST_F(Golden, RecordingsMatchTheRealGdi) {
  ASSERT_GE(zepprobe::sequences().size(), 28u);
  for (const zepprobe::Sequence& s : zepprobe::sequences()) {
    SCOPED_TRACE(std::string(s.name) + ": " + s.why);
    const Bytes expected = golden(s.name);
    ASSERT_FALSE(expected.empty()) << "missing golden file";
    zepprobe::Notes notes;
    const Bytes actual = s.record(notes);
    EXPECT_EQ(actual, expected) << "ours:\n"
                                << describe(actual) << "the real GDI's:\n"
                                << describe(expected);
  }
}

TEST_F(Golden, DiskRecordingMatchesFileAndBits) {
  zeptest::TempDir dir;
  const std::string name = dir.file("x.wmf");
  HDC dc = CreateMetaFileA(name.c_str());
  ASSERT_NE(dc, 0u);
  Rectangle(dc, 10, 20, 300, -400);
  HMETAFILE mf = CloseMetaFile(dc);
  ASSERT_NE(mf, 0u);
  const Bytes bits = metafileBytes(mf);
  EXPECT_EQ(bits, golden("disk_rectangle_bits")) << describe(bits);
  EXPECT_TRUE(DeleteMetaFile(mf));
  const Bytes file = zeptest::readFile(name);
  EXPECT_EQ(file, golden("disk_rectangle_file")) << "the file stays after DeleteMetaFile\n"
                                                 << describe(file);
}

// GetObjectA fills what the real GDI fills and leaves the rest alone.
TEST_F(Golden, StockFontDescriptions) {
  const struct {
    const char* file;
    int stock;
    int size;
    const char* why;
  } cases[] = {
      {"getobject_system_font_50", SYSTEM_FONT, 50, "50 bytes: the face cut to 22 bytes"},
      {"getobject_system_font_logfont", SYSTEM_FONT, 60, "a full LOGFONTA, last byte NUL"},
      {"getobject_device_default_font_logfont", DEVICE_DEFAULT_FONT, 60, "lfWidth 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.why);
    Bytes buffer(c.size, 0xCC);
    EXPECT_EQ(GetObjectA(GetStockObject(c.stock), c.size, buffer.data()), c.size);
    EXPECT_EQ(buffer, golden(c.file)) << hex(buffer);
  }
  EXPECT_EQ(GetObjectA(GetStockObject(SYSTEM_FONT), 0, nullptr), 60) << "size of a LOGFONTA";
}

// What the probe saw SelectObject return.
TEST_F(Golden, SelectObjectReturnsThePreviousObject) {
  HDC dc = CreateMetaFileA(nullptr);
  HPEN pen = CreatePen(PS_INSIDEFRAME, 1, RGB(1, 2, 3));
  HBRUSH brush = CreateBrushIndirect(&kBrush);
  EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(SelectObject(dc, pen), pen);
  EXPECT_EQ(SelectObject(dc, GetStockObject(SYSTEM_FONT)), GetStockObject(DEVICE_DEFAULT_FONT));
  EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_BRUSH)), brush);
  EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_PEN)), pen);
  DeleteMetaFile(CloseMetaFile(dc));
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(brush));
}

// The setters' results on a recording, as the probe saw them.
TEST_F(Golden, RecordingSettersReturnOne) {
  HDC dc = CreateMetaFileA(nullptr);
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), 1);
  EXPECT_EQ(SetBkColor(dc, 0x00ABCDEF), 1u);
  EXPECT_EQ(SetTextColor(dc, 0x00123456), 1u);
  EXPECT_EQ(SetTextAlign(dc, TA_CENTER), 1u);
  EXPECT_TRUE(SetWindowExtEx(dc, 3000, -1200, nullptr));
  EXPECT_TRUE(Rectangle(dc, 10, 20, 300, -400));
  EXPECT_TRUE(TextOutA(dc, 100, -200, "A", 1));
  EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH))) << "stock: TRUE, and it stays";
  EXPECT_NE(GetObjectA(GetStockObject(WHITE_BRUSH), 0, nullptr), 0);
  DeleteMetaFile(CloseMetaFile(dc));
}

}  // namespace
}  // namespace zepgditest
