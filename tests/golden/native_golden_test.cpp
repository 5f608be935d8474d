// The byte-identity corpus in the native build: every request that the
// Windows DLL recorded under the real GDI (the golden files in wine/) must
// come out of libzepcbr32 and our platform layer byte for byte the same.
//
//   zep_golden_tests --golden-dir DIR
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "../support/live_objects.h"
#include "../support/temp_dir.h"
#include "corpus.h"
#include "golden_file.h"
#include "golden_record.h"
#include "zepcbr32.h"
#include "zepgdi.h"

namespace {

std::string g_goldenDir;

std::string goldenPath(const std::string& name) { return g_goldenDir + "/" + name + ".zgold"; }

zepgolden::Golden record(const zepgolden::Case& c, const zeptest::TempDir& dir) {
  return zepgolden::recordCase(c, dir.file(c.name + ".wmf"),
                               [](const std::string& file) { return zeptest::readFile(file); });
}

class NativeGolden : public zeptest::LiveObjectsTest {};

TEST_F(NativeGolden, CommittedFilesAreExactlyTheCorpus) {
  ASSERT_FALSE(g_goldenDir.empty()) << "run with --golden-dir DIR";
  std::set<std::string> committed, expected;
  for (const auto& entry : std::filesystem::directory_iterator(g_goldenDir)) {
    if (entry.path().extension() == ".zgold") committed.insert(entry.path().stem().string());
  }
  for (const auto& c : zepgolden::corpus()) expected.insert(c.name);
  EXPECT_EQ(committed, expected);
  EXPECT_GE(committed.size(), 212u);
}

TEST_F(NativeGolden, OurRecorderWritesTheBytesOfTheRealGdi) {
  ASSERT_FALSE(g_goldenDir.empty()) << "run with --golden-dir DIR";
  zeptest::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  int compared = 0, differing = 0;
  for (const auto& c : zepgolden::corpus()) {
    SCOPED_TRACE(c.name);
    const auto file = zeptest::readFile(goldenPath(c.name));
    zepgolden::Golden want;
    std::string error;
    ASSERT_TRUE(zepgolden::decodeGolden(file, want, error)) << goldenPath(c.name) << ": " << error;
    ASSERT_EQ(std::memcmp(&want.request, &c.params, sizeof c.params), 0)
        << "the corpus changed since the golden files were recorded: regenerate them";
    const zepgolden::Golden got = record(c, dir);
    EXPECT_EQ(got.code, want.code);
    EXPECT_EQ(got.mm, want.mm);
    EXPECT_EQ(got.xExt, want.xExt);
    EXPECT_EQ(got.yExt, want.yExt);
    EXPECT_EQ(got.dpiXAfter, want.dpiXAfter);
    if (got.bytes != want.bytes) {
      ++differing;
      ADD_FAILURE() << zepgolden::diffMetafiles(want.bytes, got.bytes);
    }
    ++compared;
  }
  EXPECT_EQ(differing, 0) << "of " << compared << " cases";
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--golden-dir") == 0) g_goldenDir = argv[i + 1];
  }
  return RUN_ALL_TESTS();
}
