/*
 * Clears a handle's inherit flag: the mask picks the flag, the zero clears it.
 */
#include <windows.h>

#include "core/inheritance.h"

namespace zentaria {

void keepFromChildren(std::intptr_t nativeHandle) {
  SetHandleInformation(reinterpret_cast<HANDLE>(nativeHandle), HANDLE_FLAG_INHERIT, 0);
}

}  // namespace zentaria
