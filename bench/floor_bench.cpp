// The floor: the library's drawing code over a direct writer of the same
// bytes (floor/draw/gdi.h in place of the platform layer), beside the
// library's own call to a handle, in one run.  Each case first checks that
// the floor writes the library's bytes exactly; the ratio of the two times
// is how far the real path is from the least that recording costs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "api/plan.h"
#include "draw/picture.h"
#include "draw/recording.h"
#include "requests.h"
#include "zepcbr32.h"

namespace zep::gdi {

namespace {

LOGFONTA systemFont() {
  LOGFONTA f;
  std::memset(&f, 0, sizeof f);
  f.lfHeight = 16;
  f.lfWidth = 7;
  f.lfWeight = FW_BOLD;
  f.lfPitchAndFamily = FF_SWISS | VARIABLE_PITCH;
  std::memcpy(f.lfFaceName, "System", 6);
  return f;
}

// The stock objects: the system font as described, and BLACK_PEN and
// BLACK_BRUSH, whose parameters are all zero (solid, black, width 0).
struct FloorStock {
  LOGFONTA description = systemFont();
  FloorObject font{}, pen{}, brush{};
  FloorStock() {
    floorFont(font, description);
    font.font = &description;
    font.stock = 0;
    pen.function = 0x02FA;
    pen.bytes = 10;
    pen.stock = 1;
    brush.function = 0x02FC;
    brush.bytes = 8;
    brush.stock = 2;
  }
};
const FloorStock g_floorStock;

}  // namespace

FloorObject* floorStock(int i) {
  auto& s = const_cast<FloorStock&>(g_floorStock);
  return i == SYSTEM_FONT ? &s.font : i == BLACK_PEN ? &s.pen : &s.brush;
}

void floorFont(FloorObject& o, const LOGFONTA& f) {
  o.function = 0x02FB;
  o.bytes = 50;
  uint8_t* p = o.params;
  FloorWriter::put16(p, f.lfHeight);
  FloorWriter::put16(p + 2, f.lfWidth);
  FloorWriter::put16(p + 4, f.lfEscapement);
  FloorWriter::put16(p + 6, f.lfOrientation);
  FloorWriter::put16(p + 8, f.lfWeight);
  const uint8_t bytes[8] = {f.lfItalic,       f.lfUnderline,     f.lfStrikeOut, f.lfCharSet,
                            f.lfOutPrecision, f.lfClipPrecision, f.lfQuality,   f.lfPitchAndFamily};
  std::memcpy(p + 10, bytes, 8);
  const size_t n = strnlen(f.lfFaceName, LF_FACESIZE);
  std::memset(p + 18, 0, LF_FACESIZE);
  if (n <= LF_FACESIZE - 2) std::memcpy(p + 18, f.lfFaceName, n);
}

}  // namespace zep::gdi

extern "C" int zep_floor_calls(const BARCODEPARAMS& params, int calls, zep::gdi::FloorWriter& w,
                               std::vector<uint8_t>& out);

