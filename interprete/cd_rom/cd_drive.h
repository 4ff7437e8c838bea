// The disc source: what every reader of the emulated disc goes through (the
// GD-ROM drive, the system-call emulation, the ISO 9660 reader), and the two
// 408-byte tables a source delivers.  The tables cross into the CD drive
// library as they are, so their layout is fixed here.
//
// Positions on the disc are frame addresses (FAD): the sector number from the
// start of the data area plus 150.  A FAD is 24 bits wide in every table.
#pragma once
#include <cstdint>

class CDrive {
 public:
  // The table of contents in the GD-ROM packet byte order: 102 entries of 4
  // bytes.  Entries 0-98 are tracks 1-99 (control << 4 | adr, then the start
  // FAD big-endian; 0xFF bytes without a track), 99 the first and 100 the
  // last track number (byte 1), 101 the lead-out (control/adr, FAD).
  struct TDriveTOC {
    uint8_t entry[102][4];
  };
  // The session table: entry 0 the number of complete sessions (u32 LE);
  // entry 1 that number in byte 0 and the lead-out FAD big-endian; entry
  // s + 1 the first track of session s and its start FAD.
  struct TInfoSession {
    uint8_t entry[102][4];
  };
  // The host-word form of the table of contents (ReadTOC): each entry's four
  // bytes reversed, as 102 little-endian words.
  static constexpr int kTocWords = 102;
  static constexpr int kSectorSize = 2048;
  static constexpr int kFirstFad = 150;
  static constexpr int kDirRecordSize = 34;

  CDrive();
  virtual ~CDrive();
  // Clears the open flag; returns its old value.
  virtual bool Close();
  // The host-word table of contents into 102 words: 0, or -1 (nothing
  // written) when the source has none.
  virtual int ReadTOC(uint32_t* toc);
  virtual int ReadTOCHW(TDriveTOC* toc);
  virtual int ReadInfoSession(TInfoSession* session);
  virtual void Refresh();
  virtual int PauseAudio();
  virtual int SeekAudioMsf(uint8_t minute, uint8_t second, uint8_t frame);
  // Reads `count` 2048-byte sectors from `fad` on into `buffer`, which must
  // hold count * 2048 bytes: 0, or negative (nothing written) on failure.
  virtual int ReadSectors(void* buffer, int fad, int count, bool mode2, bool flag);
  virtual bool IsLastLoadCompleted();
  virtual void AbortCommand();
  virtual int QueryConstantOne();
  virtual int QueryConstantZero(uint32_t unused);

  // Closes the source through Close, sets the open flag; 0.
  int BeginOpen();
  // ReadSectors with the host's floating-point control words in place while
  // the recompiler runs guest code; every read made for the guest uses it.
  int ReadSectorsHostFp(void* buffer, int fad, int count, bool mode2, bool flag);

  // --- the ISO 9660 reader (iso_reader.cpp) ---
  struct TIsoFile {
    uint32_t extent;    // first logical block
    uint32_t position;  // next byte to read
    uint32_t size;      // bytes
  };
  // 0 mounted (data track, root record), 1 not an ISO 9660 volume.
  int Mount();
  // The start FAD of the last data track of a host-word table, 0 when none.
  static uint32_t FindLastDataTrack(const uint32_t* toc);
  // Looks for the path component at the start of `name` (up to "/" or the
  // end) in the directory at `extent` of `size` bytes: 0 and the record's
  // first 34 bytes in `out`, or 1.
  int FindEntry(const char* name, bool wantDir, uint32_t extent, int64_t size,
                uint8_t* out);
  int LookupPath(const char* path, bool wantDir, const uint8_t* start, uint8_t* out);
  int OpenFile(const char* path, TIsoFile* file);
  // Bytes copied, or -1 on a read error.
  int64_t ReadFile(TIsoFile* file, void* dst, uint32_t count);
  // The file whole into `dst`: its size; 0 when not found; -1 on a read
  // error; kFileTooLarge (nothing copied) when it is over `capacity` bytes.
  static constexpr int64_t kFileTooLarge = -2;
  int64_t LoadFile(const char* path, void* dst, uint32_t capacity);
  uint32_t GetFileSize(const char* path);
  // "IP.BIN" of the root, exactly 0x8000 bytes, into `dst`: 0, else non-zero.
  int LoadIpBin(void* dst);

  bool open;
  uint32_t dataTrackFad;
  uint8_t rootRecord[kDirRecordSize];
  uint32_t rootExtent;
  uint32_t rootSize;

 private:
  // One sector of the file system (logical block `block`) into a zeroed
  // buffer: false when the read fails or the FAD does not fit.
  bool ReadBlock(uint64_t block, uint8_t* sector);
};

static_assert(sizeof(CDrive::TDriveTOC) == 408, "the packet table of contents is 408 bytes");
static_assert(sizeof(CDrive::TInfoSession) == 408, "the session table is 408 bytes");

// 0 when the ISO 9660 identifier (`length` bytes, ";1" version and a lone
// trailing "." ignored) equals the path text up to its next "/" or end,
// ignoring case; -1 otherwise.
int IsoNameEquals(const uint8_t* id, int length, const char* text);

// The current disc source: null until the boot chooses one.
extern CDrive* g_drive;
