// fftrun: loads FFT plug-ins the way a host does (dlopen, then the exported pointer
// objects) and reports, for each shape typed on the command line, what the plug-in's
// factory makes of it.
#include <dlfcn.h>
#include <unistd.h>

#include <cinttypes>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "zelk/core.h"
#include "zelk/fft/factory.h"

namespace {

using namespace zelk;
using namespace zelk::fft;

const char* const usage =
    "usage: fftrun [--inplace|--outofplace] [--backward] [--lib fp16|fp32|fp64|PATH]... "
    "[SHAPE]...\n"
    "  SHAPE  c or r (complex or real), lengths joined by x, optional *COUNT batch:\n"
    "         c1024  c64x48  r128  c64*100\n"
    "  With no shape, a small default set; with no --lib, the three plug-ins next to fftrun.\n";

struct Shape {
    std::string text;
    bool real = false;
    std::vector<int64_t> lengths;
    int64_t count = 1;
};

struct Options {
    bool outOfPlace = false;
    bool backward = false;
    std::vector<std::string> libs;
    std::vector<Shape> shapes;
};

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

UsageError badShape(const std::string& shape) {
    return UsageError("bad shape '" + shape + "' (try c1024, c64x48, r128 or c64*100)");
}

// Parses the unsigned decimal number at s[pos...] and advances pos past it.
int64_t parseNumber(const std::string& s, size_t& pos, const std::string& shape) {
    const size_t start = pos;
    int64_t value = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
        if (value > (INT64_MAX - (s[pos] - '0')) / 10)
            throw UsageError("length too large in shape '" + shape + "'");
        value = value * 10 + (s[pos++] - '0');
    }
    if (pos == start) throw badShape(shape);
    return value;
}

Shape parseShape(const std::string& text) {
    Shape shape;
    shape.text = text;
    if (text.empty() || (text[0] != 'c' && text[0] != 'r'))
        throw UsageError("bad shape '" + text + "': it starts with c (complex) or r (real)");
    shape.real = text[0] == 'r';
    size_t pos = 1;
    shape.lengths.push_back(parseNumber(text, pos, text));
    while (pos < text.size() && text[pos] == 'x')
        shape.lengths.push_back(parseNumber(text, ++pos, text));
    if (pos < text.size() && text[pos] == '*') shape.count = parseNumber(text, ++pos, text);
    if (pos != text.size()) throw badShape(text);
    return shape;
}

Options parseArguments(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--inplace")
            options.outOfPlace = false;
        else if (arg == "--outofplace")
            options.outOfPlace = true;
        else if (arg == "--backward")
            options.backward = true;
        else if (arg == "--lib") {
            if (i + 1 == argc) throw UsageError("--lib needs fp16, fp32, fp64 or a path");
            options.libs.push_back(argv[++i]);
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            std::exit(0);
        } else if (arg.starts_with("-")) {
            throw UsageError("unknown option '" + arg + "'");
        } else {
            options.shapes.push_back(parseShape(arg));
        }
    }
    if (options.shapes.empty())
        for (const char* s : {"c1024", "c127", "c64x48", "r100", "c64*100"})
            options.shapes.push_back(parseShape(s));
    if (options.libs.empty()) options.libs = {"fp16", "fp32", "fp64"};
    return options;
}

std::string directoryOfExecutable(const char* argv0) {
    char path[4096];
    const ssize_t len = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string self = len > 0 ? std::string(path, size_t(len)) : std::string(argv0);
    const size_t slash = self.rfind('/');
    return slash == std::string::npos ? "." : self.substr(0, slash);
}

std::string libraryPath(const std::string& lib, const std::string& dir) {
    if (lib == "fp16" || lib == "fp32" || lib == "fp64")
        return dir + "/libzelk_fft_sve256_" + lib + ".so";
    return lib;
}

