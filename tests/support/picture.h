// Running a request and reading back what it recorded.
#pragma once

#include <cstdint>
#include <vector>

#include "metafile_bytes.h"
#include "wmf_reader.h"
#include "zepcbr32.h"
#include "zepgdi.h"

namespace zeptest {

struct Drawn {
  int code = -1;
  METAFILEPICT picture{};
  std::vector<uint8_t> bytes;
  Wmf wmf;
};

// Draws p to a metafile handle and releases the handle again: the code,
// the picture record, the bytes and their records.
inline Drawn drawToHandle(BARCODEPARAMS p) {
  p.lOutput = CBO_HANDLE;
  Drawn d;
  d.code = ZEPCODABAR(&p, &d.picture);
  if (d.code == CBE_OK) {
    d.bytes = metafileBytes(d.picture.hMF);
    DeleteMetaFile(d.picture.hMF);
    d.wmf = readWmf(d.bytes);
  }
  return d;
}

// The parameters of a recorded Rectangle as its call took them.
struct RectCall {
  int x1, y1, x2, y2;
  bool operator==(const RectCall& o) const {
    return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2;
  }
};

inline std::vector<RectCall> rectangles(const Wmf& wmf) {
  std::vector<RectCall> out;
  for (const auto& r : wmf.all(kRectangle)) out.push_back({r.arg(3), r.arg(2), r.arg(1), r.arg(0)});
  return out;
}

}  // namespace zeptest
