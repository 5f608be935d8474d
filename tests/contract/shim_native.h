// The contract suite's shim in the native build: our platform layer, the
// system's temporary folder, and the layer's seam and live-object count for
// the census.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>

#include "../support/records.h"
#include "host.h"
#include "zepgdi.h"
#include "zepgdi_faults.h"

namespace zepcontract {

// ---- Devices -----------------------------------------------------------

// A raster device of 2 pixels per millimetre.  zeroCapability (HORZRES,
// HORZSIZE, VERTRES or VERTSIZE) makes it report 0 for that one.
class Canvas {
 public:
  Canvas(int width, int height, COLORREF fill, int zeroCapability = -1) : fill_(fill) {
    const auto size = [&](int capability, int value) {
      return capability == zeroCapability ? 0 : value;
    };
    const DWORD argb = 0xFF000000u | (fill & 0xFF) << 16 | (fill & 0xFF00) | (fill >> 16 & 0xFF);
    dc_ = ZepCreateRasterDC(size(HORZRES, width), size(VERTRES, height), size(HORZSIZE, width / 2),
                            size(VERTSIZE, height / 2), argb);
  }
  ~Canvas() {
    if (dc_ != 0) DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  bool valid() const { return dc_ != 0; }
  HDC dc() const { return dc_; }
  // Every pixel as a COLORREF.
  std::vector<COLORREF> pixels() const {
    int w = 0, h = 0, stride = 0;
    const DWORD* p = ZepGetRasterPixels(dc_, &w, &h, &stride);
    std::vector<COLORREF> out;
    if (p == nullptr) return out;
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const DWORD*>(reinterpret_cast<const uint8_t*>(p) +
                                                       static_cast<size_t>(y) * stride);
      for (int x = 0; x < w; ++x) {
        const DWORD v = row[x];
        out.push_back((v >> 16 & 0xFF) | (v & 0xFF00) | (v & 0xFF) << 16);
      }
    }
    return out;
  }
  // Every pixel still the fill (a device of no pixels has none to change).
  bool untouched() const {
    const std::vector<COLORREF> all = pixels();
    return std::all_of(all.begin(), all.end(), [&](COLORREF c) { return c == fill_; });
  }

 private:
  COLORREF fill_;
  HDC dc_ = 0;
};

// A device handle that names no device, for a request that must fail
// before it is used.
inline HDC notADevice() { return zeptest::handleOf<HDC>(0x1234); }

// ---- The census ----------------------------------------------------------

enum class Kind { Pen, Brush, Font, Recording, Metafile, Global, File };
constexpr Kind kKinds[] = {Kind::Pen,      Kind::Brush,  Kind::Font, Kind::Recording,
                           Kind::Metafile, Kind::Global, Kind::File};

inline const char* kindName(Kind kind) {
  static const char* const names[] = {"pen",      "brush",        "font",       "recording",
                                      "metafile", "global block", "file handle"};
  return names[static_cast<int>(kind)];
}

// Counts the calls that make objects, failing none.  Natively the layer
// counts objects, not their makers, so every call between reset() and a
// question counts: a test makes its own objects before reset().
class Census : private zepgdi::FaultPlan {
 public:
  Census() { zepgdi::installFaultPlan(this); }
  ~Census() override { zepgdi::installFaultPlan(nullptr); }
  Census(const Census&) = delete;
  Census& operator=(const Census&) = delete;

  ::testing::AssertionResult ready() const { return ::testing::AssertionSuccess(); }

  void reset() {
    std::lock_guard<std::mutex> guard(lock_);
    for (Kind k : kKinds) {
      base_[index(k)] = ZepCountLiveObjects(layerKind(k));
      made_[index(k)] = 0;
    }
    toClipboard_ = 0;
  }

