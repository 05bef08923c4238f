/*
 * Words errno values and std::error_code failures with the standard library's own messages.
 */
#include "core/system_message.h"

namespace zentaria {

std::string systemMessage(int error) { return std::generic_category().message(error); }

std::string errorText(const std::error_code& error) { return error.message(); }

}  // namespace zentaria
