// The benchmark program: every family registered, a temporary folder for
// the disk output, and after the table a check of the speed targets
// against the figures just measured (medians when run with repetitions).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "benchmarks.h"
#include "requests.h"
#include "zepgdi.h"

namespace zepbench {
namespace {

// A fresh folder on tmpfs (/dev/shm) when there is one, removed at exit.
class TempFolder {
 public:
  TempFolder() {
    std::error_code ignored;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ignored)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / "zepbench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Whether the platform layer's allocations reach the counting operator new:
// one GlobalAlloc, made inside libzepgdi.so, must count.
std::string allocationCheck() {
  GlobalFree(GlobalAlloc(GHND, 1000));  // the handle table's first use
  const AllocationMeter meter;
  const HGLOBAL block = GlobalAlloc(GHND, 1000);
  const AllocationCount counted = meter.sinceStart();
  GlobalFree(block);
  return "GlobalAlloc inside libzepgdi.so counted " + std::to_string(counted.news) +
         " operator new, " + std::to_string(counted.mallocs) + " malloc";
}

// One figure of a finished run: its time per iteration and its counters.
struct Figure {
  double nanoseconds = 0;     // wall-clock time per iteration
  double cpuNanoseconds = 0;  // CPU time per iteration, summed over threads
  std::map<std::string, double> counters;
};

// The console table, then the targets.
class TargetReporter : public benchmark::ConsoleReporter {
 public:
  explicit TargetReporter(OutputOptions options) : ConsoleReporter(options) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // A median replaces a single run; other aggregates are not used.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      const std::string name = run.benchmark_name();
      const std::string key = median ? name.substr(0, name.rfind('_')) : name;
      if (!median && medians_.count(key) != 0) continue;  // keep the median
      Figure figure;
      figure.nanoseconds = run.GetAdjustedRealTime();  // time unit: ns by default
      figure.cpuNanoseconds = run.GetAdjustedCPUTime();
      for (const auto& [counter, value] : run.counters) figure.counters[counter] = value.value;
      figures_[key] = figure;
      if (median) medians_.insert(key);
    }
    // The table shows single runs and medians; the other aggregates (mean,
    // standard deviation, variation) stay in the JSON output.
    std::vector<Run> shown;
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name == "median") shown.push_back(run);
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::ostream& out = GetOutputStream();
    out << "\nTargets ("
        << (medians_.empty() ? "single runs; use --benchmark_repetitions for medians"
                             : "medians of the repetitions")
        << "):\n";
    const Figure* t12 = find("handle/len:12/text");
    const Figure* t100 = find("handle/len:100/text");
    if (t12 != nullptr) {
      verdict(out, t12->nanoseconds < 1000.0, "12 characters to a handle under 1 us",
              format("%.0f ns", t12->nanoseconds));
    }
    if (t12 != nullptr && t100 != nullptr) {
      const double ratio = t100->nanoseconds / t12->nanoseconds;
      verdict(out, ratio <= 8.0, "100 characters within 8x of 12", format("%.2fx", ratio));
    }
    // Allocations per call: few, and for each picture variant the same at
    // every length.
    double most = 0;
    bool seen = false, sameAtEveryLength = true;
    std::map<std::string, std::pair<double, double>> byVariant;  // fewest, most
    for (const auto& [name, figure] : figures_) {
      if (name.rfind("handle/len:", 0) != 0) continue;
      const auto news = figure.counters.find("news");
      if (news == figure.counters.end()) continue;
      const std::string variant = name.substr(name.find('/', 11) + 1);
      auto [entry, fresh] = byVariant.try_emplace(variant, news->second, news->second);
      entry->second.first = std::min(entry->second.first, news->second);
      entry->second.second = std::max(entry->second.second, news->second);
      most = seen ? std::max(most, news->second) : news->second;
      seen = true;
    }
    for (const auto& [variant, range] : byVariant)
      if (range.second - range.first >= 0.5) sameAtEveryLength = false;
    if (seen) {
      verdict(out, most <= 5.0 && sameAtEveryLength,
              "at most a handful of allocations per call, independent of length",
              format("up to %.2f operator new per call", most) +
                  (sameAtEveryLength ? "" : ", varies with length"));
    }
    const Figure* one = find("threads/handle/len:12/text/real_time/threads:1");
    const Figure* fifteen = find("threads/handle/len:12/text/real_time/threads:15");
    if (one != nullptr && fifteen != nullptr) {
      const double gain = fifteen->counters.at("symbols/s") / one->counters.at("symbols/s");
      // CPU time per call that stays flat shows that the threads do not wait
      // for each other; the ceiling shows what the machine gives fifteen
      // threads that share nothing at all.
      const Figure* c1 = find("threads/ceiling/real_time/threads:1");
      const Figure* c15 = find("threads/ceiling/real_time/threads:15");
      std::string figure = format("%.1fx; CPU per call x%.2f of one thread's", gain,
                                  fifteen->cpuNanoseconds / one->cpuNanoseconds);
      if (c1 != nullptr && c15 != nullptr) {
        figure += format("; machine ceiling %.1fx",
                         c15->counters.at("rounds/s") / c1->counters.at("rounds/s"));
      }
      verdict(out, gain >= 12.0, "15 threads at least 12x the throughput of one", figure);
    }
  }

 private:
  const Figure* find(const std::string& name) const {
    const auto found = figures_.find(name);
    return found == figures_.end() ? nullptr : &found->second;
  }
  static std::string format(const char* pattern, double a, double b = 0) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
  }
  static void verdict(std::ostream& out, bool met, const char* target, const std::string& figure) {
    char line[320];
    std::snprintf(line, sizeof line, "  %-68s %-44s %s\n", target, figure.c_str(),
                  met ? "met" : "NOT MET");
    out << line;
  }

  std::map<std::string, Figure> figures_;
  std::set<std::string> medians_;
};

}  // namespace
}  // namespace zepbench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const zepbench::TempFolder folder;
  if (folder.path().empty()) {
    std::fprintf(stderr, "no temporary folder for the disk benchmarks\n");
    return 1;
  }
  benchmark::AddCustomContext("allocation_counting", zepbench::allocationCheck());
  zepbench::registerCallBenchmarks(folder.path());
  zepbench::registerStageBenchmarks();
  zepbench::registerThreadBenchmarks();
  zepbench::registerRenderBenchmarks();
  zepbench::TargetReporter reporter(isatty(STDOUT_FILENO)
                                        ? benchmark::ConsoleReporter::OO_ColorTabular
                                        : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
