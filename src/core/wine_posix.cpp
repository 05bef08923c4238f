/*
 * Answers false without a check, as Wine runs Windows programs only.
 */
#include "core/wine.h"

namespace zentaria {

bool runningUnderWine() { return false; }

}  // namespace zentaria
