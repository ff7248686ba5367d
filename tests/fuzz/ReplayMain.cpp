// Runs a fuzz target without libFuzzer, as a test of the ordinary build: feeds it each file
// of its seed corpus, then inputs made from those seeds by a mutation with a fixed seed, so
// the same inputs every time. A target's check aborts, as under libFuzzer, and fails the test.
//
//   fuzz_<Target> SEED_FOLDER [MUTATED_INPUTS]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Defined by the targets that set up a process (a window, say) before the first input.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

using Bytes = std::vector<uint8_t>;

// Values that sit on the edges of sizes, counts and the readers' separators.
constexpr uint8_t kBytes[] = {0, 1, 0x7f, 0x80, 0xff, '0', '9', '-', ',', '=', '\n', '\r', '[', ']', ' '};
constexpr uint32_t kWords[] = {0,      1,      0x7f,    0x80,       0xff,       0x100,     0x7fff,
                               0x8000, 0xffff, 0x10000, 0x7fffffff, 0x80000000, 0xffffffff};

// One to four of: flip a bit, set a byte or a little-endian word to an edge value, insert,
// erase or repeat a stretch, splice in a stretch of another seed, cut off the end.
Bytes Mutate(const std::vector<Bytes>& seeds, const Bytes& from, std::mt19937& rng) {
    Bytes out = from;
    const auto below = [&rng](size_t n) { return n == 0 ? size_t{0} : size_t(rng() % n); };
    const int steps = 1 + int(rng() % 4);
    for (int s = 0; s < steps; ++s) {
        const size_t at = below(out.size() + 1);
        const size_t len = 1 + below(std::min<size_t>(64, out.size() + 1));
        switch (rng() % 8) {
        case 0:
            if (!out.empty())
                out[below(out.size())] ^= uint8_t(1u << (rng() % 8));
            break;
        case 1:
            if (!out.empty())
                out[below(out.size())] = kBytes[rng() % std::size(kBytes)];
            break;
        case 2:
            if (out.size() >= 4) {
                const size_t p = below(out.size() - 3);
                const uint32_t w = kWords[rng() % std::size(kWords)];
                for (int i = 0; i < 4; ++i)
                    out[p + size_t(i)] = uint8_t(w >> (8 * i));
            }
            break;
        case 3:
            out.insert(out.begin() + std::ptrdiff_t(at), len, kBytes[rng() % std::size(kBytes)]);
            break;
        case 4:
            if (at < out.size())
                out.erase(out.begin() + std::ptrdiff_t(at),
                          out.begin() + std::ptrdiff_t(std::min(out.size(), at + len)));
            break;
        case 5:
            if (at < out.size()) {
                const Bytes piece(out.begin() + std::ptrdiff_t(at),
                                  out.begin() + std::ptrdiff_t(std::min(out.size(), at + len)));
                out.insert(out.begin() + std::ptrdiff_t(below(out.size() + 1)), piece.begin(), piece.end());
            }
            break;
        case 6: {
            const Bytes& other = seeds[below(seeds.size())];
            if (!other.empty()) {
                const size_t p = below(other.size());
                const size_t n = std::min(other.size() - p, 1 + below(256));
                out.insert(out.begin() + std::ptrdiff_t(at), other.begin() + std::ptrdiff_t(p),
                           other.begin() + std::ptrdiff_t(p + n));
            }
            break;
        }
        default:
            out.resize(below(out.size() + 1));
            break;
        }
    }
    return out;
}

void Run(const Bytes& input) {
    // A copy of its own, so that a read past the end shows under the address sanitizer.
    const std::unique_ptr<uint8_t[]> data(new uint8_t[std::max<size_t>(1, input.size())]);
    std::copy(input.begin(), input.end(), data.get());
    LLVMFuzzerTestOneInput(data.get(), input.size());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SEED_FOLDER [MUTATED_INPUTS]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const int mutated = argc > 2 ? std::atoi(argv[2]) : 300;
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);

    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    if (paths.empty()) {
        std::fprintf(stderr, "no seeds in %s\n", folder.c_str());
        return 1;
    }
    std::vector<Bytes> seeds;
    for (const auto& path : paths) {
        std::ifstream in(path, std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::printf("seed %s (%zu bytes)\n", path.filename().c_str(), seeds.back().size());
        std::fflush(stdout);
        Run(seeds.back());
    }
    std::mt19937 rng(20240611u);
    for (int i = 0; i < mutated; ++i)
        Run(Mutate(seeds, seeds[rng() % seeds.size()], rng));
    std::printf("%zu seeds and %d mutated inputs passed\n", seeds.size(), mutated);
    return 0;
}
