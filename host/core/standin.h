// Controls of the stand-in host library for tests and tools: override what the cache
// detection reports and observe the calls that plug-ins make into the host.
#pragma once

#include <string>
#include <vector>

#include "zelk/core.h"

namespace zelk::standin {

// Make detectDataCache(level) report info until resetDataCaches() is called.
ZELK_CORE_API void overrideDataCache(int level, DataCacheInfo info);
ZELK_CORE_API void resetDataCaches();

// The host calls made since the last call of takeCallLog, oldest first, as
// "get(273)" or "detectDataCache(3)"; the log is cleared.
ZELK_CORE_API std::vector<std::string> takeCallLog();

}  // namespace zelk::standin