// Words of a factor list, record by record: the header in hex, then the factors (runs of
// radix-16 stages in hex as well).
std::string formatFactors(const FactorList& list) {
    std::string out;
    char word[32];
    size_t nextHeader = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const bool header = i == nextHeader;
        if (header) nextHeader += size_t(list[i] & 0xFF) + 1;
        const char* format = header || list[i] >= 0x10000 ? "%s0x%" PRIx32 : "%s%" PRId32;
        std::snprintf(word, sizeof word, format, out.empty() ? "" : " ", list[i]);
        out += word;
    }
    return out.empty() ? "(none)" : out;
}

template <class T, class In, class Out>
void report(Factory<T, In, Out>& factory, const Shape& shape, const Options& options) {
    std::vector<FftDim> dims;
    for (int64_t n : shape.lengths) dims.push_back({n, 0, 0});
    const uint64_t rank = dims.size();
    FactorList list;
    TwiddleBuffer<T> twiddles;
    const int64_t size = options.outOfPlace
                             ? factory.queryOoplace(rank, dims.data(), 0, list, twiddles)
                             : factory.queryInplace(rank, dims.data(), 0, list, twiddles);
    std::printf("  factory   %s\n  factors   %s\n  twiddles  %" PRId64 "\n", factory.name().c_str(),
                formatFactors(list).c_str(), size);

    // As a host does: a fresh buffer whose first element marks it unwritten.
    if (size > 0) {
        try {
            twiddles = TwiddleBuffer<T>(new T[size_t(size)], std::default_delete<T[]>());
            twiddles.get()[0] = T(-1);
        } catch (const std::bad_alloc&) {
            std::printf("  plan      none: %" PRId64 " twiddles cannot be allocated\n", size);
            return;
        }
    }
    const FftBatch batch{shape.count, 0, 0};
    const auto show = [](const auto& plan) {
        if (!plan) {
            std::printf("  plan      none available (this build makes no plans yet)\n");
            return;
        }
        std::printf("  plan      %s\n  workspace %" PRIu64 "\n", plan->name().c_str(),
                    plan->workspaceSize());
    };
    if (options.outOfPlace)
        show(factory.createOoplace(rank, dims.data(), &batch, 0, list.data(), twiddles));
    else
        show(factory.createInplace(rank, dims.data(), &batch, 0, list.data(), twiddles));
}

// Runs every shape through the plug-in's factories when it serves element type T, which
// its pointer objects' names tell; false when it does not.
template <class T>
bool runPlugin(void* handle, const std::string& label, const Options& options) {
    using Complex = std::complex<T>;
    const std::string prefix = "zelk_fft_seq_makeFactory_sve256_" + label;
    const auto* cc =
        static_cast<FactoryMaker<T, Complex, Complex>*>(dlsym(handle, (prefix + "_cc").c_str()));
    const auto* rc =
        static_cast<FactoryMaker<T, T, Complex>*>(dlsym(handle, (prefix + "_rc").c_str()));
    if (!cc || !rc) return false;
    const Configuration config;
    for (const Shape& shape : options.shapes) {
        std::printf("%s %s %s %s\n", label.c_str(), shape.text.c_str(),
                    options.outOfPlace ? "out-of-place" : "in-place",
                    options.backward ? "backward" : "forward");
        if (shape.real)
            report(*(*rc)(config), shape, options);
        else
            report(*(*cc)(config), shape, options);
    }
    return true;
}

void runLibrary(const std::string& path, const Options& options) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw std::runtime_error("cannot load " + path + ": " + dlerror());
    if (!runPlugin<_Float16>(handle, "fp16", options) &&
        !runPlugin<float>(handle, "fp32", options) && !runPlugin<double>(handle, "fp64", options))
        throw std::runtime_error(path + " exports no FFT factory");
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options options = parseArguments(argc, argv);
        const std::string dir = directoryOfExecutable(argv[0]);
        for (const std::string& lib : options.libs) runLibrary(libraryPath(lib, dir), options);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "fftrun: %s (see fftrun --help)\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fftrun: %s\n", e.what());
        return 1;
    }
    return 0;
}
