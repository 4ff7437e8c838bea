// The strip-array back end's tile-accelerator input: the same state machine
// over parameter blocks as the batched back end's, but each vertex is
// written in its final form straight into list A (opaque) or list B (the
// other list types) and strips are recorded in arrival order.  Only a
// header or an object list set names a list: a user tile clip does nothing
// here and the reserved parameter types only end the polygon (the batched
// back end lets either name the list as well).  The entry
// points of pvr/renderer.h are this back end's.
#pragma once

#include "pvr/renderer.h"
#include "pvr/strip/strip_list.h"
#include "pvr/ta_input_state.h"

// The depth a received 1/w is drawn at: within [0.001, 0.99].
float MapDepth(float z);
