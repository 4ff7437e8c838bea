// The disc-source base: what a source that does not support an operation
// answers, the open flag, and the floating-point bracket of guest reads.
#include "cd_rom/cd_drive.h"

#include <cstring>

#include "platform/host_fp_section.h"

CDrive* g_drive = nullptr;

CDrive::CDrive() : open(false), dataTrackFad(0), rootExtent(0), rootSize(0) {
  memset(rootRecord, 0, sizeof rootRecord);
}

CDrive::~CDrive() { CDrive::Close(); }

bool CDrive::Close() {
  const bool was = open;
  open = false;
  return was;
}

int CDrive::ReadTOC(uint32_t*) { return -1; }
int CDrive::ReadTOCHW(TDriveTOC*) { return -1; }
int CDrive::ReadInfoSession(TInfoSession*) { return -1; }
void CDrive::Refresh() {}
int CDrive::PauseAudio() { return 0; }
int CDrive::SeekAudioMsf(uint8_t, uint8_t, uint8_t) { return 0; }
int CDrive::ReadSectors(void*, int, int, bool, bool) { return -1; }
bool CDrive::IsLastLoadCompleted() { return true; }
void CDrive::AbortCommand() {}
int CDrive::QueryConstantOne() { return 1; }
int CDrive::QueryConstantZero(uint32_t) { return 0; }

int CDrive::BeginOpen() {
  Close();
  open = true;
  return 0;
}

// Generated code keeps the guest's rounding in MXCSR and the x87 word; the
// source may compute in host code (stdio, a drive library) meanwhile.
int CDrive::ReadSectorsHostFp(void* buffer, int fad, int count, bool mode2, bool flag) {
  CHostFpSection hostFp;
  return ReadSectors(buffer, fad, count, mode2, flag);
}
