// The batch runner: reads and splits the whole file first, then settles
// the lines (texts, file names, folders) in line order on one thread while
// the other workers draw the lines settled so far.  Failures are reported
// as they happen with their line number; one line failing never stops the
// others, and no line overwrites another's picture.
#include "batch.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <sstream>
#include <string_view>
#include <system_error>
#include <thread>

#include "encoding.h"
#include "output.h"
#include "request.h"
#include "safety.h"
#include "sheet.h"
#include "warnings.h"
#include "zpl.h"

namespace codabar {
namespace {

using Clock = std::chrono::steady_clock;

// Progress, failures and the summary, all on standard error under one lock.
class Reporter {
 public:
  Reporter(bool bar, bool quiet) : bar_(bar), quiet_(quiet), start_(Clock::now()) {}

  // The number of lines, known once the batch is split: before any report.
  void expect(size_t total) { total_ = total; }

  void succeeded(const std::string& path, bool verbose) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    if (verbose) {
      // The path goes to standard output, which may be the same terminal as the bar, so the bar is
      // wiped first and the path flushed before the bar is drawn again.
      clearBar();
      std::printf("%s\n", path.c_str());
      std::fflush(stdout);
    }
    drawBar(false);
  }

  // A line that failed; an empty error counts it without a message (its
  // cause was reported once for several lines).
  void failed(size_t line, const std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    // Failures count as done too, so finish() gets the number of good pictures by subtraction.
    failedLines_.push_back(line);
    clearBar();
    if (!error.empty()) std::fprintf(stderr, "codabar: line %zu: %s\n", line, error.c_str());
    drawBar(true);
  }

  // A message about the batch as a whole.
  void error(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    clearBar();
    std::fprintf(stderr, "codabar: %s\n", text.c_str());
    drawBar(true);
  }

