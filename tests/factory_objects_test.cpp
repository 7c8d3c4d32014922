// The factory objects: construction from the host configuration, names and the simple
// operations.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/core/standin.h"
#include "tests/test_support.h"

namespace zelk::fft::testing {
namespace {

using sve256::FftSeqFactoryCC;

class FactoryObjects : public ::testing::Test {
   protected:
    void SetUp() override {
        standin::resetDataCaches();
        standin::overrideDataCache(1, {48, 64, 12, 64});
        standin::overrideDataCache(2, {2048, 64, 16, 2048});
        standin::overrideDataCache(3, {-7, 0, 0, 12345});
        standin::takeCallLog();
    }
    void TearDown() override { standin::resetDataCaches(); }
};

struct ConfigCase {
    const char* label;
    int l1, l2;  // configured values, 0 = not set
    std::vector<std::string> calls;
    int32_t l1CacheSize, l2CacheSize;
};

// Cache sizes come from the configuration when set (> 0), otherwise from the detection,
// whose level-3 record always gives the conflict modulus; calls are made in this order.
TEST_F(FactoryObjects, ReadsConfigurationThenDetectionInOrder) {
    const ConfigCase cases[] = {
        {"both set", 32, 512, {"get(273)", "get(274)", "detectDataCache(3)"}, 32, 512},
        {"neither set",
         0,
         0,
         {"get(273)", "detectDataCache(1)", "get(274)", "detectDataCache(2)", "detectDataCache(3)"},
         48,
         2048},
        {"negative means unset",
         -1,
         100000,
         {"get(273)", "detectDataCache(1)", "get(274)", "detectDataCache(3)"},
         48,
         100000},
        {"only level 1 set",
         64,
         -5,
         {"get(273)", "get(274)", "detectDataCache(2)", "detectDataCache(3)"},
         64,
         2048},
    };
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.label);
        Configuration config;
        if (c.l1) config.set(Parameter::L1DataCacheKiB, c.l1);
        if (c.l2) config.set(Parameter::L2DataCacheKiB, c.l2);

        const auto complex = makeComplex(config);
        EXPECT_EQ(standin::takeCallLog(), c.calls);
        const auto& cc = static_cast<const FftSeqFactoryCC<T>&>(*complex);
        EXPECT_EQ(cc.l1CacheSize, c.l1CacheSize);
        EXPECT_EQ(cc.l2CacheSize, c.l2CacheSize);
        EXPECT_EQ(cc.conflictModulus, 12345);

        // The real factory builds its inner complex factory the same way, once.
        const auto real = makeReal(config);
        EXPECT_EQ(standin::takeCallLog(), c.calls);
        const auto& inner = static_cast<const FftSeqFactoryCC<T>&>(*real->complexFactory());
        EXPECT_EQ(inner.l1CacheSize, c.l1CacheSize);
        EXPECT_EQ(inner.l2CacheSize, c.l2CacheSize);
    }
}

TEST_F(FactoryObjects, NamesCarryFamilyPrecisionAndArchitecture) {
    const std::string suffix = std::to_string(bits) + "_t>(" + toString(Architecture::Sve256) + ")";
    const auto complex = makeComplex();
    const auto real = makeReal();
    EXPECT_EQ(complex->name(), "FftSeqFactoryCC<float" + suffix);
    EXPECT_EQ(real->name(), "FftSeqFactoryRC<float" + suffix);
    EXPECT_EQ(real->complexFactory()->name(), "FftSeqFactoryCC<float" + suffix);
    EXPECT_EQ(toString(Architecture::Sve256), "aarch64-sve256");
}

TEST_F(FactoryObjects, SimpleOperations) {
    const auto complex = makeComplex();
    const auto real = makeReal();
    EXPECT_TRUE(complex->alwaysTrue());
    EXPECT_TRUE(real->alwaysTrue());
    EXPECT_EQ(complex->complexFactory(), nullptr);
    ASSERT_NE(real->complexFactory(), nullptr);

    // Allocated with 64-byte alignment, the inner factory too.
    for (const void* p :
         {static_cast<const void*>(complex.get()), static_cast<const void*>(real.get()),
          static_cast<const void*>(real->complexFactory())})
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);

    // The complex factory has no backward split stage.
    const auto dims = shape({64});
    const FftBatch batch{1, 0, 0};
    const int32_t factors[] = {1, 64};
    TwiddleBuffer<T> buffer;
    EXPECT_EQ(complex->createSplitC2R(1, dims.data(), &batch, factors, buffer), nullptr);
}

}  // namespace
}  // namespace zelk::fft::testing
