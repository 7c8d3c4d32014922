// End to end: the built plug-in of this precision, loaded with dlopen and entered through its
// exported pointer objects, as a host does.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <complex>
#include <string>

#include "kernels/precision.h"
#include "zelk/fft/factory.h"

namespace zelk::fft {
namespace {

using T = sve256::Element;
using Complex = std::complex<T>;
// The precision's bit count as decimal text; it builds both the exported symbol names and the
// factory names the tests expect.
const std::string bits = std::to_string(sve256::Precision<T>::bits);

class PluginLoad : public ::testing::Test {
   protected:
    void SetUp() override {
        // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here rather
        // than at the first call.
        handle = dlopen(ZELK_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
    }
    void TearDown() override {
        // Guarded because a failed load leaves handle null; dlclose returns 0 on success.
        if (handle) EXPECT_EQ(dlclose(handle), 0);
    }
    template <class In>
    FactoryMaker<T, In, Complex> maker(const std::string& family) {
        const std::string name = "zelk_fft_seq_makeFactory_sve256_fp" + bits + "_" + family;
        // The exported symbol is an object holding the maker, so dlsym's address is read through
        // one more level. A missing symbol yields a null maker, which the test then rejects.
        const auto* slot = static_cast<FactoryMaker<T, In, Complex>*>(dlsym(handle, name.c_str()));
        return slot ? *slot : nullptr;
    }
    void* handle = nullptr;
};

TEST_F(PluginLoad, FactoriesThroughPointerObjects) {
    const auto makeComplex = maker<Complex>("cc");
    const auto makeReal = maker<T>("rc");
    ASSERT_NE(makeComplex, nullptr);
    ASSERT_NE(makeReal, nullptr);

    const Configuration config;
    const auto complex = makeComplex(config);
    const auto real = makeReal(config);
    // For 32 bits this is "32_t>(" followed by the architecture's text and ")".
    const std::string suffix = bits + "_t>(" + toString(Architecture::Sve256) + ")";
    EXPECT_EQ(complex->name(), "FftSeqFactoryCC<float" + suffix);
    EXPECT_EQ(real->name(), "FftSeqFactoryRC<float" + suffix);
    EXPECT_EQ(real->complexFactory()->name(), "FftSeqFactoryCC<float" + suffix);

    // The split tables were filled when the library was loaded.
    const FftDim dims[] = {{4096, 0, 0}};
    FactorList list;
    TwiddleBuffer<T> cached;
    complex->queryInplace(1, dims, 0, list, cached);
    // The second and third factors swap with precision: 32 then 8 for 16 bits, 8 then 32
    // otherwise.
    EXPECT_EQ(list, (FactorList{3, bits == "16" ? 32 : 8, bits == "16" ? 8 : 32, 16}));
}

TEST_F(PluginLoad, OnlyItsOwnPrecision) {
    for (const char* other : {"16", "32", "64"}) {
        // The comparison goes through std::string's operator==, so contents are compared, not
        // pointers.
        if (other == bits) continue;
        for (const char* family : {"_cc", "_rc"}) {
            const std::string name =
                std::string("zelk_fft_seq_makeFactory_sve256_fp") + other + family;
            EXPECT_EQ(dlsym(handle, name.c_str()), nullptr) << name;
        }
    }
}

}  // namespace
}  // namespace zelk::fft
