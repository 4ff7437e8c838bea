// The shell's modal dialogs: the About box and "Select Drive".
//
// Each runs as a nested loop of the main window (RunModal): the emulation
// pauses while it is open.  The drive selection's logic is kept apart from
// its drawing so that it can be driven over any list of drives.
#pragma once
#include <vector>

// Button ids of the dialogs.
enum TDialogButton {
  E_ID_OK = 1,
  E_ID_CANCEL = 2,
  E_ID_HOMEPAGE = 1000,  // "Brevoss Homepage"
};

// The makers' page that the About box's "Brevoss Homepage" opens.
extern const char kHomepageUrl[];

// True when drive `letter` (a-z) is an optical drive of this machine: the
// letters from d on name /dev/sr0, /dev/sr1, ... and the device must be a
// CD-ROM block device.
bool IsCdromDrive(char letter);

typedef bool (*TIsCdromDrive)(char letter);

// The open "Select Drive" dialog: the drive letters it lists, in list order,
// and the list's selection (-1 when none).
struct TSelectDriveState {
  std::vector<char> letters;
  int selection = -1;
};

// The dialog's start: lists every letter a-z for which `isCdromDrive` holds,
// and selects the entry of the first character of `driveName`, if listed.
TSelectDriveState SelectDriveInit(TIsCdromDrive isCdromDrive,
                                  const char* driveName);

// The dialog's end with OK or Cancel: OK with a selection that is a valid
// index into the list sets `driveName` to that letter and a colon; anything
// else leaves it alone.
void SelectDriveEnd(const TSelectDriveState& state, int command,
                    char* driveName);

// The About box ("About Tolvena").  Returns the button that closed it.
int RunAboutDialog();

// A message box as a modal dialog of the window: the caption as its title,
// the text (UTF-8) and OK.  `icon` is a TMessageIcon.  Returns the button
// that closed it.
int RunMessageDialog(const char* caption, const char* text, int icon);

// "Select Drive" over the machine's optical drives; OK sets g_driveName.
// Returns the button that closed it.
int RunSelectDriveDialog();
