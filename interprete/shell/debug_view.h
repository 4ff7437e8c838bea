// The debugger's desktop: a second SDL window, "Tolvena Dirid debugger",
// with an ImGui context of its own over the main window's OpenGL context, in
// which every created and visible debugger window (debugger/) is an ImGui
// window that replays its recorded cells.  Keys pressed there reach the
// focused debugger window while ImGui takes no text.
#pragma once
#include <functional>
#include <string>

union SDL_Event;

// Opens the desktop (once); false with the reason in `error` when the window
// cannot be made.  Sets the command box's host.
bool OpenDebugView(std::string* error);
// Closes it and frees its ImGui context; safe when it is not open.
void CloseDebugView();
bool DebugViewOpen();
// Takes an event of the desktop's window (its keys are queued, its close box
// noted); false for the events of other windows.
bool DebugViewTakesEvent(const SDL_Event& e);
// True once after the desktop's close box was clicked.
bool DebugViewCloseRequested();
// Hands the queued keys to the focused debugger window.
void DeliverDebugViewKeys();
// Draws the desktop once; `extra` draws more ImGui windows into it.  The
// main window's context and ImGui context are current again afterwards.
void DrawDebugView(const std::function<void()>& extra = nullptr);
