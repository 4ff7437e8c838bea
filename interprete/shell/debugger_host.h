// The SH-4 debugger in the program: opened at Init when the environment has
// TOLVENA_DEBUGGER=1, in the debugger's own window.  While it is open the
// main loop runs no frames; the debugger runs the processor instead.
#pragma once

// Opens the debugger over g_sh4 (once per run); a window that cannot be made
// is reported on stderr and the program runs on without it.
void OpenSh4Debugger();
bool Sh4DebuggerOpen();
// One turn of the main loop while the debugger is open: its keys, its run
// (a traced run for about 10 ms, the other modes one tick), then its
// window.  Closing the window ends the debugger: a planted breakpoint goes
// back, the processor is left in step mode, and frames run again.
void RunSh4DebuggerTurn();
// Ends the debugger and its window (at teardown, before the machine goes).
void CloseSh4Debugger();
