// Test seam of the platform layer: a plan that makes chosen calls fail the
// way the real calls fail.  Only the test build of the layer (the zepgdi_faults
// library, compiled with ZEP_FAULTS) has the seam; the shipped library has
// neither the plan nor the checks.  There is one installation point; every
// call that can fail asks the installed plan, and nothing else changes the
// layer's behaviour.  Install and remove a plan while no other thread is
// inside the layer.
#pragma once

#include "zepgdi.h"

namespace zepgdi {

enum class Call {
  CreateMetaFileA,      // returns 0
  CloseMetaFile,        // returns 0; a disk recording's file is left empty
  GetMetaFileA,         // returns 0
  SetMetaFileBitsEx,    // returns 0
  PlayMetaFile,         // returns FALSE, nothing played
  GetShortPathNameA,    // returns 0
  CreateFileA,          // returns INVALID_HANDLE_VALUE, the file untouched
  ReadFile,             // transfers fewer bytes than asked, reports them, TRUE
  WriteFile,            // transfers fewer bytes than asked, reports them, TRUE
  GetFileSize,          // returns INVALID_FILE_SIZE
  OpenClipboard,        // returns FALSE
  EmptyClipboard,       // returns FALSE, nothing released
  SetClipboardData,     // returns 0, ownership not taken
  GetDeviceCaps,        // returns 0 for the capability asked
  GlobalAlloc,          // returns 0
  GlobalLock,           // returns NULL, the lock count unchanged
  CreatePen,            // returns 0
  CreateBrushIndirect,  // returns 0
  CreateFontIndirectA,  // returns 0
  SelectObject,         // returns 0, nothing selected or recorded
  GetObjectA,           // returns 0, nothing written
  Rectangle,            // returns FALSE, nothing drawn or recorded
  TextOutA,             // returns FALSE, nothing drawn or recorded
  SaveDC,               // returns 0
  Count                 // the number of calls above; not a call
};

class __attribute__((visibility("default"))) FaultPlan {
 public:
  virtual ~FaultPlan();
  // Called once per call of that function, with its running count (1 for
  // the first call since the plan was installed).  detail: the capability
  // index for GetDeviceCaps, the access mask for CreateFileA, the byte count
  // asked for ReadFile and WriteFile, the size for GlobalAlloc, the format
  // for SetClipboardData; 0 otherwise.  True makes that call fail.
  virtual bool shouldFail(Call call, unsigned nth, int detail) = 0;
};

// nullptr removes the plan.  Installing restarts every running count.
__attribute__((visibility("default"))) void installFaultPlan(FaultPlan* plan);

// Places in the layer where a call's view of an object can race another
// thread's changes; a test makes the window wide by waiting there.
enum class Window {
  AfterLookup,    // an object found by handle, its lock not yet taken
  BetweenChecks,  // under the object's lock: deleted read, the handle not yet
  BeforeSpare,    // a deleted metafile's entry renewed, not yet its recording's spare
};

class __attribute__((visibility("default"))) RaceHook {
 public:
  virtual ~RaceHook();
  // Called on the calling thread each time a call passes the window.
  virtual void at(Window window) = 0;
};

// nullptr removes the hook.  Install and remove it while no other thread
// is inside the layer.
__attribute__((visibility("default"))) void installRaceHook(RaceHook* hook);

// Installs a plan for the lifetime of the object.
class ScopedFaultPlan {
 public:
  explicit ScopedFaultPlan(FaultPlan& plan) { installFaultPlan(&plan); }
  ~ScopedFaultPlan() { installFaultPlan(nullptr); }
  ScopedFaultPlan(const ScopedFaultPlan&) = delete;
  ScopedFaultPlan& operator=(const ScopedFaultPlan&) = delete;
};

// The common plan: fail the nth call of one function (every call from the
// nth on with everyAfter), and count how often it was asked.
class FailNth : public FaultPlan {
 public:
  FailNth(Call call, unsigned nth, bool everyAfter = false)
      : call_(call), nth_(nth), everyAfter_(everyAfter) {}
  bool shouldFail(Call call, unsigned nth, int /*detail*/) override {
    if (call != call_) return false;
    ++asked_;
    const bool fail = everyAfter_ ? nth >= nth_ : nth == nth_;
    if (fail) ++failed_;
    return fail;
  }
  unsigned asked() const { return asked_; }
  unsigned failed() const { return failed_; }

 private:
  Call call_;
  unsigned nth_;
  bool everyAfter_;
  unsigned asked_ = 0;
  unsigned failed_ = 0;
};

}  // namespace zepgdi
