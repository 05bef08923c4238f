#pragma once

namespace zentaria {

// Whether this Windows program is running under Wine rather than Windows: the few places where
// Wine's system libraries behave differently from Windows' (its Schannel accepts any certificate
// unless given the roots to check against) ask here. Always false outside Windows. Any thread.
bool runningUnderWine();

}  // namespace zentaria
