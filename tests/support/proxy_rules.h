#pragma once

#include <map>
#include <optional>
#include <string>

#include "net/proxy_env.h"

namespace zentaria::test {

// Proxy rules read from `variables` alone, never from the process's environment (none given: no
// proxy at all), so that a test's client goes where the test says whatever the machine sets.
inline ProxyEnvironment proxyRules(const std::map<std::string, std::string>& variables = {}) {
  return ProxyEnvironment([variables](const std::string& name) -> std::optional<std::string> {
    const auto it = variables.find(name);
    return it == variables.end() ? std::nullopt : std::optional<std::string>(it->second);
  });
}

}  // namespace zentaria::test
