// Helpers of the Windows suite: metafile bits, a scratch folder, file bytes,
// a thread that holds the clipboard, and the clipboard emptied after a test.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../support/metafile_bytes.h"
#include "zepcbr32.h"

namespace zepwin {

using Bytes = std::vector<uint8_t>;

using zeptest::metafileBytes;

inline bool fileExists(const std::string& name) {
  return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The whole file, read with a sharing open so that it also shows a file the
// library still holds.  Empty when it cannot be opened.
inline Bytes readFileBytes(const std::string& name, bool* opened = nullptr) {
  Bytes bytes;
  HANDLE f = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened != nullptr) *opened = f != INVALID_HANDLE_VALUE;
  if (f == INVALID_HANDLE_VALUE) return bytes;
  const DWORD size = GetFileSize(f, nullptr);
  if (size != INVALID_FILE_SIZE) {
    bytes.resize(size);
    DWORD read = 0;
    if (!ReadFile(f, bytes.data(), size, &read, nullptr)) read = 0;
    bytes.resize(read);
  }
  CloseHandle(f);
  return bytes;
}

inline bool writeFileBytes(const std::string& name, const Bytes& bytes) {
  HANDLE f = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  CloseHandle(f);
  return ok;
}

// A fresh folder under the Windows temporary folder, removed with every
// file in it (one level of subfolders) when the object goes.
class ScratchFolder {
 public:
  ScratchFolder() {
    char temp[MAX_PATH] = {};
    const DWORD n = GetTempPathA(MAX_PATH, temp);
    if (n == 0 || n >= MAX_PATH) return;
    static LONG counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
      char name[MAX_PATH];
      std::snprintf(name, sizeof name, "%szepwin-%lu-%ld", temp, GetCurrentProcessId(),
                    InterlockedIncrement(&counter));
      if (CreateDirectoryA(name, nullptr)) {
        path_ = name;
        return;
      }
    }
  }
  ~ScratchFolder() {
    if (!path_.empty()) removeTree(path_, 1);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  bool valid() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "\\" + name; }

 private:
  static void removeTree(const std::string& dir, int depth) {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        const std::string full = dir + "\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          if (depth > 0) removeTree(full, depth - 1);
        } else {
          DeleteFileA(full.c_str());
        }
      } while (FindNextFileA(find, &found));
      FindClose(find);
    }
    RemoveDirectoryA(dir.c_str());
  }
  std::string path_;
};

// Holds the clipboard open from another thread through a window of its own,
// as another program would, until the object goes.
class ClipboardHolder {
 public:
  ClipboardHolder() {
    ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    release_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, &ClipboardHolder::run, this, 0, nullptr);
    if (thread_ != nullptr) WaitForSingleObject(ready_, 10000);
  }
  ~ClipboardHolder() {
    SetEvent(release_);
    if (thread_ != nullptr) {
      WaitForSingleObject(thread_, 10000);
      CloseHandle(thread_);
    }
    CloseHandle(ready_);
    CloseHandle(release_);
  }
  ClipboardHolder(const ClipboardHolder&) = delete;
  ClipboardHolder& operator=(const ClipboardHolder&) = delete;

  bool holding() const { return holding_; }

 private:
  static DWORD WINAPI run(LPVOID self) {
    auto* h = static_cast<ClipboardHolder*>(self);
    HWND window = CreateWindowExA(0, "STATIC", "zep clipboard holder", 0, 0, 0, 1, 1, HWND_MESSAGE,
                                  nullptr, nullptr, nullptr);
    h->holding_ = window != nullptr && OpenClipboard(window);
    SetEvent(h->ready_);
    WaitForSingleObject(h->release_, 30000);
    if (h->holding_) CloseClipboard();
    if (window != nullptr) DestroyWindow(window);
    return 0;
  }
  HANDLE ready_ = nullptr;
  HANDLE release_ = nullptr;
  HANDLE thread_ = nullptr;
  volatile bool holding_ = false;
};

// Empties the clipboard, which releases whatever a test put there.
inline bool emptyClipboard() {
  if (!OpenClipboard(nullptr)) return false;
  const bool emptied = EmptyClipboard();
  CloseClipboard();
  return emptied;
}

}  // namespace zepwin
