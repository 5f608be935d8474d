// Device contexts as objects: the state a recording and a device share,
// finding an open context by handle with its lock held, and the uses a call
// gives back once that lock is dropped.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "objects/handles.h"
#include "objects/objects.h"
#include "system/sync.h"

namespace zepgdi {

// The selections hold a use of their objects (stock objects are not
// counted); so does each saved state.  A recording private to its caller
// takes no uses: nobody else can reach its objects.
struct DcState {
  int mapMode = MM_TEXT;
  LONG winOrgX = 0, winOrgY = 0, winExtX = 1, winExtY = 1;
  LONG vpOrgX = 0, vpOrgY = 0, vpExtX = 1, vpExtY = 1;
  GdiObject* pen = nullptr;
  GdiObject* brush = nullptr;
  GdiObject* font = nullptr;
  int bkMode = OPAQUE;
  COLORREF bkColor = 0xFFFFFF;
  COLORREF textColor = 0;
  UINT textAlign = TA_LEFT | TA_TOP;

  // The selection of the object's kind.
  GdiObject*& selectionFor(Kind kind) {
    return kind == Kind::Pen ? pen : kind == Kind::Brush ? brush : font;
  }
  bool selects(const GdiObject* o) const { return pen == o || brush == o || font == o; }
};

// The background modes the layer has; SetBkMode refuses others, for
// handles and private recordings alike.
inline bool bkModeKnown(int mode) { return mode == TRANSPARENT || mode == OPAQUE; }

// The state a new recording or device starts with.
void initialState(DcState& s, int defaultFont);

enum class DcType : uint8_t { Recording, Raster, Vector };

// A recording (Kind::Recording) or a raster or vector device (Kind::Dc):
// the recorder's Recording and the devices' Device.
struct Context : Object {
  using Object::Object;
  DcType type = DcType::Recording;
  // Under the lock: the handle it is open under, 0 when closed.
  uint32_t openHandle = 0;
  DcState state;
  std::vector<DcState> saved;

  bool recording() const { return type == DcType::Recording; }
};

// Holds the lock of the recording or device open under h; empty when h
// names none.  Moves.
class ContextLock {
 public:
  explicit ContextLock(HDC h);
  ContextLock(ContextLock&& other) noexcept
      : context_(std::exchange(other.context_, nullptr)), guard_(std::move(other.guard_)) {}
  ContextLock& operator=(ContextLock&& other) noexcept {
    guard_ = std::move(other.guard_);  // gives this one's lock back first
    context_ = std::exchange(other.context_, nullptr);
    return *this;
  }

  explicit operator bool() const { return context_ != nullptr; }
  Context* operator->() const { return context_; }
  Context& operator*() const { return *context_; }
  // Gives the lock back; the context may not be used after.
  void release() {
    guard_.release();
    context_ = nullptr;
  }

 private:
  Context* context_ = nullptr;
  SpinGuard guard_;
};

// Uses a call stops holding (a context's selections and saved states),
// given back once the context's lock is dropped, so that an object's last
// use never ends, and the object never goes, under that lock.
class ReleaseList {
 public:
  ReleaseList() = default;
  ~ReleaseList() { releaseAll(); }
  ReleaseList(const ReleaseList&) = delete;
  ReleaseList& operator=(const ReleaseList&) = delete;

  void add(GdiObject* o);
  void addState(const DcState& s) {
    add(s.pen);
    add(s.brush);
    add(s.font);
  }
  void releaseAll();

 private:
  std::vector<GdiObject*> objects_;
};

}  // namespace zepgdi
