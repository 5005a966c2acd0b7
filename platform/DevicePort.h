#pragma once
// Windows port names of the back office's configuration on this machine.
//
// "COMn" (also "\\.\COMn") is /dev/ttyS(n-1) and "LPTn" is /dev/lp(n-1),
// unless the environment variable PDV_PORTAS maps the name elsewhere: a list
// of NAME=PATH pairs separated by ";", for example
//   PDV_PORTAS="COM1=/dev/ttyUSB0;COM3=/dev/pts/4;LPT1=/dev/usb/lp0"
// Names compare without letter case. A Windows file path ("C:\TEMP\X.PRN")
// goes through MapWindowsPath; any other text is returned as it is.

#include <string>
#include <vector>

namespace platform
{

std::string MapDevicePortName(const std::string& port);

// The device nodes matching a shell pattern such as "/dev/ttyUSB*", sorted.
std::vector<std::string> ListDeviceNodes(const std::string& pattern);

} // namespace platform
