// fftrun: loads FFT plug-ins the way a host does (dlopen, then the exported pointer
// objects) and reports, for each shape typed on the command line, what the plug-in's
// factory makes of it.
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "zelk/core.h"
#include "zelk/fft/factory.h"

namespace {

using namespace zelk;
using namespace zelk::fft;

const char* const usage =
    "usage: fftrun [--inplace|--outofplace] [--backward] [--scale S] [--verify] [--repeat K]\n"
    "              [--lib fp16|fp32|fp64|PATH]... [SHAPE]...\n"
    "  SHAPE     c or r (complex or real), lengths joined by x, optional *COUNT batch:\n"
    "            c1024  c64x48  r128  c64*100\n"
    "            A one-dimensional complex shape may follow with strided points and a batch\n"
    "            distance, in complex values (or bytes with :b):\n"
    "              :sK  point k of a transform K*k values after point 0 (both sides)\n"
    "              :bB  the same stride given in bytes\n"
    "              :dD  transforms D values apart; without it, or with D = 1, strided\n"
    "                   transforms are adjacent columns (transform t starts t values in)\n"
    "            c1024*4:s4  c64*3:s5:d400  c44*128:b1048576\n"
    "            A multi-dimensional complex shape takes one stride per dimension, in complex\n"
    "            values (0: packed; the last one 0 or 1), and a batch distance:\n"
    "            c4x8x70:s0,72,0  c2x3x4x70*2:s0,0,74,0:d2000\n"
    "  --scale   run the scaled transform, multiplying the result by S\n"
    "  --verify  exit with status 3 when a result is less accurate than the library promises\n"
    "  --repeat  transforms timed per shape (default 20)\n"
    "  --bench K run K forward transforms per shape and report nothing that depends on K\n"
    "            (no check, no time): for counting guest instructions (tools/bench.py)\n"
    "  --fingerprint  run each transform once on the fixed input and print one line per\n"
    "            shape: the plan's name and a 64-bit hash of every byte of its output array\n"
    "            (nothing else; two builds give the same lines exactly when their results\n"
    "            are bit-identical)\n"
    "  With no shape, a small default set; with no --lib, the three plug-ins next to fftrun.\n"
    "  Times are wall-clock times of this process (under an emulator they say nothing of the\n"
    "  hardware).\n";

struct Shape {
    std::string text;
    bool real = false;
    std::vector<int64_t> lengths;
    int64_t count = 1;
    // Strides of the points (one per dimension) and distance of the transforms: in complex
    // values, the stride in bytes when strideBytes is set; 0 is the default.
    std::vector<int64_t> strides;
    int64_t strideBytes = 0;
    int64_t dist = 0;
};

struct Options {
    bool outOfPlace = false;
    bool backward = false;
    bool scaled = false;
    double scale = 1;
    bool verify = false;
    bool fingerprint = false;
    int repeat = 20;
    int64_t bench = -1;  // repetitions of the counting mode, or -1
    std::vector<std::string> libs;
    std::vector<Shape> shapes;
};

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A result less accurate than promised, with --verify.
struct VerifyError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

UsageError badShape(const std::string& shape) {
    return UsageError("bad shape '" + shape + "' (try c1024, c64x48, r128, c64*100 or c64*4:s4)");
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
    while (pos + 1 < text.size() && text[pos] == ':') {
        const char what = text[pos + 1];
        pos += 2;
        const int64_t value = parseNumber(text, pos, text);
        if (what == 's') {
            shape.strides = {value};
            while (pos + 1 < text.size() && text[pos] == ',') shape.strides.push_back(parseNumber(text, ++pos, text));
        } else if (what == 'b') shape.strideBytes = value;
        else if (what == 'd') shape.dist = value;
        else throw badShape(text);
    }
    if (pos != text.size()) throw badShape(text);
    if ((!shape.strides.empty() || shape.strideBytes || shape.dist) && shape.real)
        throw UsageError("bad shape '" + text + "': strides and distances are for complex shapes");
    if (shape.strideBytes && shape.lengths.size() != 1)
        throw UsageError("bad shape '" + text + "': a stride in bytes is for one-dimensional shapes");
    if (!shape.strides.empty() && shape.strides.size() != shape.lengths.size())
        throw UsageError("bad shape '" + text + "': give one stride per dimension");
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
        else if (arg == "--verify")
            options.verify = true;
        else if (arg == "--fingerprint")
            options.fingerprint = true;
        else if (arg == "--bench") {
            if (i + 1 == argc) throw UsageError("--bench needs a count");
            const std::string text = argv[++i];
            size_t pos = 0;
            options.bench = parseNumber(text, pos, text);
            if (pos != text.size()) throw UsageError("--bench needs a count, not '" + text + "'");
        } else if (arg == "--scale" || arg == "--repeat") {
            if (i + 1 == argc) throw UsageError(arg + " needs a number");
            char* end = nullptr;
            const char* text = argv[++i];
            const double value = std::strtod(text, &end);
            if (end == text || *end != '\0' || !std::isfinite(value))
                throw UsageError(arg + " needs a number, not '" + text + "'");
            if (arg == "--scale") {
                options.scaled = true;
                options.scale = value;
            } else {
                if (value < 1 || value > 1e6 || value != std::floor(value))
                    throw UsageError("--repeat needs a whole number from 1 to 1000000");
                options.repeat = int(value);
            }
        }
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
        for (const char* s : {"c8", "c60*16", "c64*100", "c70*8", "c1000", "c1024", "c32768",
                              "c127", "c4099", "r9*3", "r128", "r8x64", "r100x64", "r4x8x64", "r3x4x5x64", "c8*6:s8", "c12*3:s5:d100",
                              "c72*9:s10", "c343*5:s6", "c5632*4:s8", "c17*3:s4",
                              "c44*128:b1048576", "c64x48", "c8x70x16", "c3x4x5x64",
                              "c4x8x70:s0,72,0", "c48x8x16*2", "c97x64"})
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

// Accuracy of one run: the normwise error of the result against a long-double reference,
// or, where the direct reference would take too long, of a forward-backward round trip.
struct Accuracy {
    double error = 0;
    double bound = 0;
    const char* against = "";
};

constexpr long double pi = 3.141592653589793238462643383279502884L;

// Direct multi-dimensional DFT of count packed complex transforms, dimension by dimension,
// in long double.
std::vector<std::complex<long double>> referenceDft(std::vector<std::complex<long double>> a,
                                                    const std::vector<int64_t>& lengths,
                                                    int64_t count, bool forward) {
    int64_t total = 1;
    for (int64_t n : lengths) total *= n;
    std::vector<std::complex<long double>> b(a.size());
    int64_t inner = total;
    for (int64_t n : lengths) {
        inner /= n;
        std::vector<std::complex<long double>> w(static_cast<size_t>(n));
        for (int64_t m = 0; m < n; ++m) {
            const long double t = (forward ? -2 : 2) * pi * (long double)m / (long double)n;
            w[size_t(m)] = {cosl(t), sinl(t)};
        }
        for (int64_t base = 0; base < total * count; base += n * inner)
            for (int64_t i = 0; i < inner; ++i)
                for (int64_t k = 0; k < n; ++k) {
                    std::complex<long double> acc = 0;
                    for (int64_t j = 0; j < n; ++j)
                        acc += a[size_t(base + j * inner + i)] * w[size_t((j * k) % n)];
                    b[size_t(base + k * inner + i)] = acc;
                }
        a.swap(b);
    }
    return a;
}

// The same of interleaved values of T.
template <class T>
std::vector<std::complex<long double>> referenceDft(const std::vector<T>& x, const std::vector<int64_t>& lengths,
                                                    int64_t count, bool forward) {
    std::vector<std::complex<long double>> a(x.size() / 2);
    for (size_t i = 0; i < a.size(); ++i) a[i] = {(long double)x[2 * i], (long double)x[2 * i + 1]};
    return referenceDft(std::move(a), lengths, count, forward);
}

template <class T>
double normwiseError(const std::vector<T>& y, const std::vector<std::complex<long double>>& ref,
                     long double scale) {
    long double err = 0, norm = 0;
    for (size_t i = 0; i < ref.size(); ++i) {
        const std::complex<long double> want = ref[i] * scale;
        const std::complex<long double> got((long double)y[2 * i], (long double)y[2 * i + 1]);
        err += std::norm(got - want);
        norm += std::norm(want);
    }
    return double(sqrtl(err / (norm > 0 ? norm : 1)));
}

// The accuracy the library promises for a transform of `total` points: a small multiple
// of the precision of T times log2 of the length.
template <class T>
double errorBound(int64_t total) {
    const double eps = sizeof(T) == 2 ? 0x1p-10 : sizeof(T) == 4 ? 0x1p-23 : 0x1p-52;
    return 4 * eps * std::log2(2.0 * double(total));
}

// Where the values of a shape's transforms lie, in elements of T: value i of transform t (i
// in the order of the packed layout) at t * step + the sum over the dimensions of its index
// times the dimension's stride; span elements in all. The request's strides and distance in
// elements of T (0: the default).
struct Layout {
    std::vector<int64_t> requestStrides;
    int64_t requestDist = 0;
    std::vector<int64_t> lengths, strides;
    int64_t step = 0, span = 0;

    int64_t at(int64_t t, int64_t i) const {
        int64_t offset = t * step;
        for (size_t d = lengths.size(); d-- > 0; i /= lengths[d]) offset += (i % lengths[d]) * strides[d];
        return offset;
    }
};

template <class T>
Layout layoutOf(const Shape& shape) {
    const int64_t count = shape.count < 1 ? 1 : shape.count;
    const size_t rank = shape.lengths.size();
    Layout l;
    if (shape.strideBytes % int64_t(sizeof(T)) != 0)
        throw UsageError(shape.text + ": the stride is not a whole number of values");
    l.lengths = shape.lengths;
    l.requestStrides.assign(rank, 0);
    for (size_t d = 0; d < shape.strides.size(); ++d) l.requestStrides[d] = 2 * shape.strides[d];
    if (shape.strideBytes) l.requestStrides[0] = shape.strideBytes / int64_t(sizeof(T));
    l.requestDist = 2 * shape.dist;
    // A stride of 0 is packed: one value in the last dimension, the next dimension's extent
    // in the others.
    l.strides.assign(rank, 0);
    int64_t packed = 2;
    for (size_t d = rank; d-- > 0;) {
        l.strides[d] = l.requestStrides[d] != 0 ? l.requestStrides[d] : packed;
        packed = l.strides[d] * l.lengths[d];
    }
    // One-dimensional strided transforms are adjacent columns unless a distance other than
    // one value is given.
    const bool strided1d = rank == 1 && l.strides[0] != 2;
    if (strided1d) l.step = l.requestDist == 0 || l.requestDist == 2 ? 2 : l.requestDist;
    else l.step = l.requestDist == 0 ? l.lengths[0] * l.strides[0] : l.requestDist;
    int64_t last = 0;
    for (size_t d = 0; d < rank; ++d) last += (l.lengths[d] - 1) * l.strides[d];
    l.span = (count - 1) * l.step + last + 2;
    return l;
}

// Copies the packed values of count transforms of total values into or out of a layout.
template <class T>
void scatter(const std::vector<T>& packed, const Layout& l, int64_t total, std::vector<T>& out) {
    out.assign(size_t(l.span), T(0));
    for (size_t v = 0; v < packed.size() / 2; ++v) {
        const int64_t at = l.at(int64_t(v) / total, int64_t(v) % total);
        out[size_t(at)] = packed[2 * v];
        out[size_t(at + 1)] = packed[2 * v + 1];
    }
}

template <class T>
std::vector<T> gather(const std::vector<T>& data, const Layout& l, int64_t total, size_t values) {
    std::vector<T> packed(values);
    for (size_t v = 0; v < values / 2; ++v) {
        const int64_t at = l.at(int64_t(v) / total, int64_t(v) % total);
        packed[2 * v] = data[size_t(at)];
        packed[2 * v + 1] = data[size_t(at + 1)];
    }
    return packed;
}

// Runs `repetitions` forward transforms of the whole batch on one array of the shape's
// layout, in place or into a second array, and nothing else.
template <class T, class Run>
void repeatForward(const Shape& shape, uint64_t workspace, int64_t repetitions, const Run& run) {
    const size_t values = size_t(layoutOf<T>(shape).span);
    std::vector<T> x(values, T(0.5)), y(values), work(static_cast<size_t>(workspace));
    T* w = work.empty() ? nullptr : work.data();
    for (int64_t r = 0; r < repetitions; ++r) run(x.data(), y.data(), w);
}

// FNV-1a over every byte of the output array: equal exactly when two runs wrote the same
// bits (to the last padding value the layout holds).
template <class T>
void printFingerprint(const std::vector<T>& out) {
    uint64_t hash = 0xcbf29ce484222325u;
    const auto* bytes = reinterpret_cast<const unsigned char*>(out.data());
    for (size_t i = 0; i < out.size() * sizeof(T); ++i) hash = (hash ^ bytes[i]) * 0x100000001b3u;
    std::printf("  output    %zu values, fnv1a64 %016" PRIx64 "\n", out.size(), hash);
}

// Times options.repeat calls of once() (each count transforms), then prints the accuracy
// and the time per transform; with --verify a result outside the bound is an error.
template <class Once>
void timeAndReport(const Shape& shape, const Options& options, const Accuracy& acc, int64_t count, const Once& once) {
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < options.repeat; ++r) once();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool ok = acc.error <= acc.bound;
    std::printf("  error     %.3g against a %s (bound %.3g)%s\n", acc.error, acc.against, acc.bound,
                ok ? "" : "  MISMATCH");
    std::printf("  time      %.3f us per transform (%d runs of %" PRId64 ")\n",
                1e6 * seconds / double(options.repeat) / double(count), options.repeat, count);
    if (!ok && options.verify) throw VerifyError(shape.text + ": result outside the bound");
}

// The values divided by n, each rounded once: the input of the reverse transform of a round
// trip, so that it returns the original values (times the scale factors) and nothing on
// the way grows beyond what the forward transform produced, which keeps half precision
// clear of overflow for long transforms.
template <class T>
std::vector<T> shrunk(const std::vector<T>& values, int64_t n) {
    std::vector<T> r(values.size());
    for (size_t i = 0; i < values.size(); ++i) r[i] = T((long double)values[i] / (long double)n);
    return r;
}

// Points of one transform, transforms (at least one), and whether a direct reference is
// cheap enough (at most 2^24 multiply-adds) or a round trip checks instead.
struct Sizes {
    int64_t total = 1, count = 1;
    bool direct = true;
};
Sizes sizesOf(const Shape& shape) {
    Sizes z;
    for (int64_t n : shape.lengths) z.total *= n;
    z.count = shape.count < 1 ? 1 : shape.count;
    int64_t cost = 0;
    for (int64_t n : shape.lengths) cost += z.total * z.count * n;
    z.direct = cost <= (int64_t(1) << 24);
    return z;
}

// Executes the plan once per call of run(in, out) on arrays of the shape's layout, times
// `repeat` calls, and checks the result of the first.
template <class T, class Run>
void measure(const Shape& shape, const Options& options, uint64_t workspace, const Run& run) {
    const auto [total, count, direct] = sizesOf(shape);
    const size_t values = size_t(2 * total * count);
    const Layout layout = layoutOf<T>(shape);
    std::vector<T> x(values), work(static_cast<size_t>(workspace));
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> uniform(-1, 1);
    for (T& v : x) v = T(uniform(rng));
    T* w = work.empty() ? nullptr : work.data();
    std::vector<T> in, out(size_t(layout.span));
    scatter(x, layout, total, in);

    const bool forward = !options.backward;
    run(in, out, w, forward);
    if (options.fingerprint) return printFingerprint(out);
    const std::vector<T> y = gather(out, layout, total, values);
    Accuracy acc;
    acc.bound = errorBound<T>(total);
    if (direct) {
        const long double s = options.scaled ? (long double)T(options.scale) : 1;
        acc.error = normwiseError(y, referenceDft(x, shape.lengths, count, forward), s);
        acc.against = "long-double DFT";
    } else {
        std::vector<T> back(size_t(layout.span));
        run(shrunk(out, total), back, w, !forward);
        std::vector<std::complex<long double>> want(values / 2);
        for (size_t i = 0; i < want.size(); ++i) want[i] = {(long double)x[2 * i], (long double)x[2 * i + 1]};
        const long double s = options.scaled ? (long double)T(options.scale) * (long double)T(options.scale) : 1;
        acc.error = normwiseError(gather(back, layout, total, values), want, s);
        acc.bound *= 2;
        acc.against = "round trip";
    }
    timeAndReport(shape, options, acc, count, [&] { run(in, out, w, forward); });
}

// Real shapes: count transforms of rows of n real values (the last length) and their half
// spectra of n/2 + 1 bins, packed: in place rows of (n|1) + 1 values hold both; out of place
// the real rows are n values apart and the spectra (n|1) + 1.
struct RealRows {
    int64_t rows = 0, n = 0, bins = 0, realStep = 0, binStep = 0;

