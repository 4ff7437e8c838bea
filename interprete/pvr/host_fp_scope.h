// Host floating-point work inside a guest access (a register write, a
// parameter block, the raster tick): the host's MXCSR and x87 word for the
// scope, the guest's again after it.  Nested scopes leave the bracket to
// the outermost one; without a recompiler (tests) nothing changes.
#pragma once
#include "recompiler/recompiler.h"

class CHostFpScope {
 public:
  CHostFpScope() {
    CRecompiler* r = g_pRecompiler;
    if (r && !r->hostFpActive) {
      r->EnterHostFpCode();
      m_recompiler = r;
    }
  }
  ~CHostFpScope() {
    if (m_recompiler) m_recompiler->RestoreGuestFpControl();
  }
  CHostFpScope(const CHostFpScope&) = delete;
  CHostFpScope& operator=(const CHostFpScope&) = delete;

 private:
  CRecompiler* m_recompiler = nullptr;
};
