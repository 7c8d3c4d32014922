// Stand-in for the host library: a configuration that callers fill, a cache detection with
// fixed plausible values that tests may override, and a log of the calls plug-ins make.
#include "zelk/core.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "host/core/standin.h"

namespace zelk {
namespace {

struct HostState {
    std::mutex mutex;
    std::map<int, DataCacheInfo> overrides;
    std::vector<std::string> calls;
};

HostState& state() {
    static HostState s;
    return s;
}

void logCall(std::string call) {
    HostState& s = state();
    std::lock_guard lock(s.mutex);
    s.calls.push_back(std::move(call));
}

// A typical server core: 64 KiB 4-way L1, 1 MiB 8-way L2, 32 MiB 16-way L3, 64-byte lines.
DataCacheInfo defaultDataCache(int level) {
    switch (level) {
        case 1: return {64, 64, 4, 256};
        case 2: return {1024, 64, 8, 2048};
        case 3: return {32768, 64, 16, 32768};
        default: return {0, 0, 0, 0};
    }
}

}  // namespace

int Configuration::get(Parameter parameter) const {
    logCall("get(" + std::to_string(int(parameter)) + ")");
    const auto it = values_.find(parameter);
    return it == values_.end() ? 0 : it->second;
}

void Configuration::set(Parameter parameter, int value) {
    values_[parameter] = value;
}

std::string toString(Architecture architecture) {
    return architecture == Architecture::Sve256 ? "aarch64-sve256" : "unknown";
}

DataCacheInfo detectDataCache(int level) {
    logCall("detectDataCache(" + std::to_string(level) + ")");
    HostState& s = state();
    std::lock_guard lock(s.mutex);
    const auto it = s.overrides.find(level);
    return it == s.overrides.end() ? defaultDataCache(level) : it->second;
}

namespace standin {

void overrideDataCache(int level, DataCacheInfo info) {
    HostState& s = state();
    std::lock_guard lock(s.mutex);
    s.overrides[level] = info;
}

void resetDataCaches() {
    HostState& s = state();
    std::lock_guard lock(s.mutex);
    s.overrides.clear();
}

std::vector<std::string> takeCallLog() {
    HostState& s = state();
    std::lock_guard lock(s.mutex);
    return std::exchange(s.calls, {});
}

}  // namespace standin
}  // namespace zelk