    RealRows(const Shape& shape, bool outOfPlace) {
        int64_t total = 1;
        for (int64_t len : shape.lengths) total *= len;
        n = shape.lengths.back();
        rows = total / n * (shape.count < 1 ? 1 : shape.count);
        bins = n / 2 + 1;
        binStep = (n | 1) + 1;
        realStep = outOfPlace ? n : binStep;
    }
};

// The full spectrum of real transforms from their half spectra: bin k > n/2 of the row at
// index (i0, ..., i(r-2)) is the conjugate of bin n - k of the row at (-i0, ..., -i(r-2)).
std::vector<std::complex<long double>> hermitianSpectrum(const std::vector<std::complex<long double>>& half,
                                                         const std::vector<int64_t>& lengths) {
    const int64_t n = lengths.back(), bins = n / 2 + 1;
    int64_t perItem = 1;
    for (size_t d = 0; d + 1 < lengths.size(); ++d) perItem *= lengths[d];
    const int64_t rows = int64_t(half.size()) / bins;
    std::vector<std::complex<long double>> full(size_t(rows * n));
    for (int64_t row = 0; row < rows; ++row) {
        // The row of the negated outer indices within the same item.
        int64_t mirror = 0, rest = row % perItem, scale = 1;
        for (size_t d = lengths.size() - 1; d-- > 0;) {
            const int64_t len = lengths[d], i = rest % len;
            mirror += ((len - i) % len) * scale;
            scale *= len;
            rest /= len;
        }
        mirror += row / perItem * perItem;
        for (int64_t k = 0; k < n; ++k)
            full[size_t(row * n + k)] = k < bins ? half[size_t(row * bins + k)] : std::conj(half[size_t(mirror * bins + n - k)]);
    }
    return full;
}

// Normwise relative error of values against scale times the reference values.
template <class T>
double normwiseError(const std::vector<T>& got, const std::vector<long double>& want, long double scale) {
    long double err = 0, norm = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        const long double w = want[i] * scale, d = (long double)got[i] - w;
        err += d * d;
        norm += w * w;
    }
    return double(sqrtl(err / (norm > 0 ? norm : 1)));
}