namespace zepbench {
namespace {

using zep::gdi::FloorWriter;

// One picture, as ZEPCODABAR draws and closes it, into out; its size.  In
// one frame, as the library's call is (drawCodabar), so that the floor's
// stages cost what the library's do.
__attribute__((flatten)) size_t floorPicture(const BARCODEPARAMS& params, FloorWriter& w,
                                             std::vector<uint8_t>& out) {
  zep::Plan plan;
  if (zep::planCall(params, plan) != CBE_OK) return 0;
  w.at = 18;
  w.full = false;
  w.slots = 0;
  w.longest = 0;
  w.madeCount = 0;
  for (int& s : w.stockSlots) s = -1;
  zep::Recording recording;
  recording.dc = &w;
  zep::drawPicture(recording, plan.request, plan.encoding, plan.layout);
  zep::gdi::SelectStockObject(&w, SYSTEM_FONT);
  zep::gdi::SelectStockObject(&w, BLACK_PEN);
  zep::gdi::SelectStockObject(&w, BLACK_BRUSH);
  w.record(0x0000, 0);  // META_EOF
  if (w.full) return 0;
  uint8_t* h = w.bytes;
  const uint16_t head[3] = {1, 9, 0x0300};
  std::memcpy(h, head, 6);
  const auto words = static_cast<uint32_t>(w.at / 2);
  std::memcpy(h + 6, &words, 4);
  const auto objects = static_cast<uint16_t>(w.slots);
  std::memcpy(h + 10, &objects, 2);
  std::memcpy(h + 12, &w.longest, 4);
  std::memset(h + 16, 0, 2);
  if (out.size() < w.at) out.resize(w.at);
  std::memcpy(out.data(), h, w.at);
  return w.at;
}

// The library's call to a handle, the bytes taken out, the handle released.
size_t libraryPicture(BARCODEPARAMS params, std::vector<uint8_t>& out) {
  METAFILEPICT picture{};
  if (ZEPCODABAR(&params, &picture) != CBE_OK) return 0;
  const UINT size = GetMetaFileBitsEx(picture.hMF, 0, nullptr);
  if (out.size() < size) out.resize(size);
  GetMetaFileBitsEx(picture.hMF, static_cast<UINT>(out.size()), out.data());
  DeleteMetaFile(picture.hMF);
  return size;
}

// Empty when the floor writes the library's bytes; else where they part.
std::string differs(const BARCODEPARAMS& params) {
  FloorWriter w;
  std::vector<uint8_t> floor, library;
  const size_t a = floorPicture(params, w, floor);
  const size_t b = libraryPicture(params, library);
  if (a == 0 || b == 0) return "a picture failed";
  if (a != b) return "sizes " + std::to_string(a) + " and " + std::to_string(b);
  for (size_t i = 0; i < a; ++i) {
    if (floor[i] != library[i]) return "bytes differ at offset " + std::to_string(i);
  }
  return "";
}

void floorCase(benchmark::State& state, int length, Variant variant) {
  const BARCODEPARAMS params = request(length, variant);
  const std::string why = differs(params);
  if (!why.empty()) {
    state.SkipWithError(("the floor writes other bytes than the library: " + why).c_str());
    return;
  }
  FloorWriter w;
  std::vector<uint8_t> out(64 * 1024);
  for (auto _ : state) benchmark::DoNotOptimize(floorPicture(params, w, out));
  state.SetItemsProcessed(state.iterations());
}

void libraryCase(benchmark::State& state, int length, Variant variant) {
  const BARCODEPARAMS params = request(length, variant);
  std::vector<uint8_t> out(64 * 1024);
  for (auto _ : state) benchmark::DoNotOptimize(libraryPicture(params, out));
  state.SetItemsProcessed(state.iterations());
}

const bool registered = [] {
  for (int length : {12, 100}) {
    for (Variant v : {Variant::Plain, Variant::Everything}) {
      const std::string name = "/len:" + std::to_string(length) + "/" + variantName(v);
      benchmark::RegisterBenchmark(("floor" + name).c_str(), floorCase, length, v);
      benchmark::RegisterBenchmark(("library" + name).c_str(), libraryCase, length, v);
    }
  }
  return true;
}();

// A fixed number of floor pictures, for an instruction count under
// callgrind beside the library's (zep_profile): only the pictures inside
// zep_floor_calls are counted, after the check that the floor writes the
// library's bytes.
int countFloor(int calls, int length) {
  const BARCODEPARAMS params = request(length, Variant::Plain);
  const std::string why = differs(params);
  if (!why.empty()) {
    std::fprintf(stderr, "the floor writes other bytes than the library: %s\n", why.c_str());
    return 1;
  }
  FloorWriter w;
  std::vector<uint8_t> out(64 * 1024);
  return zep_floor_calls(params, calls, w, out) == 0 ? 0 : 1;
}

}  // namespace
}  // namespace zepbench

// The counted part.
extern "C" __attribute__((noinline)) int zep_floor_calls(const BARCODEPARAMS& params, int calls,
                                                         zep::gdi::FloorWriter& w,
                                                         std::vector<uint8_t>& out) {
  int failures = 0;
  for (int i = 0; i < calls; ++i) failures += zepbench::floorPicture(params, w, out) == 0 ? 1 : 0;
  return failures;
}

//   zep_floor_bench [benchmark options]     the floor beside the library, timed
//   zep_floor_bench --calls N LEN           N floor pictures of LEN characters, for callgrind
int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--calls") == 0) {
    const int calls = std::atoi(argv[2]), length = std::atoi(argv[3]);
    if (calls < 0 || length < 3 || length > 100) {
      std::fprintf(stderr, "usage: zep_floor_bench --calls N LEN (LEN 3-100)\n");
      return 2;
    }
    return zepbench::countFloor(calls, length);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
