// The strip-array back end's tile-accelerator input: the same state machine
// over parameter blocks as the batched back end's, but each vertex is
// written in its final form straight into list A (opaque) or list B (the
// other list types) and strips are recorded in arrival order.  The entry
// points of pvr/renderer.h are this back end's.
#pragma once

#include "pvr/renderer.h"
#include "pvr/strip/strip_list.h"
#include "pvr/ta_input_state.h"

// The depth a received 1/w is drawn at: within [0.001, 0.99].
float MapDepth(float z);
