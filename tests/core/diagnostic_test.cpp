/*
 * Captures standard output to check that each printed diagnostic is one whole line of valid UTF-8,
 * even with bad input or several threads printing.
 */
#include "core/diagnostic.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zentaria {
namespace {

TEST(DiagnosticLine, WritesUtf8BytesAndOneLineFeed) {
  testing::internal::CaptureStdout();
  printDiagnosticLine("IP_0 veya Port_0 bulunamadı");
  printDiagnosticLine("");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "IP_0 veya Port_0 bulunamad\xC4\xB1\n\n");
}

TEST(DiagnosticLine, WhatItQuotesCannotBreakIt) {
  testing::internal::CaptureStdout();
  // The line feed and the byte 0xFF, which no valid UTF-8 contains, each come out as U+FFFD (EF BF
  // BD).
  printDiagnosticLine("Sunucuya bağlanılamadı (evil\nhost\xFF:1): reason");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Sunucuya bağlanılamadı (evil\xEF\xBF\xBDhost\xEF\xBF\xBD:1): reason\n");
}

TEST(DiagnosticLine, LinesFromManyThreadsStayWhole) {
  const std::string line(300, 'x');
  testing::internal::CaptureStdout();
  std::vector<std::thread> threads;
  threads.reserve(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) printDiagnosticLine(line);
    });
  }
  // The writers must finish before the capture is taken, or lines still to come would be missing
  // from the 4 * 200 expected.
  for (auto& thread : threads) thread.join();
  std::istringstream output(testing::internal::GetCapturedStdout());
  int lines = 0;
  for (std::string read; std::getline(output, read); ++lines) ASSERT_EQ(read, line);
  EXPECT_EQ(lines, 800);
}

}  // namespace
}  // namespace zentaria
