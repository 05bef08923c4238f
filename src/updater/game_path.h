#pragma once

#include <string>
#include <string_view>

#include "core/error.h"

namespace zentaria {

// Whether a sync may write `path`, and where. The path must be relative, stay inside the working
// directory and be one that Windows can hold, on every platform, since the same manifest serves
// every player. Both '/' and '\' separate directories. Refused:
//  - a drive prefix (a letter and a colon), a leading separator, and a ".." segment that climbs
//    above the working directory ("data/../file.dat" is accepted);
//  - in any segment other than "." and "..": a device name (CON, PRN, AUX, NUL, COM0-COM9,
//    LPT0-LPT9, COM and LPT with a superscript 1, 2 or 3) in any letter case, alone or before an
//    extension ("aux.dat"); a ':' (a drive or an alternate data stream); a trailing '.' or ' ',
//    which Windows strips; one of < > " | ? * and a control character, NUL included (the system
//    would take a NUL as the path's end);
//  - the launcher's settings file (launcher.ini) in any letter case and spelling ("./LAUNCHER.ini",
//    "data/../launcher.ini"), and a Windows short name that may stand for it ("LAUNCH~1.INI"):
//    the settings are never written, and one hostile answer would otherwise send every later
//    sync wherever it liked;
//  - a name a download in progress takes (see isStagedFileName): the launcher's staged files have
//    those names to themselves among the listed files.
// Fails with "dosya yolu reddedildi: " and the path.
//
// On success returns the path normalised lexically, which is where the file must be written:
// '/' separators, no empty or "." segments, each ".." taken away with the segment before it, a
// trailing '/' kept when the path names a folder, and "." for the working directory itself.
// Writing there, not at the path as given, keeps ".." from resolving through a symbolic link
// to somewhere outside; links below the working directory are still followed for the names
// under them.
[[nodiscard]] Result<std::string> checkGamePath(std::string_view path);

// Why checkGamePath refuses `path`, in a few words ("a drive prefix: not relative", "\"aux.dat\" is
// a name Windows cannot hold: a device name"); empty when it accepts it.
std::string gamePathRefusal(std::string_view path);

}  // namespace zentaria