  // What was made since reset() and is neither released nor on the
  // clipboard.  Releasing more than was made (emptying the clipboard of
  // the test's own text) counts as none held.
  int held(Kind kind) const {
    const long live = static_cast<long>(ZepCountLiveObjects(layerKind(kind))) -
                      static_cast<long>(base_[index(kind)]);
    return static_cast<int>(std::max(0L, live - onClipboard(kind)));
  }
  int heldTotal() const {
    int n = 0;
    for (Kind k : kKinds) n += held(k);
    return n;
  }
  std::string describeHeld() const {
    std::ostringstream out;
    for (Kind k : kKinds) {
      if (held(k) != 0) out << held(k) << " " << kindName(k) << "; ";
    }
    return heldTotal() == 0 ? std::string("nothing") : out.str();
  }
  bool holdsMetafile(HMETAFILE mf) const {
    return held(Kind::Metafile) != 0 && GetMetaFileBitsEx(mf, 0, nullptr) != 0;
  }
  // The clipboard's block and the metafile in it, while it holds them.
  int handedToClipboard() const { return onClipboard(Kind::Global) + onClipboard(Kind::Metafile); }
  int created(Kind kind) const {
    std::lock_guard<std::mutex> guard(lock_);
    return made_[index(kind)];
  }
  // Pens, brushes and fonts made since reset() and released again.
  int releasedDrawingObjects() const {
    int n = 0;
    for (Kind k : {Kind::Pen, Kind::Brush, Kind::Font}) n += created(k) - held(k);
    return n;
  }
  // GDI objects and metafiles made since reset() that are still alive.  The
  // layer counts an object until it is really gone (one deleted while still
  // selected included), so the live count tells a deletion that did not
  // release from one that did.
  std::string releasedButAlive() const {
    std::string alive;
    for (Kind k : {Kind::Pen, Kind::Brush, Kind::Font, Kind::Metafile}) {
      if (held(k) != 0) alive += std::to_string(held(k)) + " " + kindName(k) + " still alive; ";
    }
    return alive;
  }

  BOOL deleteHandedOver(HMETAFILE mf) { return DeleteMetaFile(mf); }

 private:
  static int index(Kind kind) { return static_cast<int>(kind); }
  static int layerKind(Kind kind) {
    static const int kinds[] = {ZEP_OBJ_PEN,      ZEP_OBJ_BRUSH,  ZEP_OBJ_FONT, ZEP_OBJ_RECORDING,
                                ZEP_OBJ_METAFILE, ZEP_OBJ_GLOBAL, ZEP_OBJ_FILE};
    return kinds[index(kind)];
  }
  int onClipboard(Kind kind) const {
    if (kind != Kind::Global && kind != Kind::Metafile) return 0;
    int handed;
    {
      std::lock_guard<std::mutex> guard(lock_);
      handed = toClipboard_;
    }
    return handed != 0 && IsClipboardFormatAvailable(CF_METAFILEPICT) ? 1 : 0;
  }
  bool shouldFail(zepgdi::Call call, unsigned, int) override {
    using zepgdi::Call;
    std::lock_guard<std::mutex> guard(lock_);
    switch (call) {
      case Call::CreatePen:
        ++made_[index(Kind::Pen)];
        break;
      case Call::CreateBrushIndirect:
        ++made_[index(Kind::Brush)];
        break;
      case Call::CreateFontIndirectA:
        ++made_[index(Kind::Font)];
        break;
      case Call::CreateMetaFileA:
        ++made_[index(Kind::Recording)];
        break;
      case Call::CloseMetaFile:
        ++made_[index(Kind::Metafile)];
        break;
      case Call::GlobalAlloc:
        ++made_[index(Kind::Global)];
        break;
      case Call::CreateFileA:
        ++made_[index(Kind::File)];
        break;
      case Call::SetClipboardData:
        ++toClipboard_;
        break;
      default:
        break;
    }
    return false;
  }

  mutable std::mutex lock_;
  UINT base_[7] = {};
  int made_[7] = {};
  int toClipboard_ = 0;
};

// ---- The clipboard ---------------------------------------------------------

inline bool emptyClipboard() {
  if (!OpenClipboard(0)) return false;
  const bool emptied = EmptyClipboard();
  CloseClipboard();
  return emptied;
}

inline bool putText(const char* text) {
  if (!OpenClipboard(0)) return false;
  EmptyClipboard();
  const size_t n = std::strlen(text) + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, n);
  std::memcpy(GlobalLock(block), text, n);
  GlobalUnlock(block);
  const bool taken = SetClipboardData(CF_TEXT, block) != 0;
  CloseClipboard();
  return taken;
}

// Another thread holds the clipboard open, as another program would, until
// the object goes.
class ClipboardHolder {
 public:
  ClipboardHolder() : thread_([this] { run(); }) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return ready_; });
  }
  ~ClipboardHolder() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      release_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  ClipboardHolder(const ClipboardHolder&) = delete;
  ClipboardHolder& operator=(const ClipboardHolder&) = delete;

  bool holding() const { return holding_; }

 private:
  void run() {
    const bool held = OpenClipboard(0);
    std::unique_lock<std::mutex> lock(mutex_);
    holding_ = held;
    ready_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return release_; });
    if (held) CloseClipboard();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ready_ = false, release_ = false, holding_ = false;
  std::thread thread_;
};

}  // namespace zepcontract
