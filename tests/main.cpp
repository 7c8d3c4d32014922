// Shared test main: every test binary checks first that it runs with the vector length the
// plug-ins are built for.
#include <arm_sve.h>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    const unsigned long long vectorBytes = svcntb();
    if (vectorBytes != 32) {
        std::fprintf(stderr,
                     "FATAL: these tests need 256-bit SVE vectors (32 bytes) but this machine "
                     "has %llu-byte vectors; run them under qemu-aarch64 -cpu max,sve256=on\n",
                     vectorBytes);
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
