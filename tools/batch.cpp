// The batch runner: reads every line first, then lets a few workers take
// lines in turn.  Failures are reported as they happen with their line
// number; one line failing never stops the others.
#include "batch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

#include "output.h"
#include "request.h"

namespace codabar {
namespace {

using Clock = std::chrono::steady_clock;

// Progress, failures and the summary, all on standard error under one lock.
class Reporter {
 public:
  Reporter(size_t total, bool bar) : total_(total), bar_(bar), start_(Clock::now()) {}

  void succeeded(const std::string& path, bool verbose) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    if (verbose) {
      clearBar();
      std::printf("%s\n", path.c_str());
      std::fflush(stdout);
    }
    drawBar(false);
  }

  void failed(size_t line, const std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    failedLines_.push_back(line);
    clearBar();
    std::fprintf(stderr, "codabar: line %zu: %s\n", line, error.c_str());
    drawBar(true);
  }

  // The one-line summary; returns the exit status.
  int finish(const char* format) {
    std::lock_guard<std::mutex> lock(mutex_);
    clearBar();
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    const size_t good = done_ - failedLines_.size();
    std::sort(failedLines_.begin(), failedLines_.end());
    std::string failures;
    if (!failedLines_.empty()) {
      failures = ", " + std::to_string(failedLines_.size()) + " failed (line";
      failures += failedLines_.size() > 1 ? "s " : " ";
      for (size_t i = 0; i < failedLines_.size() && i < 10; ++i)
        failures += (i == 0 ? "" : ", ") + std::to_string(failedLines_[i]);
      failures += failedLines_.size() > 10 ? ", ...)" : ")";
    }
    std::fprintf(stderr, "codabar: %zu of %zu pictures written as %s in %.1f s (%.0f a second)%s\n",
                 good, total_, format, seconds, seconds > 0 ? good / seconds : 0.0,
                 failures.c_str());
    return failedLines_.empty() ? 0 : 1;
  }

 private:
  void clearBar() {
    if (shown_) std::fputs("\r\033[K", stderr);
    shown_ = false;
  }

  void drawBar(bool now) {
    if (!bar_) return;
    const auto t = Clock::now();
    if (!now && shown_ && t - lastDraw_ < std::chrono::milliseconds(100) && done_ != total_) return;
    lastDraw_ = t;
    constexpr size_t kWidth = 30;
    const size_t filled = total_ == 0 ? kWidth : done_ * kWidth / total_;
    std::string bar(filled, '#');
    bar.resize(kWidth, '.');
    const std::string failures =
        failedLines_.empty() ? "" : "  " + std::to_string(failedLines_.size()) + " failed";
    std::fprintf(stderr, "\r[%s] %zu/%zu %3zu%%%s", bar.c_str(), done_, total_,
                 total_ == 0 ? 100 : done_ * 100 / total_, failures.c_str());
    std::fflush(stderr);
    shown_ = true;
  }

  std::mutex mutex_;
  const size_t total_;
  const bool bar_;
  const Clock::time_point start_;
  Clock::time_point lastDraw_{};
  size_t done_ = 0;
  bool shown_ = false;
  std::vector<size_t> failedLines_;
};

bool readAll(const std::string& name, std::string* text, std::string* error) {
  if (name == "-") {
    std::ostringstream buffer;
    buffer << std::cin.rdbuf();
    *text = buffer.str();
    return true;
  }
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    *error = "cannot read the batch file '" + name + "': " + std::strerror(errno);
    return false;
  }
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::vector<BatchLine> splitBatch(const std::string& text) {
  std::vector<BatchLine> lines;
  size_t number = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    BatchLine entry;
    entry.number = number;
    const size_t tab = line.find('\t');
    entry.message = trimmed(line.substr(0, tab));
    if (tab != std::string::npos) {
      entry.hasCaption = true;
      entry.caption = line.substr(tab + 1);
    }
    if (entry.message.empty() && trimmed(entry.caption).empty()) continue;
    lines.push_back(std::move(entry));
  }
  return lines;
}

std::string expandTemplate(const std::string& pattern, const BatchLine& line) {
  std::string out;
  for (size_t at = 0; at < pattern.size();) {
    if (pattern.compare(at, 3, "{n}") == 0) {
      out += std::to_string(line.number);
      at += 3;
    } else if (pattern.compare(at, 5, "{msg}") == 0) {
      out += safeName(line.message);
      at += 5;
    } else {
      out += pattern[at++];
    }
  }
  return out;
}

int runBatch(const Options& o) {
  std::string text, error;
  if (!readAll(o.batch, &text, &error)) {
    std::fprintf(stderr, "codabar: %s\n", error.c_str());
    return 2;
  }
  const std::vector<BatchLine> lines = splitBatch(text);
  const std::string pattern =
      o.output.empty() ? std::string("{n}-{msg}.") + formatExtension(o.format) : o.output;

  Reporter reporter(lines.size(), o.progress && stderrIsTerminal());
  std::atomic<size_t> next{0};
  auto work = [&]() {
    for (size_t i = next++; i < lines.size(); i = next++) {
      const BatchLine& line = lines[i];
      const std::string path = expandTemplate(pattern, line);
      const bool hasCaption = line.hasCaption || o.hasCaption;
      const BARCODEPARAMS record = makeRecord(o, line.message, hasCaption,
                                              line.hasCaption ? line.caption : o.caption, o.format);
      const WriteResult result = writePicture(record, o.format, path, o);
      if (result.ok)
        reporter.succeeded(path, o.verbose);
      else
        reporter.failed(line.number, result.error);
    }
  };
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t threads = std::min<size_t>(o.jobs > 0 ? static_cast<size_t>(o.jobs) : cores,
                                          std::max<size_t>(1, lines.size()));
  std::vector<std::thread> workers;
  for (size_t t = 1; t < threads; ++t) workers.emplace_back(work);
  work();
  for (std::thread& worker : workers) worker.join();

  std::string format = formatExtension(o.format);
  for (char& c : format) c = static_cast<char>(c - 'a' + 'A');
  return reporter.finish(format.c_str());
}

}  // namespace codabar