  void warn(size_t line, const std::vector<std::string>& warnings) {
    // quiet_ is constant, so it can be read before the lock is taken.
    if (quiet_ || warnings.empty()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    clearBar();
    for (const std::string& w : warnings)
      std::fprintf(stderr, "codabar: line %zu: warning: %s\n", line, w.c_str());
    drawBar(true);
  }

  // The one-line summary; returns the exit status.
  int finish(const char* format, size_t skipped) {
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
    std::string skips;
    if (skipped != 0)
      skips = "; " + std::to_string(skipped) + " blank or comment line" + (skipped > 1 ? "s" : "") +
              " skipped";
    // --quiet keeps the errors, which name their lines, but not the summary.
    if (!quiet_)
      std::fprintf(
          stderr, "codabar: %zu of %zu pictures written as %s in %.1f s (%.0f a second)%s%s\n",
          good, total_, format, seconds, seconds > 0 ? static_cast<double>(good) / seconds : 0.0,
          failures.c_str(), skips.c_str());
    return failedLines_.empty() ? 0 : 1;
  }

 private:
  // Returns to the start of the line and erases it, so a message does not land behind the bar. The
  // caller must hold mutex_, as for drawBar().
  void clearBar() {
    if (shown_) std::fputs("\r\033[K", stderr);
    shown_ = false;
  }

  // Redraws at most every 100 ms unless now is set, no bar is on screen or the last entry is done.
  // Without the last exception a fast finish could leave the bar short of 100%.
  void drawBar(bool now) {
    if (!bar_) return;
    const auto t = Clock::now();
    if (!now && shown_ && t - lastDraw_ < std::chrono::milliseconds(100) && done_ != total_) return;
    lastDraw_ = t;
    constexpr size_t kWidth = 30;
    // Whole-number division rounds down: 15 of 60 gives 15 * 30 / 60 = 7 marks and 25%. An empty
    // batch counts as full, which avoids dividing by zero.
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
  size_t total_ = 0;
  const bool bar_;
  const bool quiet_;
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
  std::ostringstream buffer;
  buffer << in.rdbuf();
  *text = buffer.str();
  return true;
}

std::string_view trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The physical line from at, without its line end; next is where the
// following line starts.
std::string_view lineAt(const std::string& text, size_t at, size_t* next) {
  size_t end = text.find('\n', at);
  if (end == std::string::npos) end = text.size();
  *next = end + 1;
  std::string_view line(text.data() + at, end - at);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// One record's fields, or why it cannot be read.
struct Record {
  size_t number = 0;  // the line it starts on
  std::vector<std::string> fields;
  std::string error;
};

// One CSV record from at (RFC 4180, with the given separator), written by
// hand: it is a few lines, and no library in the build's dependencies reads
// CSV.  Counts the line ends it passes in *line; *at moves past the record.
Record csvRecord(const std::string& text, char separator, size_t* at, size_t* line) {
  Record record;
  record.number = *line;
  record.fields.resize(1);
  size_t i = *at;
  for (;;) {
    std::string& field = record.fields.back();
    if (i < text.size() && text[i] == '"') {
      for (++i;; ++i) {
        if (i >= text.size()) {
          record.error = "a quoted field opened on this line is never closed";
          *at = text.size();
          return record;
        }
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        if (text[i] == '\n') ++*line;
        field += text[i];
      }
      const bool ends = i >= text.size() || text[i] == separator || text[i] == '\n' ||
                        (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] == '\n'));
      if (!ends) {
        record.error = "text after the closing quote of field " +
                       std::to_string(record.fields.size()) +
                       " (a quote inside a quoted field is written \"\")";
        size_t next = 0;
        lineAt(text, i, &next);
        *at = next;
        ++*line;
        return record;
      }
    } else {
      while (i < text.size() && text[i] != separator && text[i] != '\n') field += text[i++];
      if (!field.empty() && field.back() == '\r' && (i >= text.size() || text[i] == '\n'))
        field.pop_back();
    }
    if (i < text.size() && text[i] == separator) {
      record.fields.emplace_back();
      ++i;
      continue;
    }
    if (i < text.size() && text[i] == '\r') ++i;
    if (i < text.size() && text[i] == '\n') ++i;
    ++*line;
    break;
  }
  *at = i;
  return record;
}

// One line of a tab-separated batch: fields between tabs, no quoting.
// Fills record, reusing the room its fields already have.
void tabRecord(std::string_view physical, size_t line, Record* record) {
  record->number = line;
  record->error.clear();
  size_t count = 0;
  for (size_t from = 0;; ++count) {
    const size_t tab = physical.find('\t', from);
    const std::string_view field = physical.substr(from, tab - from);
    if (count < record->fields.size())
      record->fields[count].assign(field);
    else
      record->fields.emplace_back(field);
    if (tab == std::string_view::npos) break;
    from = tab + 1;
  }
  record->fields.resize(count + 1);
}

// Which fields of a record hold the message and the caption.
struct Columns {
  size_t message = 0, caption = 1;
  bool hasCaption = true;
  size_t count = 2;    // the most fields a record may have
  bool named = false;  // taken from a header row
};

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A header row that names a "message" column (and perhaps a "caption"
// one) picks the columns by name; any other header row is only skipped.
Columns columnsOf(const Record& header) {
  Columns named;
  named.named = true;
  named.hasCaption = false;
  named.count = header.fields.size();
  bool hasMessage = false;
  for (size_t i = 0; i < header.fields.size(); ++i) {
    const std::string name = lower(std::string(trimmed(header.fields[i])));
    if (name == "message" && !hasMessage) {
      named.message = i;
      hasMessage = true;
    } else if (name == "caption" && !named.hasCaption) {
      named.caption = i;
      named.hasCaption = true;
    }
  }
  return hasMessage ? named : Columns{};
}

BatchLine entryOf(const Record& record, const Columns& columns, BatchFormat format) {
  BatchLine entry;
  entry.number = record.number;
  entry.error = record.error;
  if (!entry.error.empty()) return entry;
  const size_t count = record.fields.size();
  if (count > columns.count) {
    if (columns.named)
      entry.error = std::to_string(count) + " fields, more than the header row's " +
                    std::to_string(columns.count);
    else if (format == BatchFormat::Csv)
      entry.error = std::to_string(count) +
                    " fields: a CSV line holds MESSAGE or MESSAGE,CAPTION (put a caption with "
                    "the separator in double quotes)";
    else
      entry.error = std::to_string(count) +
                    " fields: a line holds MESSAGE or MESSAGE<TAB>CAPTION, and a caption no tab";
    return entry;
  }
  if (columns.message < count) entry.message = trimmed(record.fields[columns.message]);
  if (columns.hasCaption && columns.caption < count) {
    entry.hasCaption = true;
    entry.caption = record.fields[columns.caption];
  }
  return entry;
}

// The key under which a file name is claimed: the same file, however the
// name is spelt.  Windows folds case.
std::string nameKey(const std::string& path) {
#ifndef _WIN32
  // A name without . or .. parts or doubled separators is its own normal
  // form: a batch's names nearly always are, and normalising each took a
  // few thousand instructions.
  bool plain = true;
  for (size_t from = 0; plain && from <= path.size();) {
    const size_t end = std::min(path.find('/', from), path.size());
    const size_t length = end - from;
    const bool doubled = length == 0 && from != 0 && end != path.size();
    plain = !doubled && !(length == 1 && path[from] == '.') &&
            !(length == 2 && path[from] == '.' && path[from + 1] == '.');
    from = end + 1;
  }
  if (plain) return path;
#endif
  std::string key = std::filesystem::path(path).lexically_normal().string();
#ifdef _WIN32
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
#endif
  return key;
}

// What drawing a line needs: its texts, its file name and the key under
// which the name is claimed, or why the line is refused.
struct Settled {
  Picture picture;
  std::string path, key;
  std::string refusal;
};

// Copies of names kept in large blocks: a batch keeps tens of thousands,
// and a string or a node each kept its end waiting for as many frees.
class NameStore {
 public:
  std::string_view keep(std::string_view name) {
    if (name.size() > room_) {
      const size_t size = std::max(kBlock, name.size());
      blocks_.emplace_back(new char[size]);
      next_ = blocks_.back().get();
      room_ = size;
    }
    char* const at = next_;
    if (!name.empty()) std::memcpy(at, name.data(), name.size());
    next_ += name.size();
    room_ -= name.size();
    return {at, name.size()};
  }

 private:
  static constexpr size_t kBlock = size_t{1} << 16;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;
  size_t room_ = 0;
};

// The names claimed and the line that claimed each first: an open table,
// sized once for every line, of names kept in a NameStore.  The table comes
// zeroed from calloc, so that its pages are touched as names are claimed
// rather than all before the first (a millisecond for 20,000 lines).
class NameClaims {
 public:
  explicit NameClaims(size_t lines)
      : size_(tableSize(lines)), slots_(static_cast<Slot*>(std::calloc(size_, sizeof(Slot)))) {
    if (!slots_) throw std::bad_alloc();
  }
  // Claims name for the line (numbered from 1); 0, or the line that
  // claimed it first.
  size_t claim(std::string_view name, size_t line) {
    const size_t mask = size_ - 1;
    for (size_t i = std::hash<std::string_view>{}(name)&mask;; i = (i + 1) & mask) {
      Slot& slot = slots_.get()[i];
      if (slot.line == 0) {
        const std::string_view kept = names_.keep(name);
        slot = {kept.data(), kept.size(), line};
        return 0;
      }
      if (std::string_view(slot.name, slot.size) == name) return slot.line;
    }
  }

 private:
  struct Slot {  // all zero: free
    const char* name;
    size_t size;
    size_t line;
  };
  // At most two thirds full, so that a search ends soon at a free slot.
  static size_t tableSize(size_t lines) {
    size_t size = 16;
    while (size < lines + lines / 2) size *= 2;
    return size;
  }
  struct Free {
    void operator()(Slot* slots) const { std::free(slots); }
  };
  size_t size_;
  std::unique_ptr<Slot, Free> slots_;
  NameStore names_;
};

// One picture to draw.
struct Job {
  const BatchLine* line = nullptr;
  Picture picture;
  std::string_view path;  // kept in the batch's NameStore
};

// A batch's jobs in blocks made as they are first needed: made all at once,
// the 20,000 jobs of a batch took a millisecond of page faults before the
// first could be drawn.  A block is made before the jobs in it are
// published, and never moves.
class JobList {
 public:
  // Room for count jobs; before any is published.
  void reserve(size_t count) { blocks_.resize(count / kBlock + 1); }
  // Job i, its block made if need be: for the thread that settles the jobs.
  Job& make(size_t i) {
    std::unique_ptr<Job[]>& block = blocks_[i / kBlock];
    if (!block) block.reset(new Job[kBlock]);
    return block[i % kBlock];
  }
  const Job& operator[](size_t i) const { return blocks_[i / kBlock][i % kBlock]; }

 private:
  static constexpr size_t kBlock = 256;
  std::vector<std::unique_ptr<Job[]>> blocks_;
};

// Jobs settled so far, in line order, taken by the workers that draw them
// while later lines are still being settled.  The waiting takes a lock
// only when a worker has caught up with the lines settled.
class JobFeed {
 public:
  // The next job's index; false once every job is taken.
  bool take(size_t* index) {
    const size_t i = next_.fetch_add(1, std::memory_order_relaxed);
    if (i >= ready_.load(std::memory_order_acquire)) {
      std::unique_lock<std::mutex> lock(mutex_);
      ++waiting_;
      more_.wait(lock, [&] { return i < ready_.load(std::memory_order_acquire) || closed_; });
      --waiting_;
      if (i >= ready_.load(std::memory_order_acquire)) return false;
    }
    *index = i;
    return true;
  }
  // The first count jobs are settled.
  void publish(size_t count) {
    ready_.store(count, std::memory_order_release);
    const std::lock_guard<std::mutex> lock(mutex_);
    if (waiting_ != 0) more_.notify_all();
  }
  // Every job is settled: count in all.
  void close(size_t count) {
    ready_.store(count, std::memory_order_release);
    stop();
  }
  // No more jobs come: the workers end once those settled are taken.
  void stop() {
    const std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    more_.notify_all();
  }

 private:
  std::atomic<size_t> next_{0}, ready_{0};
  std::mutex mutex_;
  std::condition_variable more_;
  size_t waiting_ = 0;
  bool closed_ = false;
};

// Jobs settled between two calls of JobFeed::publish.
constexpr size_t kFedRun = 32;

// The threads that draw the jobs of a feed, made by a thread of their own
// while the batch is read and settled: making 14 threads one after the
// other took 1.5-2 ms before the first line could be settled.
class Drawers {
 public:
  // Starts count - 1 threads running draw; fewer when the system makes no
  // more, which leaves more for the calling thread.
  Drawers(size_t count, JobFeed& feed, const std::function<void()>& draw) : feed_(feed) {
    if (count < 2) return;
    try {
      maker_ = std::thread([this, count, draw] {
        for (size_t t = 1; t < count; ++t) {
          try {
            threads_.emplace_back(draw);
          } catch (const std::system_error&) {
            break;
          }
        }
      });
    } catch (const std::system_error&) {
    }
  }
  // Waits for every thread; the feed is to be closed first.
  void join() {
    if (maker_.joinable()) maker_.join();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }
  ~Drawers() {
    feed_.stop();
    join();
  }
  Drawers(const Drawers&) = delete;
  Drawers& operator=(const Drawers&) = delete;

 private:
  JobFeed& feed_;
  std::thread maker_;
  std::vector<std::thread> threads_;
};

// pattern is null for a batch drawn into one file.
Settled settleLine(const BatchLine& line, const Options& o, const TextConverter& converter,
                   const std::string* pattern, size_t width) {
  Settled settled;
  if (!line.error.empty()) {
    settled.refusal = line.error;
    return settled;
  }
  std::string why;
  const bool hasCaption = line.hasCaption || o.hasCaption;
  if (!toPicture(converter, o, line.message, hasCaption, line.hasCaption ? line.caption : o.caption,
                 &settled.picture, &why)) {
    settled.refusal = quoted(line.message) + ": " + why;
    return settled;
  }
  if (pattern != nullptr) {
    // {msg} is the message drawn, its start, stop and check digit included.
    BatchLine drawn = line;
    drawn.message = settled.picture.message;
    settled.path = expandTemplate(*pattern, drawn, width);
    settled.key = nameKey(settled.path);
  }
  if (o.strict) {
    const std::vector<std::string> findings =
        guidanceFindings(makeRecord(o, settled.picture, o.format), true);
    if (!findings.empty())
      settled.refusal =
          codabar::quoted(settled.picture.message) + ": refused (--strict): " + findings.front();
  }
  return settled;
}

}  // namespace

BatchText splitBatch(const std::string& text, const BatchSyntax& syntax) {
  BatchText out;
  size_t line = 1;
  // A spreadsheet's UTF-8 byte-order mark is no part of the first message.
  const size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  Columns columns;
  bool headerDue = syntax.header;
  out.lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  Record record;
  for (size_t at = start; at < text.size();) {
    size_t next = 0;
    const std::string_view physical = lineAt(text, at, &next);
    const std::string_view bare = trimmed(physical);
    if (bare.empty() || bare[0] == '#') {
      ++out.skipped;
      at = next;
      ++line;
      continue;
    }
    if (syntax.format == BatchFormat::Csv) {
      record = csvRecord(text, syntax.separator, &at, &line);
    } else {
      tabRecord(physical, line, &record);
      at = next;
      ++line;
    }
    if (headerDue && record.error.empty()) {
      headerDue = false;
      columns = columnsOf(record);
      continue;
    }
    headerDue = false;
    out.lines.push_back(entryOf(record, columns, syntax.format));
  }
  out.lastLine = line - 1;
  return out;
}

std::string expandTemplate(const std::string& pattern, const BatchLine& line, size_t width) {
  std::string number = std::to_string(line.number);
  if (number.size() < width) number.insert(0, width - number.size(), '0');
  std::string out;
  out.reserve(pattern.size() + number.size() + line.message.size());
  for (size_t at = 0; at < pattern.size();) {
    const size_t brace = std::min(pattern.find('{', at), pattern.size());
    out.append(pattern, at, brace - at);
    at = brace;
    if (pattern.compare(at, 3, "{n}") == 0) {
      out += number;
      at += 3;
    } else if (pattern.compare(at, 5, "{msg}") == 0) {
      out += safeName(line.message);
      at += 5;
    } else if (at < pattern.size()) {
      out += pattern[at++];
    }
  }
  return out;
}

void inParallel(size_t count, int jobs, const std::function<void(size_t)>& each) {
  std::atomic<size_t> next{0};
  const auto work = [&]() {
    for (size_t i = next++; i < count; i = next++) each(i);
  };
  const size_t threads = jobsFor(jobs, count);
  std::vector<std::thread> workers;
  for (size_t t = 1; t < threads; ++t) workers.emplace_back(work);
  work();
  for (std::thread& worker : workers) worker.join();
}

int runBatch(const Options& o, const TextConverter& converter) {
  // The run's warnings look for the face (fontconfig reads its whole
  // configuration first) on a thread of their own while the batch is read;
  // without a face to look for they are quick, and waiting for a thread to
  // start would only add to them.
  const bool seekFace = !o.quiet && runWarningsSeekFace(o);
  std::future<std::vector<std::string>> warnings =
      std::async(seekFace ? std::launch::async | std::launch::deferred : std::launch::deferred,
                 [&o] { return o.quiet ? std::vector<std::string>() : runWarnings(o); });
  std::string text, error;
  if (!readAll(o.batch, &text, &error)) {
    std::fprintf(stderr, "codabar: %s\n", error.c_str());
    return 2;
  }
  // A sheet and a ZPL print job are one file for all the lines; other
  // batches are drawn by the jobs as the lines are settled (below).
  const bool oneFile = o.sheet() || o.format == Format::Zpl;
  Reporter reporter(o.progress && stderrIsTerminal(), o.quiet);
  JobList jobs;
  JobFeed feed;
  const auto draw = [&] {
    for (size_t i = 0; feed.take(&i);) {
      const Job& job = jobs[i];
      const BARCODEPARAMS record = makeRecord(o, job.picture, o.format);
      const std::string path(job.path);
      const WriteResult result = writePicture(record, o.format, path, o);
      reporter.warn(job.line->number, result.warnings);
      if (result.ok)
        reporter.succeeded(path, o.verbose);
      else
        reporter.failed(job.line->number, result.error);
    }
  };
  // A job a line at most.
  const size_t mostLines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  Drawers drawers(oneFile ? 1 : jobsFor(o.jobs, mostLines), feed, draw);

  const BatchText batch = splitBatch(text, {o.batchFormat, o.separator, o.header});
  const std::vector<BatchLine>& lines = batch.lines;
  const std::string pattern =
      o.output.empty() ? std::string("{n}-{msg}.") + formatExtension(o.format) : o.output;
  const size_t width = std::to_string(std::max<size_t>(batch.lastLine, 1)).size();
  reporter.expect(lines.size());
  if (!o.quiet)
    for (const std::string& w : warnings.get())
      std::fprintf(stderr, "codabar: warning: %s\n", w.c_str());

  NameClaims claimed(oneFile ? 0 : lines.size());
  NameStore paths;
  // Settles the line: true with its job, or false with the line reported as
  // refused (its texts, --strict, or a name another line claimed first).
  const auto settle = [&](const BatchLine& line, Job* job) {
    Settled settled = settleLine(line, o, converter, oneFile ? nullptr : &pattern, width);
    if (settled.refusal.empty() && !oneFile) {
      if (const size_t first = claimed.claim(settled.key, line.number); first != 0)
        settled.refusal = quoted(line.message) + ": '" + settled.path + "' is the name of line " +
                          std::to_string(first) +
                          "'s picture already, which is not overwritten: tell the lines apart "
                          "with {n} in -o";
    }
    if (!settled.refusal.empty()) {
      reporter.failed(line.number, settled.refusal);
      return false;
    }
    *job = {&line, std::move(settled.picture), paths.keep(settled.path)};
    return true;
  };

  if (oneFile) {
    // The lines refused are reported.  A sheet keeps their cells blank; a
    // print job holds only the others.
    const bool zpl = o.format == Format::Zpl;
    std::vector<SheetLabel> labels;
    for (const BatchLine& line : lines) {
      Job job;
      const bool good = settle(line, &job);
      if (good || !zpl)
        labels.push_back({line.number, good ? std::move(job.picture) : Picture{}, !good});
    }
    const SheetResult written = zpl ? writeZplJob(o, labels) : writeSheet(o, labels);
    for (const auto& [line, why] : written.failures) reporter.failed(line, why);
    if (written.ok) {
      for (size_t i = 0; i < written.placed; ++i) reporter.succeeded(written.path, false);
      if (o.verbose) std::printf("%s\n", written.path.c_str());
    } else {
      reporter.error(written.error);
    }
    const size_t pages = written.ok ? written.pages : 0;
    const std::string what =
        zpl ? std::string("labels of one ZPL print job")
            : "labels on " + std::to_string(pages) + " PDF page" + (pages == 1 ? "" : "s");
    const int status = reporter.finish(what.c_str(), batch.skipped);
    return written.ok ? status : 1;
  }

  // The lines are settled and their folders made here, in line order, while
  // the other workers draw the jobs settled so far; then this thread draws
  // too.
  jobs.reserve(lines.size());
  struct FolderFailure {
    std::string why;
    size_t lines = 0;
  };
  std::map<std::string, FolderFailure> folderFailures;  // folder -> why it cannot be made
  std::set<std::string> madeFolders;
  std::string_view lastFolder;
  size_t ready = 0;
  for (const BatchLine& line : lines) {
    Job& job = jobs.make(ready);
    if (!settle(line, &job)) continue;
    const std::string_view folderPart = job.path.substr(0, folderLength(job.path));
    if (!folderPart.empty() && folderPart != lastFolder) {
      const std::string folder(folderPart);
      if (madeFolders.count(folder) == 0 && folderFailures.count(folder) == 0) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec)
          folderFailures[folder].why = ec.message();
        else
          madeFolders.insert(folder);
      }
    }
    lastFolder = folderPart;
    if (!folderFailures.empty()) {
      const auto failure = folderFailures.find(std::string(folderPart));
      if (failure != folderFailures.end()) {
        ++failure->second.lines;
        reporter.failed(line.number, "");
        continue;
      }
    }
    if (++ready % kFedRun == 0) feed.publish(ready);
  }
  feed.close(ready);
  for (const auto& [folder, failure] : folderFailures)
    reporter.error("cannot create the folder '" + folder + "': " + failure.why + "; its " +
                   std::to_string(failure.lines) + " line" + (failure.lines > 1 ? "s are" : " is") +
                   " not drawn");
  draw();
  drawers.join();
  return reporter.finish(formatName(o.format), batch.skipped);
}

}  // namespace codabar
