#include <gtest/gtest.h>

#include "process/child_process.h"

namespace zentaria {
namespace {

// The launcher's manifest makes UTF-8 its code page, so that what the system and the C runtime
// give in the code page (a program's arguments, its error texts) holds every language's letters.
TEST(ApplicationManifest, MakesUtf8TheCodePage) {
  const auto output = runAndCapture(ZENTARIA_MANIFEST_PROBE, {});
  ASSERT_TRUE(output.has_value()) << output.error().message;
  EXPECT_EQ(*output, "code page 65001\n");
}

}  // namespace
}  // namespace zentaria
