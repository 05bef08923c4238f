#include "core/withheld_environment.h"

#include <cstdlib>
#include <utility>

#include "core/hand_over.h"

extern char** environ;

namespace zentaria {
namespace {

// The entries withheld, "NAME=value".
HandOver<std::vector<std::string>>& withheld() {
  static HandOver<std::vector<std::string>> entries;
  return entries;
}

}  // namespace

void withholdEnvironmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return;
  std::string entry = name + "=" + value;
  ::unsetenv(name.c_str());
  withheld().lock()->push_back(std::move(entry));
}

std::vector<std::string> environmentForChildren() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  const auto kept = withheld().lock();
  for (const std::string& entry : *kept) {
    // Set again since (by a test, say): the value the process has now counts.
    if (std::getenv(entry.substr(0, entry.find('=')).c_str()) == nullptr) entries.push_back(entry);
  }
  return entries;
}

}  // namespace zentaria
