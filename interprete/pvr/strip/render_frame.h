// Frame rendering of the strip-array back end: at STARTRENDER (or when the
// last list of a set ends after it) both lists' vertices are copied into
// their ring vertex buffers and every strip is drawn on its own, in the
// order the guest sent it: the background plane, list A (opaque, the
// guest's depth modes), then list B (punch-through and translucent,
// blended, no depth writes, depth test GREATEREQUAL).  Each headed strip
// sets all its states; a strip without header keeps the states before it.
// The records stay until the next list init, so a second render draws the
// same scene again.  The W key held draws edges only.
#pragma once

#include "pvr/renderer.h"

// Whether the wireframe key (W) is held; tests replace it.
extern bool (*g_wireframeKeyQuery)();
