// The one way the program shows a message to the user.
//
// The caption and text always go to stderr.  A dialog is shown as well when
// a display exists; with no display (or SDL's offscreen or dummy video
// drivers) nothing blocks.
#pragma once

enum TMessageIcon { E_MESSAGE_INFO, E_MESSAGE_ERROR };

void ShowMessageBox(const char* caption, const char* text, TMessageIcon icon);

// A warning with Yes and No (Enter: Yes, Escape: No).  True when the user
// answered Yes; without a display (or when the box fails) the answer is No.
bool AskYesNo(const char* caption, const char* text);

// "ERROR" box with the error icon, then exit(-1) (status 255); nothing is
// saved.
[[noreturn]] void FatalError(const char* text);

// Texts of the program are code page 1252; SDL wants UTF-8.
void Cp1252ToUtf8(const char* in, char* out, unsigned outSize);
