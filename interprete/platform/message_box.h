// The one way the program shows a message to the user.
//
// The caption and text always go to stderr.  A dialog is shown as well when
// a display exists and the program has not been asked to close
// (platform/close_request.h); with no display (or SDL's offscreen or dummy
// video drivers) nothing blocks.
#pragma once

enum TMessageIcon { E_MESSAGE_INFO, E_MESSAGE_ERROR };

void ShowMessageBox(const char* caption, const char* text, TMessageIcon icon);

// A warning with Yes and No (Enter: Yes, Escape: No).  True when the user
// answered Yes; without a display (or when the box fails) the answer is No.
bool AskYesNo(const char* caption, const char* text);

// A message box that guest activity raises (a guest can raise it on every
// store, with another text each time): `source` names what raised it, and
// each source shows one box per run, as ShowMessageBox does.  A later text
// of the same source goes to stderr and the debug log, once per text; a
// repeated text is logged once more, and later ones go nowhere.  Defined in
// guest_message_box.cpp.
void ShowGuestMessageBox(const char* source, const char* caption, const char* text,
                         TMessageIcon icon);

// Where a display exists, the program's window shows the boxes while it
// can, so that a close request or a signal still ends the program while one
// is open.  Given the caption and text in UTF-8; returns false when it cannot
// show the box now (SDL's own box is shown instead).  Null: SDL's box.
typedef bool (*TMessageBoxPresenter)(const char* caption, const char* text,
                                     TMessageIcon icon);
extern TMessageBoxPresenter g_messageBoxPresenter;

// "ERROR" box with the error icon, then exit(-1) (status 255).  Before the
// box, g_beforeFatalExit runs once when set.  The box gives way to a close
// request as every box does.
[[noreturn]] void FatalError(const char* text);

// Set by the program shell: the saves that a fatal stop still makes.
extern void (*g_beforeFatalExit)();

// Texts of the program are code page 1252; SDL wants UTF-8.
void Cp1252ToUtf8(const char* in, char* out, unsigned outSize);
