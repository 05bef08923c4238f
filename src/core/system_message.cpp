/*
 * Words errno values through the standard library's generic category, whose codes are errno
 * values.
 */
#include "core/system_message.h"

#include <system_error>

namespace zentaria {

std::string systemMessage(int error) { return std::generic_category().message(error); }

}  // namespace zentaria
