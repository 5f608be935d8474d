// The metafile calls: recordings opened and closed by handle, and closed
// metafiles, their bytes, made from memory or a disk file.
#include <algorithm>

#include "objects/context.h"
#include "objects/objects.h"
#include "recorder/recorder.h"
#include "records/records.h"
#include "system/faults.h"
#include "system/files.h"

namespace zepgdi {
namespace {

HMETAFILE metafileFromBytes(const uint8_t* bytes, size_t n) {
  const size_t length = metafileLength(bytes, n);
  if (length == 0) return 0;
  ByteBuffer copy;
  if (!copy.assignExact(bytes, length)) return 0;
  return newMetafile(copy);
}

}  // namespace

}  // namespace zepgdi

using namespace zepgdi;

extern "C" {

HDC ZepCreateMetaFileA(LPCSTR pszFile) {
  if (faultFor(Call::CreateMetaFileA)) return 0;
  Recording* r = openRecording(pszFile, false);
  return r != nullptr ? publish(r) : 0;
}

HMETAFILE ZepCloseMetaFile(HDC hdc) {
  ReleaseList released;
  ContextLock c(hdc);
  if (!c || !c->recording()) return 0;
  auto& r = static_cast<Recording&>(*c);
  const HMETAFILE result = closeRecording(r, released);
  c.release();
  released.releaseAll();
  retire(&r);
  return result;
}

UINT ZepGetMetaFileBitsEx(HMETAFILE hMF, UINT cbBuffer, LPVOID lpData) {
  Metafile* m = lookup<Metafile>(hMF, Kind::Metafile);
  if (m == nullptr) return 0;
  raceWindow(Window::AfterLookup);
  // Read under its lock, with the handle checked there: a deletion waits for
  // the copy, and a metafile gone and made anew meanwhile is not read.
  SpinGuard guard(m->lock);
  if (!liveAs(*m, hMF)) return 0;
  const size_t size = m->bytes.size();
  if (lpData == nullptr) return static_cast<UINT>(size);
  const size_t n = std::min<size_t>(cbBuffer, size);
  std::memcpy(lpData, m->bytes.data(), n);
  return static_cast<UINT>(n);
}

HMETAFILE ZepSetMetaFileBitsEx(UINT cbBuffer, const BYTE* lpData) {
  if (faultFor(Call::SetMetaFileBitsEx)) return 0;
  return metafileFromBytes(lpData, cbBuffer);
}

HMETAFILE ZepGetMetaFileA(LPCSTR lpName) {
  if (faultFor(Call::GetMetaFileA)) return 0;
  if (lpName == nullptr) return 0;
  std::vector<uint8_t> bytes;
  if (!readWholeFile(lpName, bytes)) return 0;
  return metafileFromBytes(bytes.data(), bytes.size());
}

}  // extern "C"