// measure for real shapes: the forward direction against the half spectra of a long-double
// DFT of random rows, the backward one from those half spectra divided by N (so that half
// precision stays far from overflow) against the long-double inverse.
template <class T, class Run>
void measureReal(const Shape& shape, const Options& options, uint64_t workspace, const Run& run) {
    const auto [total, count, cheap] = sizesOf(shape);
    // A fingerprint needs no reference: backward inputs then come from the plan's own
    // forward transform, which is quicker than the long-double DFT under an emulator.
    const bool direct = cheap && !options.fingerprint;
    const RealRows r(shape, options.outOfPlace);
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> uniform(-1, 1);
    std::vector<long double> rowValues(size_t(total * count)), binValues;
    for (auto& v : rowValues) v = (long double)T(uniform(rng));
    const auto place = [](const std::vector<long double>& v, int64_t width, int64_t step) {
        std::vector<T> buf(v.size() / size_t(width) * size_t(step), T(0));
        for (size_t i = 0; i < v.size(); ++i) buf[i / size_t(width) * size_t(step) + i % size_t(width)] = T(v[i]);
        return buf;
    };
    const auto take = [](const std::vector<T>& buf, int64_t width, int64_t step, size_t values) {
        std::vector<T> v(values);
        for (size_t i = 0; i < values; ++i) v[i] = buf[i / size_t(width) * size_t(step) + i % size_t(width)];
        return v;
    };
    const bool forward = !options.backward;
    const int64_t inWidth = forward ? r.n : 2 * r.bins, outWidth = forward ? 2 * r.bins : r.n;
    const int64_t inStep = forward ? r.realStep : r.binStep, outStep = forward ? r.binStep : r.realStep;
    std::vector<T> out(size_t(r.rows * outStep)), work(static_cast<size_t>(workspace));
    T* w = work.empty() ? nullptr : work.data();
    // The half spectra of the rows, from the long-double DFT of rows + 0i, or, for a round
    // trip, from the plan itself; the backward input is them divided by N, rounded.
    std::vector<std::complex<long double>> full;
    if (direct) {
        full = referenceDft(std::vector<std::complex<long double>>(rowValues.begin(), rowValues.end()),
                            shape.lengths, count, true);
        for (int64_t row = 0; row < r.rows; ++row)
            for (int64_t k = 0; k < r.bins; ++k) {
                const auto z = full[size_t(row * r.n + k)] / (long double)total;
                binValues.push_back((long double)T(z.real()));
                binValues.push_back((long double)T(z.imag()));
            }
    } else if (!forward) {
        std::vector<T> spectra(size_t(r.rows * r.binStep));
        run(place(rowValues, r.n, r.realStep), spectra, w, true);
        for (long double v : take(spectra, 2 * r.bins, r.binStep, size_t(r.rows * 2 * r.bins)))
            binValues.push_back((long double)T(v / (long double)total));
    }
    const std::vector<long double>& inValues = forward ? rowValues : binValues;
    const std::vector<T> in = place(inValues, inWidth, inStep);
    run(in, out, w, forward);
    if (options.fingerprint) return printFingerprint(out);
    const std::vector<T> got = take(out, outWidth, outStep, size_t(r.rows * outWidth));
    const long double s = options.scaled ? (long double)T(options.scale) : 1;
    Accuracy acc;
    acc.bound = errorBound<T>(total);
    if (direct) {
        // Forward: the half spectra of x. Backward: the real rows of the rounded half spectra
        // (those of x divided by N).
        std::vector<long double> want;
        if (forward) {
            for (int64_t row = 0; row < r.rows; ++row)
                for (int64_t k = 0; k < r.bins; ++k) {
                    want.push_back(full[size_t(row * r.n + k)].real());
                    want.push_back(full[size_t(row * r.n + k)].imag());
                }
        } else {
            std::vector<std::complex<long double>> half;
            for (size_t i = 0; i < binValues.size(); i += 2) half.push_back({binValues[i], binValues[i + 1]});
            for (const auto& v : referenceDft(hermitianSpectrum(half, shape.lengths), shape.lengths, count, false))
                want.push_back(v.real());
        }
        acc.error = normwiseError(got, want, s);
        acc.against = "long-double DFT";
    } else {
        // The other direction returns N times the input.
        std::vector<T> back(in.size());
        run(shrunk(out, total), back, w, !forward);
        acc.error = normwiseError(take(back, inWidth, inStep, inValues.size()), inValues, s * s);
        acc.bound *= 2;
        acc.against = "round trip";
    }
    timeAndReport(shape, options, acc, count, [&] { run(in, out, w, forward); });
}

