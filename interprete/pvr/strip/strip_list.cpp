/*
 * Cuts each list's vertex array into strip records. BeginStrip opens a record at write, Reserve
 * hands out room at writePointer for the caller to advance it, and EndStrip closes the record and
 * moves write up. Running out of vertices or records sets full, which makes every call a no-op
 * until Rewind.
 */
#include "pvr/strip/strip_list.h"

#include "platform/debug_log.h"

CStripList g_stripListA(true);
CStripList g_stripListB(false);
CStripList* g_taStripList = nullptr;

CStripList& StripListOf(int listType) {
  // Every list type other than opaque goes to list B, including modifier and unrecognised types.
  return listType == E_TA_LIST_OPAQUE ? g_stripListA : g_stripListB;
}

void CStripList::Rewind() {
  begin = write = writePointer = 0;
  DropTextures();
  recordCount = 0;
  open = TStripRecord();
  full = false;
}

void CStripList::DropTextures() {
  // Records past recordCount hold none: EndStrip moves the open record's.
  for (uint32_t i = 0; i < recordCount; ++i) records[i].texture.reset();
  open.texture.reset();
}

void CStripList::BeginStrip(const TTextureRef& texture, const uint32_t* header) {
  if (full) return;
  open = TStripRecord();
  open.first = open.end = write;
  writePointer = write;
  if (header) {
    open.hasHeader = 1;
    open.pcw = header[0];
    open.ispTsp = header[1];
    open.tsp = header[2];
    open.texture = texture;
  }
}

void CStripList::EndStrip() {
  if (full) return;
  // An empty strip in list B is not recorded; the open record stays, and the next BeginStrip
  // overwrites it.
  if (writePointer == open.first && !m_keepEmpty) return;  // reused by the next strip
  if (recordCount >= records.size()) {
    Overflow(kStripListRecords, "strips");
    return;
  }
  open.end = writePointer;
  records[recordCount++] = std::move(open);
  write = writePointer;
  open = TStripRecord();
  open.first = open.end = write;
}

TScreenVertex* CStripList::Reserve(uint32_t n) {
  if (full) return nullptr;
  // Written as a subtraction so that a large n cannot wrap the sum past the limit.
  if (kStripListVertices - writePointer >= n) return &vertices[writePointer];
  // What the open strip holds so far is still drawn.
  if (writePointer != open.first) EndStrip();
  Overflow(kStripListVertices, "vertices");
  return nullptr;
}

void CStripList::Overflow(uint32_t limit, const char* what) {
  if (full) return;
  full = true;
  LogPrintf("WARNING_L1::TA: a list holds more than %u %s; further ones dropped until the next list init",
            limit, what);
}
