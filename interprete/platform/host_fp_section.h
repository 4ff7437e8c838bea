// Host code that computes in floating point (stdio, a drive library) while
// generated code keeps the guest's rounding and precision in MXCSR and the
// x87 control word brackets itself with EnterHostFp/LeaveHostFp.  The
// recompiler fills the hooks while it runs; without them the bracket does
// nothing (the interpreter leaves the host's modes alone).
#pragma once

typedef void (*THostFpHook)();

// Nulls remove the hooks.
void SetHostFpHooks(THostFpHook enter, THostFpHook leave);
void EnterHostFp();
void LeaveHostFp();

// Brackets its scope.
class CHostFpSection {
 public:
  CHostFpSection() { EnterHostFp(); }
  ~CHostFpSection() { LeaveHostFp(); }
  CHostFpSection(const CHostFpSection&) = delete;
  CHostFpSection& operator=(const CHostFpSection&) = delete;
};
