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
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "dc.h"
#include "files.h"

namespace zepgdi {

void ReleaseList::add(GdiObject* o) {
  if (o == nullptr || o->stock) return;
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
  for (unsigned i = 0; i < count_; ++i) releaseGdi(inline_[i]);
  count_ = 0;
  for (GdiObject* o : more_) releaseGdi(o);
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

void writeCreateRecord(Dc& d, const GdiObject& o) {
  if (o.kind == Kind::Pen) {
    uint8_t* p = record(d, kMetaCreatePenIndirect, 5);
    if (p == nullptr) return;
    put16(p, o.pen.style);
    put16(p + 2, low16(o.pen.width));
    put16(p + 4, 0);
    put32(p + 6, o.pen.color);
  } else if (o.kind == Kind::Brush) {
    uint8_t* p = record(d, kMetaCreateBrushIndirect, 4);
    if (p == nullptr) return;
    put16(p, o.brush.lbStyle);
    put32(p + 2, o.brush.lbColor);
    put16(p + 6, o.brush.lbHatch);
  } else {
    // The 16-bit LOGFONT: five words, eight bytes, then the 32-byte face
    // name up to its NUL, zero-filled.  As the real GDI does, a name of 31
    // or more bytes before its NUL (or with no NUL) is left empty.
    uint8_t* p = record(d, kMetaCreateFontIndirect, 25);
    if (p == nullptr) return;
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

}  // namespace

int tableSlot(Dc& d, GdiObject* o) {
  const size_t n = d.table.size();
  size_t freeSlot = n;
  for (size_t i = 0; i < n; ++i) {
    if (d.table[i] == o->handle) return static_cast<int>(i);
    if (d.table[i] == 0 && freeSlot == n) freeSlot = i;
  }
  if (freeSlot > 0xFFFF) return -1;
  try {
    if (freeSlot == n) d.table.push_back(0);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  if (!o->stock && !o->addHolder(d.handle)) return -1;
  writeCreateRecord(d, *o);
  d.table[freeSlot] = o->handle;
  if (freeSlot + 1 > d.highWater) d.highWater = static_cast<uint16_t>(freeSlot + 1);
  return static_cast<int>(freeSlot);
}

void closeDc(Dc& d, ReleaseList& released) {
  d.open = false;
  released.addState(d.state);
  for (const DcState& s : d.saved) released.addState(s);
  d.saved.clear();
  d.state = DcState{};
  for (uint32_t h : d.table) {
    GdiObject* o = h != 0 && h != kDeadSlot ? lookupGdi(h) : nullptr;
    if (o != nullptr && !o->stock) o->removeHolder(d.handle);
  }
  d.table.clear();
  if (d.fd >= 0) ::close(d.fd);
  d.fd = -1;
}

void forgetInRecording(uint32_t recording, GdiObject* object) {
  if (lookup<Dc>(recording, Kind::Recording) == nullptr) return;
  DcLock dc(recording);
  if (!dc) return;
  const DcState& s = dc->state;
  const bool selected = s.pen == object || s.brush == object || s.font == object;
  for (size_t i = 0; i < dc->table.size(); ++i) {
    if (dc->table[i] != object->handle) continue;
    if (selected) {
      dc->table[i] = kDeadSlot;
    } else {
      if (uint8_t* p = record(*dc, kMetaDeleteObject, 1)) put16(p, static_cast<uint32_t>(i));
      dc->table[i] = 0;
    }
    return;
  }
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
    d->type = DcType::Recording;
    initialState(d->state, DEVICE_DEFAULT_FONT);
    d->saved.clear();
    d->writer.start();
    d->table.clear();
    d->highWater = 0;
    d->fd = fd;
    d->canvas.reset();
    d->open = true;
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
    bool ok = !faultFor(Call::CloseMetaFile) && d->writer.finish(d->highWater);
    ByteBuffer& bytes = d->writer.bytes();
    if (ok && d->fd >= 0) ok = writeWholeFile(d->fd, bytes.data(), bytes.size());
    if (!ok && d->fd >= 0 && ::ftruncate(d->fd, 0) != 0) {
      // Nothing more can be done: the caller sees 0 either way.
    }
    Metafile* m = ok ? reserve<Metafile>(Kind::Metafile) : nullptr;
    if (m != nullptr) {
      m->resetShared();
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
