// The byte-identity corpus, one source for both builds: every request that
// the Windows DLL recorded under the real GDI (the golden files in wine/)
// must come out byte for byte the same, natively from libzepcbr32 and our
// platform layer, and from the DLL under Wine.
//
//   zep_golden_tests --golden-dir DIR           compare with the golden files
//   zep_win_golden_tests.exe --golden-dir DIR   the same under Wine
//   zep_win_golden_tests.exe --write-golden DIR record the golden files (only
//                                               the real GDI records them)
//
// Under Wine a Unix path (starting with /) is taken on the Z: drive.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "../contract/host.h"
#include "corpus.h"
#include "golden_file.h"
#include "golden_record.h"
#include "zepcbr32.h"

namespace zepgolden {
namespace {

using zepcontract::kSeparator;
using zepcontract::Scratch;

std::string g_goldenDir;

std::string goldenPath(const std::string& dir, const std::string& name) {
  return dir + kSeparator + name + ".zgold";
}

// Runs one case through ZEPCODABAR as the golden file holds it.
Golden record(const Case& c, const Scratch& folder) {
  return recordCase(c, folder.file(c.name + ".wmf"),
                    [](const std::string& file) { return zepcontract::readFileBytes(file); });
}

std::set<std::string> corpusNames() {
  std::set<std::string> names;
  for (const auto& c : corpus()) names.insert(c.name);
  return names;
}

// Every test leaves the process with the objects it found.
class GoldenCorpus : public ::testing::Test {
 protected:
  void SetUp() override { before_ = zepcontract::processObjects(); }
  void TearDown() override {
    if (before_ >= 0) {
      EXPECT_EQ(zepcontract::processObjects(), before_) << "objects left alive";
    }
  }

 private:
  long before_ = -1;
};

TEST_F(GoldenCorpus, CorpusCoversEnough) {
  size_t handles = 0, files = 0;
  std::set<std::string> names;
  for (const auto& c : corpus()) {
    EXPECT_TRUE(names.insert(c.name).second) << "duplicate name " << c.name;
    if (c.params.lOutput == CBO_HANDLE) ++handles;
    if (c.params.lOutput == CBO_FILE) ++files;
  }
  EXPECT_GE(handles, 200u);
  EXPECT_GE(files, 12u);
}

TEST_F(GoldenCorpus, CommittedFilesAreExactlyTheCorpus) {
  ASSERT_FALSE(g_goldenDir.empty()) << "run with --golden-dir DIR";
  const std::set<std::string> committed = zepcontract::filesIn(g_goldenDir, ".zgold");
  EXPECT_EQ(committed, corpusNames());
  EXPECT_GE(committed.size(), 212u);
}

TEST_F(GoldenCorpus, EveryCaseRecordsTheGoldenBytes) {
  ASSERT_FALSE(g_goldenDir.empty()) << "run with --golden-dir DIR";
  Scratch folder;
  ASSERT_TRUE(folder.ok());
  int compared = 0, differing = 0;
  for (const auto& c : corpus()) {
    SCOPED_TRACE(c.name);
    bool opened = false;
    const auto file = zepcontract::readFileBytes(goldenPath(g_goldenDir, c.name), &opened);
    ASSERT_TRUE(opened) << "no golden file " << goldenPath(g_goldenDir, c.name);
    Golden want;
    std::string error;
    ASSERT_TRUE(decodeGolden(file, want, error))
        << goldenPath(g_goldenDir, c.name) << ": " << error;
    ASSERT_EQ(std::memcmp(&want.request, &c.params, sizeof c.params), 0)
        << "the corpus changed since the golden files were recorded: regenerate them";
    const Golden got = record(c, folder);
    EXPECT_EQ(got.code, want.code);
    EXPECT_EQ(got.mm, want.mm);
    EXPECT_EQ(got.xExt, want.xExt);
    EXPECT_EQ(got.yExt, want.yExt);
    EXPECT_EQ(got.dpiXAfter, want.dpiXAfter);
    if (got.bytes != want.bytes) {
      // The first few differences explained record by record, the rest named.
      if (differing++ < 5) {
        ADD_FAILURE() << diffMetafiles(want.bytes, got.bytes);
      } else {
        ADD_FAILURE() << "bytes differ";
      }
    }
    ++compared;
  }
  EXPECT_EQ(differing, 0) << "of " << compared << " cases";
  EXPECT_EQ(compared, static_cast<int>(corpus().size()));
}

#ifdef _WIN32
// Records every case into dir and removes golden files of cases that are
// gone.
int writeGolden(const std::string& dir) {
  CreateDirectoryA(dir.c_str(), nullptr);
  Scratch folder;
  if (!folder.ok()) {
    std::fprintf(stderr, "no scratch folder\n");
    return 1;
  }
  int failures = 0;
  for (const auto& c : corpus()) {
    if (!zepcontract::writeFileBytes(goldenPath(dir, c.name), encodeGolden(record(c, folder)))) {
      std::fprintf(stderr, "cannot write %s\n", goldenPath(dir, c.name).c_str());
      ++failures;
    }
  }
  const std::set<std::string> wanted = corpusNames();
  for (const std::string& stale : zepcontract::filesIn(dir, ".zgold")) {
    if (wanted.count(stale) == 0) DeleteFileA(goldenPath(dir, stale).c_str());
  }
  std::printf("%zu golden files written to %s\n", corpus().size(), dir.c_str());
  return failures == 0 ? 0 : 1;
}
#endif

}  // namespace
}  // namespace zepgolden

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string arg = argv[i];
#ifdef _WIN32
    if (arg == "--write-golden") return zepgolden::writeGolden(zepcontract::hostPath(argv[i + 1]));
#endif
    if (arg == "--golden-dir") zepgolden::g_goldenDir = zepcontract::hostPath(argv[i + 1]);
  }
  return RUN_ALL_TESTS();
}
