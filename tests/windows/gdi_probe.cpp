// Records short call sequences with the real Windows metafile API and writes
// what it recorded as hex files, so the native recorder can be compared with
// them byte for byte without Windows.
//
//   gdi_probe.exe OUTDIR
//
// Each NAME.hex starts with "# " lines naming the exact calls (and what the
// calls returned), followed by the bytes, 16 per line.  probe_facts.txt holds
// the observations that are not byte sequences, one "name = value" a line.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../support/probe_font.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string g_outDir;
int g_failures = 0;
std::vector<HGDIOBJ> g_deleteAfterClose;  // objects a sequence leaves selected

std::string hex32(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08lX", static_cast<unsigned long>(v));
  return buf;
}

// Names a returned handle by what it is, since handle values differ per run.
std::string nameHandle(HGDIOBJ h, const std::vector<std::pair<HGDIOBJ, std::string>>& known) {
  if (h == nullptr) return "NULL";
  for (const auto& k : known)
    if (k.first == h) return k.second;
  return "another handle";
}

std::vector<std::pair<HGDIOBJ, std::string>> stockNames() {
  return {
      {GetStockObject(WHITE_BRUSH), "GetStockObject(WHITE_BRUSH)"},
      {GetStockObject(BLACK_BRUSH), "GetStockObject(BLACK_BRUSH)"},
      {GetStockObject(NULL_BRUSH), "GetStockObject(NULL_BRUSH)"},
      {GetStockObject(BLACK_PEN), "GetStockObject(BLACK_PEN)"},
      {GetStockObject(NULL_PEN), "GetStockObject(NULL_PEN)"},
      {GetStockObject(SYSTEM_FONT), "GetStockObject(SYSTEM_FONT)"},
      {GetStockObject(DEVICE_DEFAULT_FONT), "GetStockObject(DEVICE_DEFAULT_FONT)"},
  };
}

bool writeText(const std::string& name, const std::string& text) {
  const std::string path = g_outDir + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    ++g_failures;
    return false;
  }
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return true;
}

std::string hexLines(const Bytes& bytes) {
  std::string out;
  char buf[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02x", bytes[i]);
    out += buf;
    out += (i % 16 == 15 || i + 1 == bytes.size()) ? "\n" : " ";
  }
  return out;
}

void writeHex(const std::string& name, const std::vector<std::string>& comments,
              const Bytes& bytes) {
  std::string text;
  for (const auto& c : comments) text += "# " + c + "\n";
  text += hexLines(bytes);
  writeText(name + ".hex", text);
}

Bytes metafileBits(HMETAFILE mf) {
  Bytes bytes;
  if (mf == nullptr) {
    ++g_failures;
    return bytes;
  }
  const UINT size = GetMetaFileBitsEx(mf, 0, nullptr);
  bytes.resize(size);
  if (size != 0 && GetMetaFileBitsEx(mf, size, bytes.data()) != size) ++g_failures;
  return bytes;
}

// One memory recording: `draw` makes the calls and appends a comment line per
// call; the closed metafile's bits are written as NAME.hex.
template <typename Draw>
void recordMemory(const std::string& name, Draw draw) {
  std::vector<std::string> comments = {"HDC dc = CreateMetaFileA(NULL);"};
  HDC dc = CreateMetaFileA(nullptr);
  if (dc == nullptr) {
    std::fprintf(stderr, "%s: CreateMetaFileA(NULL) failed\n", name.c_str());
    ++g_failures;
    return;
  }
  draw(dc, comments);
  HMETAFILE mf = CloseMetaFile(dc);
  comments.push_back("HMETAFILE mf = CloseMetaFile(dc);");
  comments.push_back("GetMetaFileBitsEx(mf, size, bytes);");
  writeHex(name, comments, metafileBits(mf));
  DeleteMetaFile(mf);
  for (HGDIOBJ obj : g_deleteAfterClose) DeleteObject(obj);
  g_deleteAfterClose.clear();
}

std::string yesNo(bool v) { return v ? "yes" : "no"; }

