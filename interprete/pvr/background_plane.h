// The background plane: the object ISP_BACKGND_T points at in the
// parameter memory, drawn behind every list as a screen rectangle (flat,
// or textured from its first to its third vertex).
#pragma once

class CGraphicsDevice;

// Draws the background on `device` inside an open scene.  Nothing is drawn
// for a skip value other than 1, 3 and 4, or when the object and the word
// before it (its texture's parameter control word) do not lie wholly in
// video RAM.  Leaves depth testing off.
void DrawBackgroundPlane(CGraphicsDevice* device);
