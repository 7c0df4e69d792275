// The file digests' generators on 96 MiB (a 6000 x 4000 float image's
// bytes) against libcrypto's EVP interface on the same bytes in the same
// run; the bytes are fed in the 1 MiB pieces the file digest reads.
#include "qorcim/HashGenerator.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace {

// Times a complete hash of one shared buffer per iteration, once through the library's generator
// and once through EVP, and reports both as bytes per second. The benchmark argument carries the
// algorithm. Both functions obtain the buffer before their timed loop, so filling it is not
// measured.
constexpr std::size_t kBytes = std::size_t{96} << 20;
// Has to divide kBytes exactly: the loops pass a full piece each time, 96 in all, and a remainder
// would make the last update read past the buffer.
constexpr std::size_t kPiece = std::size_t{1} << 20;

const std::vector<std::uint8_t>& Bytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> b(kBytes);
        // The 8-bit counter wraps, giving 7 to 255, then 0, and so on with a period of 256.
        std::iota(b.begin(), b.end(), std::uint8_t{7});
        return b;
    }();
    return bytes;
}

using lumivex::crypto::HashAlgorithm;

void BM_Ours(benchmark::State& state) {
    const auto algorithm = static_cast<HashAlgorithm>(state.range(0));
    const std::vector<std::uint8_t>& bytes = Bytes();
    for (auto _ : state) {
        // A generator is made per iteration, so its creation is timed, unlike the EVP context,
        // which is reused.
        auto g = lumivex::crypto::HashGenerator::Create(algorithm);
        for (std::size_t at = 0; at < bytes.size(); at += kPiece) g->update(bytes.data() + at, kPiece);
        g->finalize();
        benchmark::DoNotOptimize(g->digest());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

void BM_Evp(benchmark::State& state) {
    const char* name = state.range(0) == int(HashAlgorithm::SHA1) ? "SHA1" : "SHA256";
    const std::vector<std::uint8_t>& bytes = Bytes();
    // Fetched once outside the loop, which keeps the algorithm lookup out of the timing.
    EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        // Restarts the same context for a new message.
        EVP_DigestInit_ex(ctx, md, nullptr);
        for (std::size_t at = 0; at < bytes.size(); at += kPiece) EVP_DigestUpdate(ctx, bytes.data() + at, kPiece);
        EVP_DigestFinal_ex(ctx, out, &length);
        benchmark::DoNotOptimize(out);
    }
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

BENCHMARK(BM_Ours)->Name("digest/ours")->Arg(int(HashAlgorithm::SHA1))->Arg(int(HashAlgorithm::SHA256));
BENCHMARK(BM_Evp)->Name("digest/evp")->Arg(int(HashAlgorithm::SHA1))->Arg(int(HashAlgorithm::SHA256));

}  // namespace

BENCHMARK_MAIN();