LOGBRUSH solidBrush(COLORREF colour) {
  LOGBRUSH lb;
  lb.lbStyle = BS_SOLID;
  lb.lbColor = colour;
  lb.lbHatch = 0;
  return lb;
}

void probeSequences() {
  recordMemory("empty", [](HDC, std::vector<std::string>&) {});

  recordMemory("rectangle", [](HDC dc, std::vector<std::string>& c) {
    BOOL ok = Rectangle(dc, 10, 20, 300, -400);
    c.push_back("Rectangle(dc, 10, 20, 300, -400);  // returned " + std::to_string(ok));
  });

  recordMemory("rectangle_40000", [](HDC dc, std::vector<std::string>& c) {
    BOOL ok = Rectangle(dc, 10, 20, 40000, -400);
    c.push_back("Rectangle(dc, 10, 20, 40000, -400);  // returned " + std::to_string(ok));
  });

  recordMemory("pen_brush_reselect", [](HDC dc, std::vector<std::string>& c) {
    auto known = stockNames();
    HPEN pen = CreatePen(PS_INSIDEFRAME, 1, RGB(1, 2, 3));
    c.push_back("HPEN pen = CreatePen(PS_INSIDEFRAME, 1, RGB(1, 2, 3));");
    LOGBRUSH lb = solidBrush(0x00112233);
    HBRUSH brush = CreateBrushIndirect(&lb);
    c.push_back(
        "LOGBRUSH lb = {BS_SOLID, 0x00112233, 0}; HBRUSH brush = CreateBrushIndirect(&lb);");
    known.push_back({pen, "pen"});
    known.push_back({brush, "brush"});
    c.push_back("SelectObject(dc, pen);  // returned " + nameHandle(SelectObject(dc, pen), known));
    c.push_back("SelectObject(dc, brush);  // returned " +
                nameHandle(SelectObject(dc, brush), known));
    c.push_back("SelectObject(dc, pen);  // again; returned " +
                nameHandle(SelectObject(dc, pen), known));
    c.push_back("SelectObject(dc, brush);  // again; returned " +
                nameHandle(SelectObject(dc, brush), known));
    Rectangle(dc, 10, 20, 300, -400);
    c.push_back("Rectangle(dc, 10, 20, 300, -400);");
    // Still selected when the recording closes; deleted afterwards.
    g_deleteAfterClose = {pen, brush};
  });

  recordMemory("select_stock", [](HDC dc, std::vector<std::string>& c) {
    auto known = stockNames();
    c.push_back("SelectObject(dc, GetStockObject(BLACK_PEN));  // returned " +
                nameHandle(SelectObject(dc, GetStockObject(BLACK_PEN)), known));
    c.push_back("SelectObject(dc, GetStockObject(BLACK_BRUSH));  // returned " +
                nameHandle(SelectObject(dc, GetStockObject(BLACK_BRUSH)), known));
    c.push_back("SelectObject(dc, GetStockObject(SYSTEM_FONT));  // returned " +
                nameHandle(SelectObject(dc, GetStockObject(SYSTEM_FONT)), known));
  });

  recordMemory("delete_selected", [](HDC dc, std::vector<std::string>& c) {
    LOGBRUSH lb = solidBrush(0x00112233);
    HBRUSH brush = CreateBrushIndirect(&lb);
    c.push_back(
        "LOGBRUSH lb = {BS_SOLID, 0x00112233, 0}; HBRUSH brush = CreateBrushIndirect(&lb);");
    SelectObject(dc, brush);
    c.push_back("SelectObject(dc, brush);");
    BOOL ok = DeleteObject(brush);
    c.push_back("DeleteObject(brush);  // while selected; returned " + std::to_string(ok));
    Rectangle(dc, 10, 20, 300, -400);
    c.push_back("Rectangle(dc, 10, 20, 300, -400);");
  });

  recordMemory("delete_unselected", [](HDC dc, std::vector<std::string>& c) {
    auto known = stockNames();
    LOGBRUSH lb = solidBrush(0x00112233);
    HBRUSH brush = CreateBrushIndirect(&lb);
    known.push_back({brush, "brush"});
    c.push_back(
        "LOGBRUSH lb = {BS_SOLID, 0x00112233, 0}; HBRUSH brush = CreateBrushIndirect(&lb);");
    c.push_back("SelectObject(dc, brush);  // returned " +
                nameHandle(SelectObject(dc, brush), known));
    c.push_back("SelectObject(dc, GetStockObject(WHITE_BRUSH));  // returned " +
                nameHandle(SelectObject(dc, GetStockObject(WHITE_BRUSH)), known));
    BOOL ok = DeleteObject(brush);
    c.push_back("DeleteObject(brush);  // no longer selected; returned " + std::to_string(ok));
    Rectangle(dc, 10, 20, 300, -400);
    c.push_back("Rectangle(dc, 10, 20, 300, -400);");
  });

  recordMemory("delete_never_selected", [](HDC dc, std::vector<std::string>& c) {
    LOGBRUSH lb = solidBrush(0x00112233);
    HBRUSH brush = CreateBrushIndirect(&lb);
    c.push_back(
        "LOGBRUSH lb = {BS_SOLID, 0x00112233, 0}; HBRUSH brush = CreateBrushIndirect(&lb);");
    BOOL ok = DeleteObject(brush);
    c.push_back("DeleteObject(brush);  // never selected into dc; returned " + std::to_string(ok));
    Rectangle(dc, 10, 20, 300, -400);
    c.push_back("Rectangle(dc, 10, 20, 300, -400);");
  });

  recordMemory("delete_reuse_slot", [](HDC dc, std::vector<std::string>& c) {
    HPEN pen = CreatePen(PS_INSIDEFRAME, 1, RGB(1, 2, 3));
    c.push_back("HPEN pen = CreatePen(PS_INSIDEFRAME, 1, RGB(1, 2, 3));");
    LOGBRUSH lb = solidBrush(0x00112233);
    HBRUSH brush = CreateBrushIndirect(&lb);
    c.push_back(
        "LOGBRUSH lb = {BS_SOLID, 0x00112233, 0}; HBRUSH brush = CreateBrushIndirect(&lb);");
    LOGBRUSH lb2 = solidBrush(0x00445566);
    HBRUSH brush2 = CreateBrushIndirect(&lb2);
    c.push_back(
        "LOGBRUSH lb2 = {BS_SOLID, 0x00445566, 0}; HBRUSH brush2 = CreateBrushIndirect(&lb2);");
    SelectObject(dc, pen);
    c.push_back("SelectObject(dc, pen);");
    SelectObject(dc, brush);
    c.push_back("SelectObject(dc, brush);");
    SelectObject(dc, GetStockObject(BLACK_PEN));
    c.push_back("SelectObject(dc, GetStockObject(BLACK_PEN));");
    DeleteObject(pen);
    c.push_back("DeleteObject(pen);");
    SelectObject(dc, brush2);
    c.push_back("SelectObject(dc, brush2);");
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    c.push_back("SelectObject(dc, GetStockObject(WHITE_BRUSH));");
    DeleteObject(brush);
    c.push_back("DeleteObject(brush);");
    DeleteObject(brush2);
    c.push_back("DeleteObject(brush2);");
  });

  // Deleting after CloseMetaFile: the bits are read after the deletion.
  {
    std::vector<std::string> c = {"HDC dc = CreateMetaFileA(NULL);"};
    HDC dc = CreateMetaFileA(nullptr);
    LOGBRUSH lb = solidBrush(0x00112233);
    HBRUSH brush = CreateBrushIndirect(&lb);
    c.push_back(
        "LOGBRUSH lb = {BS_SOLID, 0x00112233, 0}; HBRUSH brush = CreateBrushIndirect(&lb);");
    SelectObject(dc, brush);
    c.push_back("SelectObject(dc, brush);");
    Rectangle(dc, 10, 20, 300, -400);
    c.push_back("Rectangle(dc, 10, 20, 300, -400);");
    HMETAFILE mf = CloseMetaFile(dc);
    c.push_back("HMETAFILE mf = CloseMetaFile(dc);");
    BOOL ok = DeleteObject(brush);
    c.push_back("DeleteObject(brush);  // after CloseMetaFile; returned " + std::to_string(ok));
    c.push_back("GetMetaFileBitsEx(mf, size, bytes);");
    writeHex("delete_after_close", c, metafileBits(mf));
    DeleteMetaFile(mf);
  }
}

