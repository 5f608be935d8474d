// The recorder against metafiles that the real Windows GDI recorded for
// the same call sequences (under Wine; golden/README.md says how).  A
// mismatch prints both metafiles as bytes and as record lists.
#include <cctype>
#include <cstring>
#include <functional>

#include "platform_test.h"
#include "support/probe_font.h"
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
const LOGBRUSH kBrush2{BS_SOLID, 0x00445566, 0};

// Selects the font, then the system font, deletes the font and closes.
Bytes fontSequence(const LOGFONTA& lf) {
  HDC dc = CreateMetaFileA(nullptr);
  HFONT font = CreateFontIndirectA(&lf);
  SelectObject(dc, font);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
  return closeAndRead(dc);
}

struct Sequence {
  const char* file;
  const char* why;
  std::function<Bytes()> record;
};

const Sequence kSequences[] = {
    {"empty", "header and META_EOF only; mtMaxRecord is the EOF's 3 words",
     [] { return closeAndRead(CreateMetaFileA(nullptr)); }},
    {"rectangle", "bottom, right, top, left",
     [] {
       HDC dc = CreateMetaFileA(nullptr);
       Rectangle(dc, 10, 20, 300, -400);
       return closeAndRead(dc);
     }},
    {"rectangle_40000", "a coordinate beyond 16 bits keeps its low 16 bits",
     [] {
       HDC dc = CreateMetaFileA(nullptr);
       Rectangle(dc, 10, 20, 40000, -400);
       return closeAndRead(dc);
     }},
    {"pen_brush_reselect", "first selection writes the create record, a second only the select",
     [] {
       HDC dc = CreateMetaFileA(nullptr);
       HPEN pen = CreatePen(PS_INSIDEFRAME, 1, RGB(1, 2, 3));
       HBRUSH brush = CreateBrushIndirect(&kBrush);
       SelectObject(dc, pen);
       SelectObject(dc, brush);
       SelectObject(dc, pen);
       SelectObject(dc, brush);
       Rectangle(dc, 10, 20, 300, -400);
       Bytes b = closeAndRead(dc);
       DeleteObject(pen);
       DeleteObject(brush);
       return b;
     }},
    {"select_stock", "stock objects are recorded like any other, with their own values",
     [] {
       HDC dc = CreateMetaFileA(nullptr);
       SelectObject(dc, GetStockObject(BLACK_PEN));
       SelectObject(dc, GetStockObject(BLACK_BRUSH));
       SelectObject(dc, GetStockObject(SYSTEM_FONT));
       return closeAndRead(dc);
     }},
    {"delete_selected", "deleting a selected object records nothing",
     [] {
       HDC dc = CreateMetaFileA(nullptr);
       HBRUSH brush = CreateBrushIndirect(&kBrush);
       SelectObject(dc, brush);
       DeleteObject(brush);
       Rectangle(dc, 10, 20, 300, -400);
       return closeAndRead(dc);
     }},
    {"delete_unselected", "deleting a held, deselected object records META_DELETEOBJECT",
     [] {
       HDC dc = CreateMetaFileA(nullptr);
       HBRUSH brush = CreateBrushIndirect(&kBrush);
       SelectObject(dc, brush);
       SelectObject(dc, GetStockObject(WHITE_BRUSH));
       DeleteObject(brush);
       Rectangle(dc, 10, 20, 300, -400);
       return closeAndRead(dc);
     }},
    {"delete_never_selected", "an object the recording never saw leaves no trace",
     [] {
       HDC dc = CreateMetaFileA(nullptr);
       HBRUSH brush = CreateBrushIndirect(&kBrush);
       DeleteObject(brush);
       Rectangle(dc, 10, 20, 300, -400);
       return closeAndRead(dc);
     }},
    {"delete_after_close", "deleting after CloseMetaFile records nothing",
     [] {
       HDC dc = CreateMetaFileA(nullptr);
       HBRUSH brush = CreateBrushIndirect(&kBrush);
       SelectObject(dc, brush);
       Rectangle(dc, 10, 20, 300, -400);
       HMETAFILE mf = CloseMetaFile(dc);
       DeleteObject(brush);
       Bytes b = metafileBytes(mf);
       DeleteMetaFile(mf);
       return b;
     }},
    {"delete_reuse_slot", "a freed slot is the lowest free one and is reused; mtNoObjects 4",
     [] {
       HDC dc = CreateMetaFileA(nullptr);
       HPEN pen = CreatePen(PS_INSIDEFRAME, 1, RGB(1, 2, 3));
       HBRUSH brush = CreateBrushIndirect(&kBrush);
       HBRUSH brush2 = CreateBrushIndirect(&kBrush2);
       SelectObject(dc, pen);
       SelectObject(dc, brush);
       SelectObject(dc, GetStockObject(BLACK_PEN));
       DeleteObject(pen);
       SelectObject(dc, brush2);
       SelectObject(dc, GetStockObject(WHITE_BRUSH));
       DeleteObject(brush);
       DeleteObject(brush2);
       return closeAndRead(dc);
     }},
    {"font_height_353", "the 16-bit LOGFONT and the face up to its NUL",
     [] { return fontSequence(zeptest::probeFont(353, "Arial")); }},
    {"font_height_minus_353", "a negative height as its 16-bit value",
     [] { return fontSequence(zeptest::probeFont(-353, "Arial")); }},
    {"font_height_35280", "a height beyond 16 bits keeps its low 16 bits",
     [] { return fontSequence(zeptest::probeFont(35280, "Arial")); }},
    {"font_face_after_nul", "bytes after the face name's NUL never reach the file",
     [] {
       LOGFONTA lf = zeptest::probeFont(353);
       std::memcpy(lf.lfFaceName, "Arial\0XYZW", 10);
       for (int i = 10; i < 32; ++i) lf.lfFaceName[i] = 'Q';
       return fontSequence(lf);
     }},
    {"font_face_no_nul", "a face name without NUL is recorded empty",
     [] {
       LOGFONTA lf = zeptest::probeFont(353);
       for (int i = 0; i < 32; ++i) lf.lfFaceName[i] = static_cast<char>('A' + i % 26);
       return fontSequence(lf);
     }},
    {"set_bk_color", "a COLORREF in two words",
     [] {
       HDC dc = CreateMetaFileA(nullptr);
       SetBkColor(dc, 0x00ABCDEF);
       return closeAndRead(dc);
     }},
    {"set_bk_mode_transparent", "one word: a 4-word record",
     [] {
       HDC dc = CreateMetaFileA(nullptr);
       SetBkMode(dc, TRANSPARENT);
       return closeAndRead(dc);
     }},
    {"set_text_align_center", "two words: a 5-word record",
     [] {
       HDC dc = CreateMetaFileA(nullptr);
       SetTextAlign(dc, TA_CENTER);
       return closeAndRead(dc);
     }},
    {"set_text_align_left", "TA_LEFT is recorded too",
     [] {
       HDC dc = CreateMetaFileA(nullptr);
       SetTextAlign(dc, TA_LEFT);
       return closeAndRead(dc);
     }},
    {"set_text_color", "a COLORREF in two words",
     [] {
       HDC dc = CreateMetaFileA(nullptr);
       SetTextColor(dc, 0x00123456);
       return closeAndRead(dc);
     }},
    {"set_window_ext", "y before x",
     [] {
       HDC dc = CreateMetaFileA(nullptr);
       SetWindowExtEx(dc, 3000, -1200, nullptr);
       return closeAndRead(dc);
     }},
    {"set_window_org", "y before x",
     [] {
       HDC dc = CreateMetaFileA(nullptr);
       SetWindowOrgEx(dc, 0, 0, nullptr);
       return closeAndRead(dc);
     }},
    {"state_sequence", "state records in call order, nothing merged",
     [] {
       HDC dc = CreateMetaFileA(nullptr);
       SetWindowExtEx(dc, 3000, -1200, nullptr);
       SetWindowOrgEx(dc, 0, 0, nullptr);
       SetBkMode(dc, TRANSPARENT);
       SetBkColor(dc, 0x00ABCDEF);
       SetTextColor(dc, 0x00123456);
       SetTextAlign(dc, TA_CENTER);
       SetTextAlign(dc, TA_LEFT);
       return closeAndRead(dc);
     }},
    {"textout_A", "META_EXTTEXTOUT: y, x, count, options 0, the byte padded",
     [] {
       HDC dc = CreateMetaFileA(nullptr);
       TextOutA(dc, 100, -200, "A", 1);
       return closeAndRead(dc);
     }},
    {"textout_AB", "an even count needs no padding",
     [] {
       HDC dc = CreateMetaFileA(nullptr);
       TextOutA(dc, 100, -200, "AB", 2);
       return closeAndRead(dc);
     }},
    {"textout_nul_e9", "NUL and bytes above 0x7F are recorded as given",
     [] {
       HDC dc = CreateMetaFileA(nullptr);
       const char text[] = {'X', '\0', static_cast<char>(0xE9)};
       TextOutA(dc, 100, -200, text, 3);
       return closeAndRead(dc);
     }},
};

class Golden : public PlatformTest {};

TEST_F(Golden, RecordingsMatchTheRealGdi) {
  for (const Sequence& s : kSequences) {
    SCOPED_TRACE(std::string(s.file) + ": " + s.why);
    const Bytes expected = golden(s.file);
    ASSERT_FALSE(expected.empty()) << "missing golden file";
    const Bytes actual = s.record();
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
