// What a test program that runs in both builds needs of its host: a
// scratch folder, the bytes of files, the names of files in a folder, a
// path as given on the command line, a device context, memory that ends at
// an unreadable page, and the count of the process's live objects.  Natively the system's temporary
// folder and our platform layer; under Windows the Windows temporary folder and the real API.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include "../windows/win_support.h"
#else
#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "../support/temp_dir.h"
#include "zepgdi.h"
#endif

namespace zepcontract {

using Bytes = std::vector<uint8_t>;

#ifdef _WIN32

constexpr char kSeparator = '\\';

class Scratch {
 public:
  bool ok() const { return folder_.valid(); }
  std::string file(const std::string& name) const { return folder_.file(name); }
  // A new folder in the scratch folder; empty when it cannot be made.
  std::string folder(const std::string& name) const {
    const std::string path = folder_.file(name);
    return CreateDirectoryA(path.c_str(), nullptr) ? path : std::string();
  }

 private:
  zepwin::ScratchFolder folder_;
};

using zepwin::fileExists;
using zepwin::readFileBytes;
using zepwin::writeFileBytes;

// The names (without the extension) of the files in dir that end in
// extension.
inline std::set<std::string> filesIn(const std::string& dir, const std::string& extension) {
  std::set<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((dir + "\\*" + extension).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = found.cFileName;
    names.insert(name.substr(0, name.size() - extension.size()));
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return names;
}

// A path from the command line: a Unix path (starting with /) is taken on
// Wine's Z: drive.
inline std::string hostPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// The process's GDI objects where GetGuiResources counts them (Windows);
// -1 where it does not (Wine answers 0 for everything).
inline long processObjects() {
  const DWORD before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  HPEN pens[3];
  for (HPEN& pen : pens) pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
  const DWORD during = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  for (HPEN pen : pens) DeleteObject(pen);
  if (during != before + 3) return -1;
  return static_cast<long>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
}

// A device context to draw into: a memory device.
class Device {
 public:
  Device() : dc_(CreateCompatibleDC(nullptr)) {}
  ~Device() {
    if (dc_ != nullptr) DeleteDC(dc_);
  }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  HDC dc() const { return dc_; }

 private:
  HDC dc_;
};

// Memory whose last usable byte is followed by a page that cannot be read
// or written: a record placed at its end faults on any access beyond it.
class GuardedBlock {
 public:
  explicit GuardedBlock(size_t bytes) : bytes_(bytes) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
    size_ = (bytes + page_ - 1) / page_ * page_ + page_;
    base_ = static_cast<uint8_t*>(
        VirtualAlloc(nullptr, size_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    if (base_ != nullptr) VirtualProtect(base_ + size_ - page_, page_, PAGE_NOACCESS, &old);
  }
  ~GuardedBlock() {
    if (base_ != nullptr) VirtualFree(base_, 0, MEM_RELEASE);
  }
  GuardedBlock(const GuardedBlock&) = delete;
  GuardedBlock& operator=(const GuardedBlock&) = delete;
  void* at() const { return base_ == nullptr ? nullptr : base_ + size_ - page_ - bytes_; }

 private:
  size_t bytes_, page_ = 0, size_ = 0;
  uint8_t* base_ = nullptr;
};

#else

constexpr char kSeparator = '/';

class Scratch {
 public:
  bool ok() const { return dir_.ok(); }
  std::string file(const std::string& name) const { return dir_.file(name); }
  // A new folder in the scratch folder; empty when it cannot be made.
  std::string folder(const std::string& name) const {
    std::error_code error;
    const std::string path = dir_.file(name);
    return std::filesystem::create_directory(path, error) ? path : std::string();
  }

 private:
  zeptest::TempDir dir_;
};

inline bool fileExists(const std::string& name) {
  std::error_code error;
  return std::filesystem::exists(name, error);
}

inline Bytes readFileBytes(const std::string& name, bool* opened = nullptr) {
  return zeptest::readFile(name, opened);
}

inline bool writeFileBytes(const std::string& name, const Bytes& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

inline std::set<std::string> filesIn(const std::string& dir, const std::string& extension) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    if (entry.path().extension() == extension) names.insert(entry.path().stem().string());
  }
  return names;
}

inline std::string hostPath(std::string path) { return path; }

// The platform layer's live objects of every kind.
inline long processObjects() { return static_cast<long>(ZepCountLiveObjects(ZEP_OBJ_ANY)); }

// A device context to draw into: 200 x 100 pixels over 100 x 50 mm.
class Device {
 public:
  Device() : dc_(ZepCreateRasterDC(200, 100, 100, 50, 0xFFFFFFFFu)) {}
  ~Device() {
    if (dc_ != 0) DeleteDC(dc_);
  }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  HDC dc() const { return dc_; }

 private:
  HDC dc_;
};

// Memory whose last usable byte is followed by a page that cannot be read
// or written: a record placed at its end faults on any access beyond it.
class GuardedBlock {
 public:
  explicit GuardedBlock(size_t bytes) : bytes_(bytes) {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_ = (bytes + page_ - 1) / page_ * page_ + page_;
    void* at = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) return;
    base_ = static_cast<uint8_t*>(at);
    mprotect(base_ + size_ - page_, page_, PROT_NONE);
  }
  ~GuardedBlock() {
    if (base_ != nullptr) munmap(base_, size_);
  }
  GuardedBlock(const GuardedBlock&) = delete;
  GuardedBlock& operator=(const GuardedBlock&) = delete;
  void* at() const { return base_ == nullptr ? nullptr : base_ + size_ - page_ - bytes_; }

 private:
  size_t bytes_, page_ = 0, size_ = 0;
  uint8_t* base_ = nullptr;
};

#endif

}  // namespace zepcontract
