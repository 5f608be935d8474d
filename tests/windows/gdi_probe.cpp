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

#include "../support/probe_sequences.h"

namespace {

using Bytes = std::vector<uint8_t>;
using zepprobe::hex32;

std::string g_outDir;
int g_failures = 0;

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

std::string yesNo(bool v) { return v ? "yes" : "no"; }

// The sequences the native recorder is compared with, one NAME.hex each.
void probeSequences() {
  for (const zepprobe::Sequence& s : zepprobe::sequences()) {
    zepprobe::Notes notes;
    const Bytes bytes = s.record(notes);
    if (bytes.empty()) {
      std::fprintf(stderr, "%s: the recording failed\n", s.name);
      ++g_failures;
      continue;
    }
    writeHex(s.name, notes.lines, bytes);
  }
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
  probeDisk();
  probeFacts();
  writeText("probe_facts.txt",
            "# Observations of the real metafile API that are not byte sequences.\n" + g_facts);
  if (g_failures != 0) std::fprintf(stderr, "gdi_probe: %d failures\n", g_failures);
  return g_failures == 0 ? 0 : 1;
}
