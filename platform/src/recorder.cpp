// The metafile recorder: memory and disk recordings, the object table, and
// closing a recording into a metafile.
//
// What is recorded, byte for byte as the Windows GDI does: creating an
// object records nothing; the first selection of an object into a
// recording writes its create record into the lowest free slot of the
// table, then META_SELECTOBJECT; deleting an object the table holds writes
// META_DELETEOBJECT and frees the slot, unless the recording has it
// selected: then nothing is written, ever, and the slot stays taken.  A disk
// recording holds its file exclusively and writes it whole when it closes.
#include "recorder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

#include "faults.h"
#include "files.h"

namespace zepgdi {

void ReleaseList::add(GdiObject* o) {
  if (o == nullptr || o->permanent) return;
  if (count_ < sizeof inline_ / sizeof inline_[0]) {
    inline_[count_++] = o;
    return;
  }
  try {
    more_.push_back(o);
  } catch (const std::bad_alloc&) {
    // The object then stays alive: a leak rather than a use after free.
  }
}

void ReleaseList::releaseAll() {
  for (unsigned i = 0; i < count_; ++i) release(*inline_[i]);
  count_ = 0;
  for (GdiObject* o : more_) release(*o);
  more_.clear();
}

void initialState(DcState& s, int defaultFont) {
  s = DcState{};
  s.pen = stockObject(BLACK_PEN);
  s.brush = stockObject(WHITE_BRUSH);
  s.font = stockObject(defaultFont);
}

namespace {

constexpr size_t kLongestRecordedFace = LF_FACESIZE - 2;

// The create record of the object's kind: its function and parameter words.
constexpr uint16_t kCreateFunction[] = {0, kMetaCreatePenIndirect, kMetaCreateBrushIndirect,
                                        kMetaCreateFontIndirect};
constexpr uint32_t kCreateWords[] = {0, kPenRecordBytes / 2, kBrushRecordBytes / 2,
                                     kFontRecordBytes / 2};
static_assert(ZEP_OBJ_PEN == 1 && ZEP_OBJ_BRUSH == 2 && ZEP_OBJ_FONT == 3, "kinds index");

// Copies the prepared parameters, a size known here for each kind.
void writeCreateRecord(Dc& d, const GdiObject& o) {
  const int k = static_cast<int>(o.kind);
  uint8_t* p = record(d, kCreateFunction[k], kCreateWords[k]);
  if (p == nullptr) return;
  if (o.kind == Kind::Pen) {
    std::memcpy(p, o.created, kPenRecordBytes);
  } else if (o.kind == Kind::Brush) {
    std::memcpy(p, o.created, kBrushRecordBytes);
  } else {
    std::memcpy(p, o.created, kFontRecordBytes);
  }
}

}  // namespace

void prepareCreateRecord(GdiObject& o) {
  uint8_t* p = o.created;
  if (o.kind == Kind::Pen) {
    put16(p, o.pen.style);
    put16(p + 2, low16(o.pen.width));
    put16(p + 4, 0);
    put32(p + 6, o.pen.color);
  } else if (o.kind == Kind::Brush) {
    put16(p, o.brush.lbStyle);
    put32(p + 2, o.brush.lbColor);
    put16(p + 6, o.brush.lbHatch);
  } else {
    // The 16-bit LOGFONT: five words, eight bytes, then the 32-byte face
    // name up to its NUL, zero-filled.  As the real GDI does, a name of 31
    // or more bytes before its NUL (or with no NUL) is left empty.
    const LOGFONTA& f = o.font;
    put16(p, low16(f.lfHeight));
    put16(p + 2, low16(f.lfWidth));
    put16(p + 4, low16(f.lfEscapement));
    put16(p + 6, low16(f.lfOrientation));
    put16(p + 8, low16(f.lfWeight));
    const uint8_t bytes[8] = {f.lfItalic,  f.lfUnderline,     f.lfStrikeOut,
                              f.lfCharSet, f.lfOutPrecision,  f.lfClipPrecision,
                              f.lfQuality, f.lfPitchAndFamily};
    std::memcpy(p + 10, bytes, sizeof bytes);
    std::memset(p + 18, 0, LF_FACESIZE);
    const void* nul = std::memchr(f.lfFaceName, '\0', LF_FACESIZE);
    const size_t length = nul != nullptr ? static_cast<const char*>(nul) - f.lfFaceName : 0;
    if (length <= kLongestRecordedFace) std::memcpy(p + 18, f.lfFaceName, length);
  }
}

namespace {

// Notes the locked recording's slot in the object, in place of an entry of
// the same recording or of one closed since; false when memory runs out.
bool addHolder(GdiObject& o, Holder h) {
  Holder& first = o.firstHolder;
  if (first.recording == 0 || first.recording == h.recording || !isOpen(first.recording)) {
    first = h;
    return true;
  }
  for (Holder& more : o.moreHolders) {
    if (more.recording == h.recording || !isOpen(more.recording)) {
      more = h;
      return true;
    }
  }
  try {
    o.moreHolders.push_back(h);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

// A new slot for the object, its create record written into the lowest
// free slot and noted where the object's slot is looked up; -1 when the
// table is full or memory runs out.
int newSlot(Dc& d, GdiObject& o) {
  uint32_t slot = 0;
  if (!d.slots.take(&slot)) return -1;
  try {
    if (slot == d.table.size()) d.table.push_back(0);
  } catch (const std::bad_alloc&) {
    d.slots.release(slot);
    return -1;
  }
  writeCreateRecord(d, o);
  if (o.permanent) {
    d.stockSlots[stockIndex(o)] = static_cast<int32_t>(slot);
  } else if (!addHolder(o, Holder{d.handle.load(std::memory_order_relaxed), slot})) {
    // The create record stays; the slot is then never used again.
    d.table[slot] = kDeadSlot;
    return -1;
  }
  d.table[slot] = o.handle.load(std::memory_order_relaxed);
  return static_cast<int>(slot);
}

namespace {

void startRecording(Dc& d, int fd) {
  d.type = DcType::Recording;
  initialState(d.state, DEVICE_DEFAULT_FONT);
  d.saved.clear();
  d.writer.start();
  d.slots.clear();
  d.table.clear();
  std::fill(std::begin(d.stockSlots), std::end(d.stockSlots), -1);
  d.fd = fd;
  d.canvas.reset();
  d.setOpenHandle(d.handle.load(std::memory_order_relaxed));
}

}  // namespace

void closeDc(Dc& d, ReleaseList& released) {
  // The objects' holder entries of this recording lapse with its handle.
  d.setOpenHandle(0);
  released.addState(d.state);
  for (const DcState& s : d.saved) released.addState(s);
  d.saved.clear();
  d.state = DcState{};
  d.table.clear();
  d.slots.clear();
  if (d.fd >= 0) ::close(d.fd);
  d.fd = -1;
}

void forgetInRecording(const Holder& holder, const GdiObject* object) {
  DcLock dc(holder.recording);
  if (!dc || !dc.recording()) return;
  const uint32_t slot = holder.slot;
  if (slot >= dc->table.size() || dc->table[slot] != object->handle.load()) return;
  const DcState& s = dc->state;
  if (s.pen == object || s.brush == object || s.font == object) {
    dc->table[slot] = kDeadSlot;
    return;
  }
  if (uint8_t* p = record(*dc, kMetaDeleteObject, 1)) put16(p, slot);
  dc->table[slot] = 0;
  dc->slots.release(slot);
}

}  // namespace zepgdi

using namespace zepgdi;

extern "C" {

HDC ZepCreateMetaFileA(LPCSTR pszFile) {
  if (faultFor(Call::CreateMetaFileA)) return 0;
  int fd = -1;
  if (pszFile != nullptr) {
    fd = openRegularFile(pszFile, O_WRONLY | O_CREAT, LOCK_EX, true);
    if (fd < 0) return 0;
  }
  Dc* d = reserve<Dc>(Kind::Recording);
  if (d == nullptr) {
    if (fd >= 0) ::close(fd);
    return 0;
  }
  {
    SpinGuard guard(d->lock);
    startRecording(*d, fd);
  }
  publish(d);
  return d->handle;
}

HMETAFILE ZepCloseMetaFile(HDC hdc) {
  if (lookup<Dc>(hdc, Kind::Recording) == nullptr) return 0;
  ReleaseList released;
  HMETAFILE result = 0;
  Dc* d = nullptr;
  {
    DcLock dc(hdc);
    if (!dc) return 0;
    d = &*dc;
    bool ok =
        !faultFor(Call::CloseMetaFile) && d->writer.finish(static_cast<uint16_t>(d->slots.high()));
    ByteBuffer& bytes = d->writer.bytes();
    if (ok && d->fd >= 0) ok = writeWholeFile(d->fd, bytes.data(), bytes.size());
    if (!ok && d->fd >= 0 && ::ftruncate(d->fd, 0) != 0) {
      // Nothing more can be done: the caller sees 0 either way.
    }
    Metafile* m = ok ? reserve<Metafile>(Kind::Metafile) : nullptr;
    if (m != nullptr) {
      revive(*m);
      m->bytes.swap(bytes);  // keeps both buffers' storage for reuse
      publish(m);
      result = m->handle;
    }
    closeDc(*d, released);
  }
  released.releaseAll();
  retire(d);
  return result;
}

}  // extern "C"
