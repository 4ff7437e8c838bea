// The library's two settings: which request layer it uses, and where a
// failed sector read is reported.
#include <cstdio>

#include "cd_rom/drive_device.h"
#include "cd_rom/drive_requests.h"

namespace {

CDriveRequests* g_requests = nullptr;  // null: the Linux layer
TCdRomErrorReport g_errorReport = nullptr;

}  // namespace

void CdRomSetRequests(CDriveRequests* requests) { g_requests = requests; }
CDriveRequests* CdRomRequests() { return g_requests ? g_requests : CdRomLinuxRequests(); }
void CdRomSetErrorReport(TCdRomErrorReport report) { g_errorReport = report; }

namespace cd_rom {

void ReportError(const char* caption, const char* text) {
  if (g_errorReport) {
    g_errorReport(caption, text);
    return;
  }
  fprintf(stderr, "%s: %s\n", caption, text);
  fflush(stderr);
}

}  // namespace cd_rom
