// PlayMetaFile: replays a metafile's records through the same calls into a
// raster or vector device or into another recording.
//
// The whole file is checked before anything is played: every record's size
// must lie within what is left, every record the player reads must hold
// its parameters, and META_EOF must end the records.  So a malformed file
// draws nothing, and no read goes outside the metafile's bytes.
#include <algorithm>

#include "dc.h"
#include "faults.h"
#include "slots.h"

namespace zepgdi {
namespace {

constexpr uint16_t kEtoOpaque = 0x0002;
constexpr uint16_t kEtoClipped = 0x0004;
// Slots 0 to 0xFFFE; an object created beyond them is deleted at once.
constexpr uint32_t kLargestTable = ZEP_PLAYER_MAX_OBJECTS;

struct Record {
  uint16_t function;
  const uint8_t* params;
  uint32_t words;  // parameter words
  int16_t arg(uint32_t i) const { return static_cast<int16_t>(get16(params + 2 * i)); }
};

// Whether a record the player reads holds all its parameters.
bool holdsParameters(const Record& r) {
  switch (r.function) {
    case kMetaSetBkMode:
    case kMetaSetMapMode:
    case kMetaRestoreDc:
    case kMetaSelectObject:
    case kMetaDeleteObject:
    case kMetaSetTextAlign:
      return r.words >= 1;
    case kMetaSetBkColor:
    case kMetaSetTextColor:
    case kMetaSetWindowOrg:
    case kMetaSetWindowExt:
    case kMetaSetViewportOrg:
    case kMetaSetViewportExt:
      return r.words >= 2;
    case kMetaRectangle:
    case kMetaCreateBrushIndirect:
      return r.words >= 4;
    case kMetaCreatePenIndirect:
      return r.words >= 5;
    case kMetaCreateFontIndirect:
      return r.words >= 9;  // the 16-bit LOGFONT; the face name may be short
    case kMetaTextOut: {
      if (r.words < 1 || r.arg(0) < 0) return false;
      const uint32_t stringWords = (static_cast<uint32_t>(r.arg(0)) + 1) / 2;
      return r.words >= 1 + stringWords + 2;
    }
    case kMetaExtTextOut: {
      if (r.words < 4 || r.arg(2) < 0) return false;
      const bool rect = (get16(r.params + 6) & (kEtoOpaque | kEtoClipped)) != 0;
      const size_t bytes = 8 + (rect ? 8 : 0) + static_cast<size_t>(r.arg(2));
      return bytes <= static_cast<size_t>(r.words) * 2;
    }
    default:
      return true;  // not read
  }
}

// Calls visit for every record before META_EOF; false when the records are
// malformed.
template <typename Visit>
bool walk(const uint8_t* b, size_t n, Visit&& visit) {
  size_t at = static_cast<size_t>(get16(b + 2)) * 2;
  while (at <= n && n - at >= 6) {
    const uint32_t size = get32(b + at);
    if (size < 3 || size > (n - at) / 2) return false;
    const Record r{get16(b + at + 4), b + at + 6, size - 3};
    if (!holdsParameters(r)) return false;
    if (r.function == kMetaEof) return true;
    visit(r);
    at += static_cast<size_t>(size) * 2;
  }
  return false;
}

// The playback's own object table: slot -> handle (0 when its creation
// failed), lowest free slot first, as the recorder numbers them.
class Player {
 public:
  Player(HDC dc, size_t objects) : dc_(dc) {
    handles_.reserve(std::min<size_t>(objects, kLargestTable));
  }
  ~Player() { deleteObjects(); }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  void play(const Record& r) {
    switch (r.function) {
      case kMetaSetBkMode:
        SetBkMode(dc_, r.arg(0));
        break;
      case kMetaSetMapMode:
        SetMapMode(dc_, r.arg(0));
        break;
      case kMetaSetBkColor:
        SetBkColor(dc_, get32(r.params));
        break;
      case kMetaSetTextColor:
        SetTextColor(dc_, get32(r.params));
        break;
      case kMetaSetTextAlign:
        SetTextAlign(dc_, r.words >= 2 ? get32(r.params) : get16(r.params));
        break;
      case kMetaSetWindowOrg:
        SetWindowOrgEx(dc_, r.arg(1), r.arg(0), nullptr);
        break;
      case kMetaSetWindowExt:
        SetWindowExtEx(dc_, r.arg(1), r.arg(0), nullptr);
        break;
      case kMetaSetViewportOrg:
        SetViewportOrgEx(dc_, r.arg(1), r.arg(0), nullptr);
        break;
      case kMetaSetViewportExt:
        SetViewportExtEx(dc_, r.arg(1), r.arg(0), nullptr);
        break;
      case kMetaSaveDc:
        SaveDC(dc_);
        break;
      case kMetaRestoreDc:
        RestoreDC(dc_, r.arg(0));
        break;
      case kMetaRectangle:
        Rectangle(dc_, r.arg(3), r.arg(2), r.arg(1), r.arg(0));
        break;
      case kMetaTextOut: {
        const int count = r.arg(0);
        const uint32_t after = 1 + (static_cast<uint32_t>(count) + 1) / 2;
        TextOutA(dc_, r.arg(after + 1), r.arg(after), reinterpret_cast<const char*>(r.params + 2),
                 count);
        break;
      }
      case kMetaExtTextOut: {
        const bool rect = (get16(r.params + 6) & (kEtoOpaque | kEtoClipped)) != 0;
        TextOutA(dc_, r.arg(1), r.arg(0), reinterpret_cast<const char*>(r.params + (rect ? 16 : 8)),
                 r.arg(2));
        break;
      }
      case kMetaCreatePenIndirect:
        add(CreatePen(get16(r.params), r.arg(1), get32(r.params + 6)));
        break;
      case kMetaCreateBrushIndirect: {
        const LOGBRUSH brush{get16(r.params), get32(r.params + 2), get16(r.params + 6)};
        add(CreateBrushIndirect(&brush));
        break;
      }
      case kMetaCreateFontIndirect:
        add(createFont(r));
        break;
      case kMetaSelectObject:
        if (HGDIOBJ h = at(get16(r.params))) SelectObject(dc_, h);
        break;
      case kMetaDeleteObject: {
        const uint32_t slot = get16(r.params);
        if (slots_.taken(slot)) {
          if (handles_[slot] != 0) DeleteObject(handles_[slot]);
          handles_[slot] = 0;
          slots_.release(slot);
        }
        break;
      }
      default:
        break;  // not drawn here
    }
  }

