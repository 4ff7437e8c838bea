// A request to end the program: a signal (SIGINT, SIGTERM), the window's
// close, the test switch that quits after some turns.  The program shell
// sets it; the emulation's time-slice loops and the message boxes look at
// it, so that the program ends in order within a time slice whatever the
// guest does.  Once set it stays set.
#pragma once

// Sets the request.  Safe to call from a signal handler.
void RequestClose();
bool CloseRequested();

// Makes SIGINT and SIGTERM sent to the process set the request instead of
// ending it.  To be called before any other thread exists: the signals are
// blocked in the calling thread and in the threads made after it, and a
// thread of its own waits for them.  A child process forked afterwards gets
// them unblocked.  False when that could not be set up.
bool CatchCloseSignals();

// Tests only: the request cleared.
void ClearCloseRequestForTests();
