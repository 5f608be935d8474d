// The byte-identity corpus under the real GDI (Wine).
//
//   zep_win_golden_tests.exe --golden-dir DIR     compare the DLL's output
//                                                 with the golden files in DIR
//   zep_win_golden_tests.exe --write-golden DIR   record the golden files
//
// A Unix path (starting with /) is taken on Wine's Z: drive.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "../golden/corpus.h"
#include "../golden/golden_file.h"
#include "../golden/golden_record.h"
#include "win_support.h"
#include "zepcbr32.h"

namespace zepwin {
namespace {

// Two uses share one recording step: record() runs a corpus case through the DLL, and its result
// is either encoded to a golden file or compared field by field with the decoded one. main() picks
// the use: writing returns at once and runs no test, while otherwise it stores the folder here and
// starts the tests. The two tests that read the folder assert that it is set. Case names tie
// everything together, since each serves as golden file name, scratch file name and trace label,
// so they must be unique.
std::string g_goldenDir;

// Turns "/home/a" into "Z:\home\a". A relative path gets no drive, only its slashes changed.
std::string windowsPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

std::string goldenPath(const std::string& dir, const std::string& name) {
  return dir + "\\" + name + ".zgold";
}

// Runs one case through the DLL as the golden file holds it.
zepgolden::Golden record(const zepgolden::Case& c, const ScratchFolder& folder) {
  // The case's name gives its scratch file, so cases that write to disk do not share one within
  // the folder. The lambda is how the recorder gets such a file's bytes back.
  return zepgolden::recordCase(c, folder.file(c.name + ".wmf"),
                               [](const std::string& file) { return readFileBytes(file); });
}

std::set<std::string> goldenFilesIn(const std::string& dir) {
  std::set<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((dir + "\\*.zgold").c_str(), &found);
  // A folder that is absent or holds no golden file gives an empty set.
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name = found.cFileName;
    // The six characters cut off are ".zgold", so "ab.zgold" gives "ab", comparable with a case
    // name.
    names.insert(name.substr(0, name.size() - 6));
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return names;
}

int writeGolden(const std::string& dir) {
  CreateDirectoryA(dir.c_str(), nullptr);
  ScratchFolder folder;
  if (!folder.valid()) {
    std::fprintf(stderr, "no scratch folder\n");
    return 1;
  }
  std::set<std::string> wanted;
  int failures = 0;
  for (const auto& c : zepgolden::corpus()) {
    wanted.insert(c.name);
    if (!writeFileBytes(goldenPath(dir, c.name), zepgolden::encodeGolden(record(c, folder)))) {
      std::fprintf(stderr, "cannot write %s\n", goldenPath(dir, c.name).c_str());
      ++failures;
    }
  }
  // Files whose case has left the corpus are deleted, or CommittedFilesAreExactlyTheCorpus would
  // fail on the leftovers.
  for (const std::string& stale : goldenFilesIn(dir)) {
    if (wanted.count(stale) == 0) DeleteFileA(goldenPath(dir, stale).c_str());
  }
  std::printf("%zu golden files written to %s\n", zepgolden::corpus().size(), dir.c_str());
  return failures == 0 ? 0 : 1;
}

TEST(WineGolden, CorpusCoversEnough) {
  size_t handles = 0, files = 0;
  std::set<std::string> names;
  for (const auto& c : zepgolden::corpus()) {
    EXPECT_TRUE(names.insert(c.name).second) << "duplicate name " << c.name;
    if (c.params.lOutput == CBO_HANDLE) ++handles;
    if (c.params.lOutput == CBO_FILE) ++files;
  }
  EXPECT_GE(handles, 200u);
  EXPECT_GE(files, 12u);
}

TEST(WineGolden, CommittedFilesAreExactlyTheCorpus) {
  ASSERT_FALSE(g_goldenDir.empty()) << "run with --golden-dir DIR";
  std::set<std::string> expected;
  for (const auto& c : zepgolden::corpus()) expected.insert(c.name);
  EXPECT_EQ(goldenFilesIn(g_goldenDir), expected);
}

TEST(WineGolden, TheDllRecordsTheGoldenBytes) {
  ASSERT_FALSE(g_goldenDir.empty()) << "run with --golden-dir DIR";
  ScratchFolder folder;
  ASSERT_TRUE(folder.valid());
  int compared = 0, reported = 0;
  for (const auto& c : zepgolden::corpus()) {
    SCOPED_TRACE(c.name);
    bool opened = false;
    const auto file = readFileBytes(goldenPath(g_goldenDir, c.name), &opened);
    ASSERT_TRUE(opened) << "no golden file";
    zepgolden::Golden want;
    std::string error;
    ASSERT_TRUE(zepgolden::decodeGolden(file, want, error)) << error;
    // The request is compared before the DLL is run, so a changed case is reported as an outdated
    // golden file and not as a difference in output. Being an assertion, it ends the whole test at
    // the first such case.
    ASSERT_EQ(std::memcmp(&want.request, &c.params, sizeof c.params), 0)
        << "the corpus changed since the golden files were recorded: regenerate them";
    const zepgolden::Golden got = record(c, folder);
    EXPECT_EQ(got.code, want.code);
    EXPECT_EQ(got.mm, want.mm);
    EXPECT_EQ(got.xExt, want.xExt);
    EXPECT_EQ(got.yExt, want.yExt);
    EXPECT_EQ(got.dpiXAfter, want.dpiXAfter);
    // The count goes up only when bytes differ, as && stops early on a match. The first five
    // differences get a full listing, and later ones fall through to the short message.
    if (got.bytes != want.bytes && reported++ < 5) {
      ADD_FAILURE() << zepgolden::diffMetafiles(want.bytes, got.bytes);
    } else if (got.bytes != want.bytes) {
      ADD_FAILURE() << "bytes differ";
    }
    ++compared;
  }
  EXPECT_EQ(compared, static_cast<int>(zepgolden::corpus().size()));
}

}  // namespace
}  // namespace zepwin

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The bound i + 1 < argc means an option given last, without its folder, is ignored.
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--write-golden") return zepwin::writeGolden(zepwin::windowsPath(argv[i + 1]));
    if (arg == "--golden-dir") zepwin::g_goldenDir = zepwin::windowsPath(argv[i + 1]);
  }
  return RUN_ALL_TESTS();
}