  // Deletes what the metafile created and did not delete.
  void deleteObjects() {
    for (uint32_t i = 0; i < slots_.high(); ++i) {
      if (slots_.taken(i) && handles_[i] != 0) DeleteObject(handles_[i]);
    }
    handles_.clear();
    slots_.clear();
  }

 private:
  static HFONT createFont(const Record& r) {
    LOGFONTA f;
    std::memset(&f, 0, sizeof f);
    f.lfHeight = r.arg(0);
    f.lfWidth = r.arg(1);
    f.lfEscapement = r.arg(2);
    f.lfOrientation = r.arg(3);
    f.lfWeight = r.arg(4);
    const uint8_t* b = r.params + 10;
    f.lfItalic = b[0];
    f.lfUnderline = b[1];
    f.lfStrikeOut = b[2];
    f.lfCharSet = b[3];
    f.lfOutPrecision = b[4];
    f.lfClipPrecision = b[5];
    f.lfQuality = b[6];
    f.lfPitchAndFamily = b[7];
    const size_t faceBytes = std::min<size_t>(LF_FACESIZE, static_cast<size_t>(r.words) * 2 - 18);
    const uint8_t* face = r.params + 18;
    for (size_t i = 0; i < faceBytes && face[i] != 0; ++i)
      f.lfFaceName[i] = static_cast<char>(face[i]);
    return CreateFontIndirectA(&f);
  }

  void add(HGDIOBJ h) {
    uint32_t slot = 0;
    if (!slots_.take(&slot)) {
      if (h != 0) DeleteObject(h);
      return;
    }
    if (slot == handles_.size()) {
      try {
        handles_.push_back(h);
      } catch (const std::bad_alloc&) {
        slots_.release(slot);
        if (h != 0) DeleteObject(h);
        throw;  // the play fails
      }
    }
    handles_[slot] = h;
  }

  HGDIOBJ at(uint32_t slot) const { return slots_.taken(slot) ? handles_[slot] : 0; }

  HDC dc_;
  std::vector<HGDIOBJ> handles_;
  SlotMap slots_{kLargestTable};
};

}  // namespace
}  // namespace zepgdi

using namespace zepgdi;

extern "C" BOOL ZepPlayMetaFile(HDC hdc, HMETAFILE hmf) {
  if (faultFor(Call::PlayMetaFile)) return FALSE;
  Metafile* m = takeMetafile(hmf);
  if (m == nullptr) return FALSE;
  GdiObject* original[3] = {};
  BOOL result = FALSE;
  if (takeSelection(hdc, original)) {
    const uint8_t* b = m->bytes.data();
    const size_t n = m->bytes.size();
    if (walk(b, n, [](const Record&) {})) {
      try {
        Player player(hdc, get16(b + 10));
        walk(b, n, [&](const Record& r) { player.play(r); });
        // The context's own pen, brush and font come back before the
        // metafile's objects are deleted.
        GdiObject* now[3] = {};
        if (takeSelection(hdc, now)) {
          for (int i = 0; i < 3; ++i) {
            if (now[i] != original[i]) {
              retain(*original[i]);
              selectInto(hdc, original[i], 0, true);
            }
            release(*now[i]);
          }
        }
        player.deleteObjects();
        result = TRUE;
      } catch (const std::bad_alloc&) {
        result = FALSE;
      }
    }
    for (GdiObject* o : original) release(*o);
  }
  release(*m);
  return result;
}