void fontCase(const std::string& name, const LOGFONTA& lf, const std::string& describe) {
  recordMemory(name, [&](HDC dc, std::vector<std::string>& c) {
    c.push_back(describe);
    HFONT font = CreateFontIndirectA(&lf);
    c.push_back("HFONT font = CreateFontIndirectA(&lf);");
    SelectObject(dc, font);
    c.push_back("SelectObject(dc, font);");
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    c.push_back("SelectObject(dc, GetStockObject(SYSTEM_FONT));");
    DeleteObject(font);
    c.push_back("DeleteObject(font);");
  });
}

const char* kFontFields =
    "lf = {lfHeight, lfWidth 7, lfEscapement 2700, lfOrientation 900, lfWeight 700, lfItalic 1, "
    "lfUnderline 0, lfStrikeOut 1, lfCharSet 2, lfOutPrecision 3, lfClipPrecision 4, "
    "lfQuality 5, lfPitchAndFamily 0x22, lfFaceName}";

void probeFonts() {
  {
    const LOGFONTA lf = zeptest::probeFont(353, "Arial");
    fontCase("font_height_353", lf,
             std::string(kFontFields) + "; lfHeight 353, lfFaceName \"Arial\" then zeros");
  }
  {
    const LOGFONTA lf = zeptest::probeFont(35280, "Arial");
    fontCase("font_height_35280", lf,
             std::string(kFontFields) + "; lfHeight 35280, lfFaceName \"Arial\" then zeros");
  }
  {
    const LOGFONTA lf = zeptest::probeFont(-353, "Arial");
    fontCase("font_height_minus_353", lf,
             std::string(kFontFields) + "; lfHeight -353, lfFaceName \"Arial\" then zeros");
  }
  {
    LOGFONTA lf = zeptest::probeFont(353);
    for (int i = 0; i < LF_FACESIZE; ++i) lf.lfFaceName[i] = static_cast<char>('A' + i % 26);
    fontCase("font_face_no_nul", lf,
             std::string(kFontFields) +
                 "; lfHeight 353, lfFaceName 32 bytes 'A'+(i%26) for i=0..31, no NUL");
  }
  // The longest names that fit: 30 and 31 characters before the NUL.
  for (int length : {30, 31}) {
    LOGFONTA lf = zeptest::probeFont(353);
    for (int i = 0; i < length; ++i) lf.lfFaceName[i] = static_cast<char>('A' + i % 26);
    const std::string n = std::to_string(length);
    fontCase("font_face_" + n + "_chars", lf,
             std::string(kFontFields) + "; lfHeight 353, lfFaceName " + n +
                 " bytes 'A'+(i%26) for i=0.." + std::to_string(length - 1) +
                 ", then NUL up to byte 31");
  }
  {
    LOGFONTA lf = zeptest::probeFont(353);
    std::memcpy(lf.lfFaceName, "Arial\0XYZW", 10);
    for (int i = 10; i < LF_FACESIZE; ++i) lf.lfFaceName[i] = 'Q';
    fontCase("font_face_after_nul", lf,
             std::string(kFontFields) +
                 "; lfHeight 353, lfFaceName \"Arial\", NUL, \"XYZW\", then 'Q' up to byte 31");
  }
}

