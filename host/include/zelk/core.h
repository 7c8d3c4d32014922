// Host library services used by the FFT plug-ins: configuration, data-cache detection and
// architecture names.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// Every declaration of the host library is visible across shared-object boundaries, also
// when a plug-in is compiled with hidden default visibility.
#define ZELK_CORE_API __attribute__((visibility("default")))

namespace zelk {

// Parameters of a host configuration. Cache sizes are in KiB; a value of 0 or less means
// that the parameter is not set.
enum class Parameter : int {
    L1DataCacheKiB = 273,
    L2DataCacheKiB = 274,
};

class ZELK_CORE_API Configuration {
   public:
    // Value of the parameter, 0 when it was never set.
    int get(Parameter parameter) const;
    void set(Parameter parameter, int value);

   private:
    std::map<Parameter, int> values_;
};

enum class Architecture : int {
    Sve256 = 0x20100,
};

// Printable name of an architecture.
ZELK_CORE_API std::string toString(Architecture architecture);

// What the host knows of one data-cache level, four 32-bit words.
struct DataCacheInfo {
    int32_t sizeKiB;
    int32_t lineBytes;
    int32_t ways;
    // Number of sets; a column stride whose multiples fall on few residues modulo this
    // value keeps hitting the same sets.
    int32_t sets;
};

ZELK_CORE_API DataCacheInfo detectDataCache(int level);

}  // namespace zelk
