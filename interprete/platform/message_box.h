// The one way the program shows a message to the user.
//
// The caption and text always go to stderr.  A dialog is shown as well when
// a display exists; with no display (or SDL's offscreen or dummy video
// drivers) nothing blocks.
#pragma once

enum TMessageIcon { E_MESSAGE_INFO, E_MESSAGE_ERROR };

void ShowMessageBox(const char* caption, const char* text, TMessageIcon icon);

// "ERROR" box with the error icon, then exit(-1) (status 255); nothing is
// saved.
[[noreturn]] void FatalError(const char* text);

// Texts of the program are code page 1252; SDL wants UTF-8.
void Cp1252ToUtf8(const char* in, char* out, unsigned outSize);