void probeState() {
  recordMemory("set_window_ext", [](HDC dc, std::vector<std::string>& c) {
    BOOL ok = SetWindowExtEx(dc, 3000, -1200, nullptr);
    c.push_back("SetWindowExtEx(dc, 3000, -1200, NULL);  // returned " + std::to_string(ok));
  });
  recordMemory("set_window_org", [](HDC dc, std::vector<std::string>& c) {
    BOOL ok = SetWindowOrgEx(dc, 0, 0, nullptr);
    c.push_back("SetWindowOrgEx(dc, 0, 0, NULL);  // returned " + std::to_string(ok));
  });
  recordMemory("set_bk_mode_transparent", [](HDC dc, std::vector<std::string>& c) {
    int prev = SetBkMode(dc, TRANSPARENT);
    c.push_back("SetBkMode(dc, TRANSPARENT);  // returned " + std::to_string(prev));
  });
  recordMemory("set_bk_color", [](HDC dc, std::vector<std::string>& c) {
    COLORREF prev = SetBkColor(dc, 0x00ABCDEF);
    c.push_back("SetBkColor(dc, 0x00ABCDEF);  // returned " + hex32(prev));
  });
  recordMemory("set_text_color", [](HDC dc, std::vector<std::string>& c) {
    COLORREF prev = SetTextColor(dc, 0x00123456);
    c.push_back("SetTextColor(dc, 0x00123456);  // returned " + hex32(prev));
  });
  recordMemory("set_text_align_center", [](HDC dc, std::vector<std::string>& c) {
    UINT prev = SetTextAlign(dc, TA_CENTER);
    c.push_back("SetTextAlign(dc, TA_CENTER);  // returned " + hex32(prev));
  });
  recordMemory("set_text_align_left", [](HDC dc, std::vector<std::string>& c) {
    UINT prev = SetTextAlign(dc, TA_LEFT);
    c.push_back("SetTextAlign(dc, TA_LEFT);  // returned " + hex32(prev));
  });
  recordMemory("state_sequence", [](HDC dc, std::vector<std::string>& c) {
    SetWindowExtEx(dc, 3000, -1200, nullptr);
    c.push_back("SetWindowExtEx(dc, 3000, -1200, NULL);");
    SetWindowOrgEx(dc, 0, 0, nullptr);
    c.push_back("SetWindowOrgEx(dc, 0, 0, NULL);");
    SetBkMode(dc, TRANSPARENT);
    c.push_back("SetBkMode(dc, TRANSPARENT);");
    SetBkColor(dc, 0x00ABCDEF);
    c.push_back("SetBkColor(dc, 0x00ABCDEF);");
    SetTextColor(dc, 0x00123456);
    c.push_back("SetTextColor(dc, 0x00123456);");
    SetTextAlign(dc, TA_CENTER);
    c.push_back("SetTextAlign(dc, TA_CENTER);");
    SetTextAlign(dc, TA_LEFT);
    c.push_back("SetTextAlign(dc, TA_LEFT);");
  });
}

