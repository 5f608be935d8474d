// Runs the built codabar tool as a child process in a chosen folder, with
// standard input from a string, and collects its exit status and output.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/temp_dir.h"

namespace zeptest {

constexpr uid_t kNobody = 65534;

struct ToolRun {
  int status = -1;  // exit status; -1 when the tool did not exit normally
  std::string out, err;
};

inline std::string readText(const std::string& path) {
  const std::vector<uint8_t> bytes = readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

inline void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Runs the tool with args in folder cwd; stdin holds input.  The output is
// collected in files of a private folder, so nothing can block on a pipe.
// A fileSizeLimit above 0 makes every write beyond that many bytes of a
// file fail, as on a full disk.  With unprivileged a tool started by root
// runs as the user nobody, for whom folder permissions hold.
// tool: the program to run, the built tool unless given.
inline ToolRun runTool(const std::vector<std::string>& args, const std::string& cwd,
                       const std::string& input = "", long fileSizeLimit = 0,
                       bool unprivileged = false, const std::string& tool = CODABAR_TOOL) {
  TempDir io;
  const std::string in = io.file("stdin"), out = io.file("stdout"), err = io.file("stderr");
  writeText(in, input);
  std::vector<std::string> argv{tool};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);

  ToolRun run;
  const pid_t pid = fork();
  if (pid == 0) {
    const int fdIn = open(in.c_str(), O_RDONLY);
    const int fdOut = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int fdErr = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fdIn < 0 || fdOut < 0 || fdErr < 0 || dup2(fdIn, 0) < 0 || dup2(fdOut, 1) < 0 ||
        dup2(fdErr, 2) < 0 || chdir(cwd.c_str()) != 0)
      _exit(127);
    if (fileSizeLimit > 0) {
      const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
      signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    if (unprivileged && geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
      _exit(127);
    execv(raw[0], raw.data());
    _exit(127);
  }
  int wstatus = 0;
  if (pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus))
    run.status = WEXITSTATUS(wstatus);
  run.out = readText(out);
  run.err = readText(err);
  return run;
}

// The tool with its two libraries copied into a folder everyone may read,
// as it ships: a build tree under a private home is out of reach of nobody.
// Run it with LD_LIBRARY_PATH set to the folder.
class ShippedTool {
 public:
  ShippedTool() {
    namespace fs = std::filesystem;
    chmod(dir_.path().c_str(), 0755);
    for (const char* file : {CODABAR_TOOL, ZEPCBR32_LIBRARY, ZEPGDI_LIBRARY}) {
      const fs::path copy = dir_.path() / fs::path(file).filename();
      fs::copy_file(file, copy);
      chmod(copy.c_str(), 0755);
    }
    shipLeakSuppressions();
  }
  ~ShippedTool() {
    if (!savedLsanOptions_.empty()) setenv("LSAN_OPTIONS", savedLsanOptions_.c_str(), 1);
  }
  std::string tool() const { return (dir_.path() / "codabar").string(); }
  std::string folder() const { return dir_.path().string(); }

 private:
  // A sanitized tool reads its leak suppressions only when it reports, as
  // the user it runs as; the build tree may be out of that user's reach.
  void shipLeakSuppressions() {
    const char* options = getenv("LSAN_OPTIONS");
    if (options == nullptr) return;
    const std::string text = options;
    const std::string key = "suppressions=";
    const size_t start = text.find(key);
    if (start == std::string::npos) return;
    const size_t from = start + key.size();
    const size_t end = text.find(':', from);
    const std::string file = text.substr(from, end == std::string::npos ? end : end - from);
    const std::filesystem::path copy = dir_.path() / "lsan.supp";
    std::error_code ec;
    if (!std::filesystem::copy_file(file, copy, ec)) return;
    chmod(copy.c_str(), 0644);
    savedLsanOptions_ = text;
    const std::string shipped =
        text.substr(0, from) + copy.string() + (end == std::string::npos ? "" : text.substr(end));
    setenv("LSAN_OPTIONS", shipped.c_str(), 1);
  }

  TempDir dir_;
  std::string savedLsanOptions_;
};

// The names in a folder, sorted.
inline std::vector<std::string> listFolder(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zeptest
