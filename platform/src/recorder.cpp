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

void ReleaseList::addMore(GdiObject* o) {
  try {
    more_.push_back(o);
  } catch (const std::bad_alloc&) {
    // The object then stays alive: a leak rather than a use after free.
  }
}

void ReleaseList::releaseEach() {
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

}  // namespace

void prepareFontRecord(GdiObject& o) {
  uint8_t* p = o.created;
  // The 16-bit LOGFONT: five words, eight bytes, then the 32-byte face
  // name up to its NUL, zero-filled.  As the real GDI does, a name of 31
  // or more bytes before its NUL (or with no NUL) is left empty.
  const LOGFONTA& f = o.font;
  put16(p, low16(f.lfHeight));
  put16(p + 2, low16(f.lfWidth));
  put16(p + 4, low16(f.lfEscapement));
  put16(p + 6, low16(f.lfOrientation));
  put16(p + 8, low16(f.lfWeight));
  const uint8_t bytes[8] = {f.lfItalic,       f.lfUnderline,     f.lfStrikeOut, f.lfCharSet,
                            f.lfOutPrecision, f.lfClipPrecision, f.lfQuality,   f.lfPitchAndFamily};
  std::memcpy(p + 10, bytes, sizeof bytes);
  std::memset(p + 18, 0, LF_FACESIZE);
  const void* nul = std::memchr(f.lfFaceName, '\0', LF_FACESIZE);
  const size_t length = nul != nullptr
                            ? static_cast<size_t>(static_cast<const char*>(nul) - f.lfFaceName)
                            : LF_FACESIZE;
  o.faceLength = static_cast<uint8_t>(length);
  if (length <= kLongestRecordedFace) std::memcpy(p + 18, f.lfFaceName, length);
}

void prepareCreateRecord(GdiObject& o) {
  if (o.kind == Kind::Pen) return preparePenRecord(o);
  if (o.kind == Kind::Brush) return prepareBrushRecord(o);
  prepareFontRecord(o);
}

bool detail::addMoreHolder(GdiObject& o, const Holder& h) {
  for (Holder& more : o.moreHolders) {
    if (!isOpen(more)) {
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

namespace {

void startRecording(Dc& d, int fd) {
  d.type = DcType::Recording;
  initialState(d.state, DEVICE_DEFAULT_FONT);
  d.saved.clear();
  d.writer.start();
  d.slots.clear();
  std::memset(d.stockSlots, 0, sizeof d.stockSlots);
  d.fd = fd;
  d.canvas.reset();
  d.setOpenSerial(++d.openings);
  d.openHandle = d.handle.load(std::memory_order_relaxed);
  d.openRecording = d.openHandle;
}

}  // namespace

void closeDc(Dc& d, ReleaseList& released) {
  // The objects' holder entries of this opening lapse with its serial.  The
  // state is left as it is: nothing reads a closed context's state, and
  // opening sets it anew.
  d.openHandle = Object::kNotOpen;
  d.openRecording = Object::kNotOpen;
  d.setOpenSerial(0);
  released.addState(d.state);
  for (const DcState& s : d.saved) released.addState(s);
  d.saved.clear();
  d.slots.clear();
  if (d.fd >= 0) ::close(d.fd);
  d.fd = -1;
}

void forgetInRecording(const Holder& holder, const GdiObject* object) {
  Dc& d = *holder.recording;
  SpinGuard guard(d.lock);
  if (d.openSerial != holder.serial) return;
  const DcState& s = d.state;
  if (s.pen == object || s.brush == object || s.font == object) return;
  if (uint8_t* p = record(d, kMetaDeleteObject, 1)) put16(p, holder.slot);
  d.slots.release(holder.slot);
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
  noteLastContext(d);
  return d->handle;
}

HMETAFILE ZepCloseMetaFile(HDC hdc) {
  ReleaseList released;
  HMETAFILE result = 0;
  Dc* d = nullptr;
  {
    DcLock dc(hdc);
    if (!dc || !dc.recording()) return 0;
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