void probeText() {
  recordMemory("textout_A", [](HDC dc, std::vector<std::string>& c) {
    BOOL ok = TextOutA(dc, 100, -200, "A", 1);
    c.push_back("TextOutA(dc, 100, -200, \"A\", 1);  // returned " + std::to_string(ok));
  });
  recordMemory("textout_AB", [](HDC dc, std::vector<std::string>& c) {
    BOOL ok = TextOutA(dc, 100, -200, "AB", 2);
    c.push_back("TextOutA(dc, 100, -200, \"AB\", 2);  // returned " + std::to_string(ok));
  });
  recordMemory("textout_nul_e9", [](HDC dc, std::vector<std::string>& c) {
    const char text[3] = {'X', '\0', static_cast<char>(0xE9)};
    BOOL ok = TextOutA(dc, 100, -200, text, 3);
    c.push_back("TextOutA(dc, 100, -200, {'X', 0x00, 0xE9}, 3);  // returned " +
                std::to_string(ok));
  });
}

Bytes readWholeFile(const char* name) {
  Bytes bytes;
  FILE* f = std::fopen(name, "rb");
  if (f == nullptr) return bytes;
  uint8_t buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  return bytes;
}

std::string g_facts;

void fact(const std::string& name, const std::string& value) {
  g_facts += name + " = " + value + "\n";
}

uint16_t word(const Bytes& b, size_t at) {
  return b.size() >= at + 2 ? static_cast<uint16_t>(b[at] | b[at + 1] << 8) : 0xFFFF;
}

