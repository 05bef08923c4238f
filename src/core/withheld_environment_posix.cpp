#include "core/withheld_environment.h"

#include <cstdlib>
#include <mutex>
#include <utility>

extern char** environ;

namespace zentaria {
namespace {

struct Withheld {
  std::mutex mutex;
  std::vector<std::string> entries;  // "NAME=value"
};

Withheld& withheld() {
  static Withheld state;
  return state;
}

}  // namespace

void withholdEnvironmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return;
  std::string entry = name + "=" + value;
  ::unsetenv(name.c_str());
  const std::lock_guard lock(withheld().mutex);
  withheld().entries.push_back(std::move(entry));
}

std::vector<std::string> environmentForChildren() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  const std::lock_guard lock(withheld().mutex);
  for (const std::string& entry : withheld().entries) {
    // Set again since (by a test, say): the value the process has now counts.
    if (std::getenv(entry.substr(0, entry.find('=')).c_str()) == nullptr) entries.push_back(entry);
  }
  return entries;
}

}  // namespace zentaria
