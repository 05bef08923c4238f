/*
 * Words errors through the standard library's categories, and recognises refusals by portable
 * conditions, which equivalent system codes match as well.
 */
#include "core/system_message.h"

namespace zentaria {

std::string systemMessage(int error) { return std::generic_category().message(error); }

std::string errorText(const std::error_code& error) { return error.message(); }

bool refusesAccess(const std::error_code& error) {
  return error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
         error == std::errc::read_only_file_system;
}

}  // namespace zentaria