// A disk recording, made in a fresh temporary folder as "x.wmf".
void probeDisk() {
  char tempRoot[MAX_PATH];
  GetTempPathA(MAX_PATH, tempRoot);
  char folder[MAX_PATH];
  std::snprintf(folder, sizeof folder, "%szep_probe_%lu", tempRoot,
                static_cast<unsigned long>(GetCurrentProcessId()));
  CreateDirectoryA(folder, nullptr);
  char previous[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, previous);
  SetCurrentDirectoryA(folder);

  std::vector<std::string> c = {
      "(current folder: a new empty temporary folder)",
      "HDC dc = CreateMetaFileA(\"x.wmf\");",
  };
  HDC dc = CreateMetaFileA("x.wmf");
  if (dc == nullptr) {
    std::fprintf(stderr, "CreateMetaFileA(\"x.wmf\") failed\n");
    ++g_failures;
  } else {
    Rectangle(dc, 10, 20, 300, -400);
    c.push_back("Rectangle(dc, 10, 20, 300, -400);");

    // Is the file there, how big, and can another handle open it?
    WIN32_FILE_ATTRIBUTE_DATA attr;
    const bool exists = GetFileAttributesExA("x.wmf", GetFileExInfoStandard, &attr) != 0;
    fact("disk_file_exists_while_recording", yesNo(exists));
    fact("disk_file_size_while_recording", exists ? std::to_string(attr.nFileSizeLow) : "-");
    HANDLE shared = CreateFileA("x.wmf", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    fact("disk_file_opens_for_shared_read_while_recording",
         yesNo(shared != INVALID_HANDLE_VALUE) +
             (shared == INVALID_HANDLE_VALUE
                  ? " (GetLastError " + std::to_string(GetLastError()) + ")"
                  : ""));
    if (shared != INVALID_HANDLE_VALUE) CloseHandle(shared);
    HANDLE exclusive = CreateFileA("x.wmf", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    fact("disk_file_opens_for_unshared_read_while_recording",
         yesNo(exclusive != INVALID_HANDLE_VALUE) +
             (exclusive == INVALID_HANDLE_VALUE
                  ? " (GetLastError " + std::to_string(GetLastError()) + ")"
                  : ""));
    if (exclusive != INVALID_HANDLE_VALUE) CloseHandle(exclusive);

    HMETAFILE mf = CloseMetaFile(dc);
    c.push_back("HMETAFILE mf = CloseMetaFile(dc);");
    const Bytes bits = metafileBits(mf);
    const bool deleted = DeleteMetaFile(mf) != 0;
    const Bytes file = readWholeFile("x.wmf");
    fact("disk_deletemetafile_returned", yesNo(deleted));
    fact("disk_file_kept_after_deletemetafile", yesNo(!file.empty()));
    fact("disk_file_mtType", std::to_string(word(file, 0)));
    fact("disk_bits_mtType", std::to_string(word(bits, 0)));
    fact("disk_file_equals_GetMetaFileBitsEx", yesNo(file == bits));

    std::vector<std::string> fc = c;
    fc.push_back("DeleteMetaFile(mf);");
    fc.push_back("(bytes: the whole file x.wmf)");
    writeHex("disk_rectangle_file", fc, file);
    std::vector<std::string> bc = c;
    bc.push_back("GetMetaFileBitsEx(mf, size, bytes);  // before DeleteMetaFile");
    writeHex("disk_rectangle_bits", bc, bits);

    // GetMetaFileA on the closed file gives a memory metafile of its bits.
    HMETAFILE again = GetMetaFileA("x.wmf");
    const Bytes againBits = metafileBits(again);
    fact("disk_getmetafilea_bits_mtType", std::to_string(word(againBits, 0)));
    fact("disk_getmetafilea_bits_equal_file", yesNo(againBits == file));
    if (again != nullptr) DeleteMetaFile(again);
  }
  DeleteFileA("x.wmf");
  SetCurrentDirectoryA(previous);
  RemoveDirectoryA(folder);

  // A recording in a folder that does not exist.
  char missing[MAX_PATH];
  std::snprintf(missing, sizeof missing, "%s\\no_such_folder\\x.wmf", folder);
  SetLastError(0);
  HDC none = CreateMetaFileA(missing);
  const DWORD error = GetLastError();
  fact("createmetafilea_missing_folder_returns_null", yesNo(none == nullptr));
  fact("createmetafilea_missing_folder_last_error", std::to_string(error));
  if (none != nullptr) DeleteMetaFile(CloseMetaFile(none));
}

void probeFacts() {
  {
    HDC dc = CreateMetaFileA(nullptr);
    Rectangle(dc, 1, 2, 3, 4);
    HMETAFILE mf = CloseMetaFile(dc);
    const Bytes bits = metafileBits(mf);
    fact("memory_bits_mtType", std::to_string(word(bits, 0)));
    fact("memory_bits_mtHeaderSize", std::to_string(word(bits, 2)));
    fact("memory_bits_mtVersion", hex32(word(bits, 4)));
    DeleteMetaFile(mf);
  }

  HGDIOBJ sys = GetStockObject(SYSTEM_FONT);
  {
    uint8_t buf[64];
    std::memset(buf, 0xCC, sizeof buf);
    const int ret = GetObjectA(sys, 50, buf);
    writeHex("getobject_system_font_50",
             {"uint8_t buf[50] (filled with 0xCC first);",
              "int ret = GetObjectA(GetStockObject(SYSTEM_FONT), 50, buf);  // returned " +
                  std::to_string(ret),
              "(bytes: all 50 bytes of buf)"},
             Bytes(buf, buf + 50));
    fact("getobject_system_font_50_returned", std::to_string(ret));
  }
  {
    LOGFONTA lf;
    std::memset(&lf, 0xCC, sizeof lf);
    const int ret = GetObjectA(sys, sizeof(LOGFONTA), &lf);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&lf);
    writeHex("getobject_system_font_logfont",
             {"LOGFONTA lf (filled with 0xCC first);",
              "int ret = GetObjectA(GetStockObject(SYSTEM_FONT), sizeof(LOGFONTA) /* 60 */, &lf);"
              "  // returned " +
                  std::to_string(ret),
              "(bytes: all 60 bytes of lf)"},
             Bytes(p, p + sizeof lf));
    fact("getobject_system_font_logfont_returned", std::to_string(ret));
    fact("getobject_system_font_null_buffer_returned", std::to_string(GetObjectA(sys, 0, nullptr)));
  }
  {
    LOGFONTA lf;
    std::memset(&lf, 0xCC, sizeof lf);
    const int ret = GetObjectA(GetStockObject(DEVICE_DEFAULT_FONT), sizeof(LOGFONTA), &lf);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&lf);
    writeHex("getobject_device_default_font_logfont",
             {"LOGFONTA lf (filled with 0xCC first);",
              "int ret = GetObjectA(GetStockObject(DEVICE_DEFAULT_FONT), sizeof(LOGFONTA), &lf);"
              "  // returned " +
                  std::to_string(ret),
              "(bytes: all 60 bytes of lf)"},
             Bytes(p, p + sizeof lf));
  }
}

std::string wineVersion() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  using Fn = const char*(CDECL*)();
  Fn fn =
      ntdll
          ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")))
          : nullptr;
  return fn ? std::string("Wine ") + fn() : std::string("not Wine");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gdi_probe.exe OUTDIR\n");
    return 2;
  }
  // Absolute, since the disk recording changes the current folder.
  char full[MAX_PATH];
  if (GetFullPathNameA(argv[1], MAX_PATH, full, nullptr) == 0) return 2;
  g_outDir = full;
  fact("system", wineVersion());
  probeSequences();
  probeFonts();
  probeState();
  probeText();
  probeDisk();
  probeFacts();
  writeText("probe_facts.txt",
            "# Observations of the real metafile API that are not byte sequences.\n" + g_facts);
  if (g_failures != 0) std::fprintf(stderr, "gdi_probe: %d failures\n", g_failures);
  return g_failures == 0 ? 0 : 1;
}
