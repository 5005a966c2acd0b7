#pragma once
// Maps the Windows paths the checkout is written with ("C:\LOJAMESTRE\NFCe\Log")
// onto this machine: a drive root becomes a folder, $PDV_ROOT when set, else
// ~/.local/share/pdv; backslashes become slashes and the rest of the path keeps
// its letters. A path without a drive letter is only given forward slashes.
//
// Example, with PDV_ROOT=/srv/pdv:
//   "C:\LOJAMESTRE\Binarios\LOJAMESTRE.ini" -> "/srv/pdv/LOJAMESTRE/Binarios/LOJAMESTRE.ini"
// The drive letter itself is dropped: every drive maps onto the same root.
// As on Windows, letter case does not tell files apart: a component that does
// not exist as spelt but exists in another case resolves to the existing one.

#include <string>

namespace platform
{

// The folder that stands for a Windows drive root, without a trailing slash.
std::string PdvRoot();

// The local form of a Windows path (see the header comment).
std::string MapWindowsPath(const std::string& windowsPath);

// The Windows form of a local path under the root ("/srv/pdv/LOJAMESTRE/SAT/x.xml"
// -> "C:\LOJAMESTRE\SAT\x.xml"), as the back office stores file names; a
// path outside the root is returned unchanged. MapWindowsPath of the result
// gives the path back.
std::string WindowsPathOf(const std::string& localPath);

} // namespace platform