template <class T, class In, class Out>
void report(Factory<T, In, Out>& factory, const Shape& shape, const Options& options) {
    const Layout layout = layoutOf<T>(shape);
    std::vector<FftDim> dims;
    for (size_t d = 0; d < shape.lengths.size(); ++d)
        dims.push_back({shape.lengths[d], layout.requestStrides[d], layout.requestStrides[d]});
    const uint64_t rank = dims.size();
    FactorList list;
    TwiddleBuffer<T> twiddles;
    const int64_t size = options.outOfPlace
                             ? factory.queryOoplace(rank, dims.data(), 0, list, twiddles)
                             : factory.queryInplace(rank, dims.data(), 0, list, twiddles);
    std::printf("  factory   %s\n  factors   %s\n  twiddles  %" PRId64 "\n", factory.name().c_str(),
                formatFactors(list).c_str(), size);
    std::fflush(stdout);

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
    const FftBatch batch{shape.count, layout.requestDist, layout.requestDist};
    const bool invalid = !list.empty() && list[0] == 0;
    const auto announce = [invalid](const auto& plan) {
        if (plan)
            std::printf("  plan      %s\n  workspace %" PRIu64 "\n", plan->name().c_str(),
                        plan->workspaceSize());
        else if (invalid)
            std::printf("  plan      none (invalid or unsupported request)\n");
        else
            std::printf("  plan      none (the factory makes no plan for this request)\n");
        return bool(plan);
    };
    const T scale = T(options.scale);
    const auto check = [&](uint64_t workspace, const auto& run) {
        if (shape.real) measureReal<T>(shape, options, workspace, run);
        else measure<T>(shape, options, workspace, run);
    };
    if (options.outOfPlace) {
        auto plan = factory.createOoplace(rank, dims.data(), &batch, 0, list.data(), twiddles);
        if (!announce(plan)) return;
        if (options.bench >= 0)
            return repeatForward<T>(shape, plan->workspaceSize(), options.bench,
                                    [&](T* x, T* y, T* work) { plan->executeForward(x, y, work); });
        check(plan->workspaceSize(),
                   [&](const std::vector<T>& in, std::vector<T>& out, T* work, bool forward) {
                       if (forward) options.scaled ? plan->executeForwardScaled(&scale, in.data(), out.data(), work)
                                                   : plan->executeForward(in.data(), out.data(), work);
                       else options.scaled ? plan->executeBackwardScaled(&scale, in.data(), out.data(), work)
                                           : plan->executeBackward(in.data(), out.data(), work);
                   });
    } else {
        auto plan = factory.createInplace(rank, dims.data(), &batch, 0, list.data(), twiddles);
        if (!announce(plan)) return;
        if (options.bench >= 0)
            return repeatForward<T>(shape, plan->workspaceSize(), options.bench,
                                    [&](T* x, T*, T* work) { plan->executeForward(x, work); });
        check(plan->workspaceSize(),
                   [&](const std::vector<T>& in, std::vector<T>& out, T* work, bool forward) {
                       out = in;
                       if (forward) options.scaled ? plan->executeForwardScaled(&scale, out.data(), work)
                                                   : plan->executeForward(out.data(), work);
                       else options.scaled ? plan->executeBackwardScaled(&scale, out.data(), work)
                                           : plan->executeBackward(out.data(), work);
                   });
    }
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
    Dl_info where;
    if (options.bench >= 0 && dladdr(cc, &where))  // for mapping profiles to functions
        std::printf("%s loaded at %p\n", label.c_str(), where.dli_fbase);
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
    } catch (const VerifyError& e) {
        std::fprintf(stderr, "fftrun: %s\n", e.what());
        return 3;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fftrun: %s\n", e.what());
        return 1;
    }
    return 0;
}
