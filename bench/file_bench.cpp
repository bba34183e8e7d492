// Whole-file throughput, key derivation and the final flush included, as a user sees it.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/sample_file.h"
#include "core/file_operations.h"
#include "tests/support/scratch_folder.h"

namespace {

using cloakwing::bench::make_sample_file;
using cloakwing::testing_support::ScratchFolder;
namespace fs = std::filesystem;

constexpr char kPassword[] = "Abcdefg!";
constexpr std::int64_t kMiB = std::int64_t{1} << 20;

void BM_EncryptFile(benchmark::State& state) {
    const auto size = static_cast<std::uint64_t>(state.range(0));
    ScratchFolder scratch;
    const fs::path input = make_sample_file(scratch.path(), "data.bin", size);
    for (auto _ : state) {
        auto encrypted = cloakwing::encrypt_file(input, kPassword, scratch.path());
        if (!encrypted.succeeded()) {
            state.SkipWithError(encrypted.reason.c_str());
            break;
        }
        state.PauseTiming();
        fs::remove(encrypted.written);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_DecryptFile(benchmark::State& state) {
    const auto size = static_cast<std::uint64_t>(state.range(0));
    ScratchFolder scratch;
    const fs::path input = make_sample_file(scratch.path(), "data.bin", size);
    const auto encrypted = cloakwing::encrypt_file(input, kPassword, scratch.path());
    fs::remove(input);
    if (!encrypted.succeeded()) {
        state.SkipWithError(encrypted.reason.c_str());
        return;
    }
    for (auto _ : state) {
        auto decrypted = cloakwing::decrypt_file(encrypted.written, kPassword,
                                                            scratch.path());
        if (!decrypted.succeeded()) {
            state.SkipWithError(decrypted.reason.c_str());
            break;
        }
        state.PauseTiming();
        fs::remove(decrypted.written);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Files go to disk and are flushed, so wall-clock time is what counts.
BENCHMARK(BM_EncryptFile)->Arg(kMiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncryptFile)
    ->Arg(64 * kMiB)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_EncryptFile)
    ->Arg(1024 * kMiB)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DecryptFile)->Arg(kMiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecryptFile)
    ->Arg(64 * kMiB)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DecryptFile)
    ->Arg(1024 * kMiB)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
