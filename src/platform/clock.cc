#include "platform/clock.h"

#include <ctime>

namespace qfx {

CivilDate SystemClock::Today() {
  time_t now = std::time(nullptr);
  struct tm local;
  if (localtime_r(&now, &local) == nullptr) return CivilDate{};
  return CivilDate{local.tm_mon + 1, local.tm_mday, local.tm_year + 1900};
}

}  // namespace qfx
