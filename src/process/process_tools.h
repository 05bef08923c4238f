#pragma once

#include <array>
#include <chrono>
#include <string>
#include <string_view>

#include "core/error.h"

namespace zentaria {

// The image names of the game client family, in the order they are ended.
inline const std::array<std::string, 3> processes{"Zentar.exe", "ZentarPlus.exe", "zenplus.exe"};

// Whether two image names are the same, letter case ignored (ASCII), whole name against whole
// name: "ZENTAR.EXE" is "Zentar.exe"; "MyZentar.exe" and "Zentar.exe.bak" are not.
bool sameImageName(std::string_view a, std::string_view b);

// How many lines of a process listing (the text the Windows tool prints: one process per line,
// the image name as the first whitespace-separated field, header and separator lines included)
// name `processName`. Lines end in LF or CR LF; lines without a field are skipped.
int countInListing(std::string_view listing, std::string_view processName);

// How many processes on the machine, whoever started them, have the image name `processName`.
// Windows: runs tasklist with its console hidden and counts its listing; a tool that cannot be
// started, ends with a non-zero status or prints an empty listing is an error. Elsewhere: reads
// the process table (see process_table.h). Blocks until done; call it off the GUI thread.
[[nodiscard]] Result<int> countGameProcesses(const std::string& processName);

// The longest killGameProcesses waits for the system's tool.
inline constexpr std::chrono::seconds killWaitLimit{10};

// Force-ends every process whose image name is one of `processes`, the names in order.
// Windows: taskkill /F /IM NAME for each name with its console hidden, the three started one
// after the other and awaited together for at most killWaitLimit (a run still going on then is
// left to end its games by itself), failures ignored. Elsewhere: SIGKILL to each matching
// process. Reports nothing. Blocks until done.
void killGameProcesses();

}  // namespace zentaria
