// Whether a device of this machine is an optical drive.
#pragma once

// True when `device` (a path such as "/dev/sr0") is a block device that
// answers as a CD-ROM drive.  A drive this user may not open still counts.
bool IsCdromDevice(const char* device);
