/*
 * Words errno values through the generic category, and Windows system codes through
 * systemErrorText.
 */
#include "core/system_message.h"

#include "core/win32_text.h"

namespace zentaria {

std::string systemMessage(int error) { return std::generic_category().message(error); }

std::string errorText(const std::error_code& error) {
  // Only in the system category is the value a Windows error code; other categories word their
  // own.
  if (error.category() == std::system_category()) return systemErrorText(static_cast<unsigned long>(error.value()));
  return error.message();
}

}  // namespace zentaria
