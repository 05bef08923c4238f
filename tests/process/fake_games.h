#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "process/process_tools.h"
#include "support/platform.h"

namespace zentaria::test {

// The fake game program built beside the tests.
inline std::filesystem::path fakeGameProgram() { return ZENTARIA_FAKE_GAME; }

// Copies the fake game to `directory`/`name` (UTF-8) and returns its path (UTF-8).
inline std::string installFakeGame(const std::filesystem::path& directory, const std::string& name) {
  const auto target = directory / std::filesystem::path(std::u8string(name.begin(), name.end()));
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::copy_file(fakeGameProgram(), target, std::filesystem::copy_options::overwrite_existing);
  const std::u8string path = target.u8string();
  return std::string(path.begin(), path.end());
}

// The game tests end game processes by name, so they must be the only ones running: a process of
// a game name that a test did not start is never touched.
inline void expectNoForeignGames() {
  for (const std::string& name : processes) {
    ASSERT_EQ(countGameProcesses(name).value(), 0)
        << "a process named " << name << " that this test did not start is running; not touching it";
  }
}

}  // namespace zentaria::test
