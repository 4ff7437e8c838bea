// The strip-array back end's two lists: every vertex the guest sends is
// written once, already in the form the device draws, into a fixed array,
// and the array is cut into strip records in arrival order.  List A takes
// the opaque list, list B every other list type.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics_device.h"
#include "pvr/ta_parameters.h"
#include "pvr/texture_cache.h"

// Room of each list between two list inits.
constexpr uint32_t kStripListVertices = 90000;
constexpr uint32_t kStripListRecords = 20000;

// One strip: vertices [first, end) of its list's array.  A strip that
// follows another of the same polygon has no header and is drawn with the
// states already set.
struct TStripRecord {
  uint32_t first = 0;
  uint32_t end = 0;
  uint8_t hasHeader = 0;
  uint32_t pcw = 0;
  uint32_t ispTsp = 0;
  uint32_t tsp = 0;
  // The texture cache's handle: a purge between two renders of the same
  // records cannot free what they draw.
  TTextureRef texture;
};

class CStripList {
 public:
  // keepEmpty: a strip that ends with no vertex is counted (list A) rather
  // than reused by the next strip (list B).
  explicit CStripList(bool keepEmpty) : records(kStripListRecords), m_keepEmpty(keepEmpty) {}

  TScreenVertex vertices[kStripListVertices];
  uint32_t begin = 0;  // first vertex of this frame (always 0)
  uint32_t write = 0;  // end of the strips ended so far
  std::vector<TStripRecord> records;  // kStripListRecords of them
  uint32_t recordCount = 0;           // closed records
  TStripRecord open;                  // the record being written
  uint32_t writePointer = 0;          // where the open strip's next vertex goes
  bool full = false;  // ran out of room: takes nothing until the next Rewind
  std::unique_ptr<CDeviceVertexBuffer> vertexBuffer;
  uint32_t base = 0;  // where this frame's vertices sit in the buffer

  // The list init: no records, nothing written, room again.
  void Rewind();
  // Lets go of the records' textures (their device is going).
  void DropTextures();
  // Opens a strip at the write position, dropping vertices written after
  // the last EndStrip; with a header it takes the header's words and
  // `texture`, without one it continues the previous strip's states.
  // Nothing once the list is full.
  void BeginStrip(const TTextureRef& texture, const uint32_t* header);
  // Closes the open strip at the write pointer and opens the next one
  // (without header) behind it.
  void EndStrip();
  // Room for `n` vertices of the open strip at the write pointer, or null:
  // on running out the open strip is closed where it stands, the list
  // takes nothing more until Rewind and one warning line is logged.
  TScreenVertex* Reserve(uint32_t n);

 private:
  void Overflow(uint32_t limit, const char* what);
  bool m_keepEmpty;
};

extern CStripList g_stripListA;
extern CStripList g_stripListB;
// The list that holds the open strip (null: vertices are ignored).
extern CStripList* g_taStripList;

// The list of a list type.
CStripList& StripListOf(int listType);
