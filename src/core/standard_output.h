#pragma once

#include <string_view>

namespace zentaria {

// Writes `bytes` to standard output exactly as given and flushes it: on Windows the stream is
// switched to binary mode first, so a line feed is never turned into a carriage return and a line
// feed. Callers that write from several threads serialise their calls.
void writeStandardOutput(std::string_view bytes);

// Whether standard error is a terminal (a console on Windows), where a progress line may be
// rewritten in place. Any thread.
bool standardErrorIsTerminal();

}  // namespace zentaria
