/*
 * Draws the queued strips in one call, then empties both lists for the next run.
 */
#include "pvr/draw_run.h"

void CDrawRun::Flush(CGraphicsDevice* device) {
  if (m_starts.empty()) return;
  device->DrawPrimitives(E_PT_TRIANGLESTRIP, static_cast<uint32_t>(m_starts.size()),
                         m_starts.data(), m_counts.data());
  m_starts.clear();
  m_counts.clear();
}
