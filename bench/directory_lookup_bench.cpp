// The look-up of a file name in a directory of 200,000 long names: its time against a bare
// pass of readdir over the same directory, and the heap it holds at its peak against the
// bytes of all the names, which a look-up that read the whole directory would hold.
#include "bench/heap_peak.h"
#include "core/files/file_name.h"
#include "core/platform/posix/posix_file_system.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace vrlx {
namespace {

constexpr int kEntries = 200'000;

// Made once per run of the benchmark program and removed at its end; the names are long,
// as on a modern host.
class CrowdedDirectory {
public:
    CrowdedDirectory() : m_path(std::filesystem::temp_directory_path() / "VRLXDIRS")
    {
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directory(m_path);
        for (int index = 0; index < kEntries; ++index) {
            const auto name = m_path / ("a-rather-long-file-name-of-a-modern-host-" + std::to_string(index));
            ::close(::open(name.c_str(), O_CREAT | O_WRONLY, 0644));
        }
        ::close(::open((m_path / "TARGET.DAT").c_str(), O_CREAT | O_WRONLY, 0644));
    }
    ~CrowdedDirectory() { std::filesystem::remove_all(m_path); }
    CrowdedDirectory(const CrowdedDirectory&) = delete;
    CrowdedDirectory& operator=(const CrowdedDirectory&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

const std::filesystem::path& crowded_directory()
{
    static const CrowdedDirectory directory;
    return directory.path();
}

std::size_t bytes_of_all_names()
{
    std::size_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(crowded_directory()))
        bytes += entry.path().filename().string().size();
    return bytes;
}

// The limit: one bare pass over the directory, as fast as the host lists it.
std::chrono::nanoseconds readdir_pass()
{
    const auto start = std::chrono::steady_clock::now();
    DIR* directory = ::opendir(crowded_directory().c_str());
    std::size_t entries = 0;
    while (::readdir(directory) != nullptr)
        ++entries;
    ::closedir(directory);
    benchmark::DoNotOptimize(entries);
    return std::chrono::steady_clock::now() - start;
}

void BM_NameLookup(benchmark::State& state)
{
    PosixFileSystem file_system;
    const std::string name = crowded_directory().string() + "/target.dat ";
    const auto names = static_cast<double>(bytes_of_all_names());
    std::size_t peak_above_start = 0;
    std::chrono::nanoseconds limit{0};
    std::chrono::nanoseconds lookups{0};
    for (auto _ : state) {
        state.PauseTiming();
        limit += readdir_pass();
        state.ResumeTiming();
        const std::size_t start = bench::heap_live_bytes();
        bench::reset_heap_peak();
        const auto began = std::chrono::steady_clock::now();
        const auto found = find_host_path(file_system, parse_file_name(name));
        lookups += std::chrono::steady_clock::now() - began;
        benchmark::DoNotOptimize(found);
        peak_above_start = std::max(peak_above_start, bench::heap_peak_bytes() - start);
    }
    state.counters["peak_heap_bytes"] = static_cast<double>(peak_above_start);
    state.counters["peak_heap_to_all_names"] = static_cast<double>(peak_above_start) / names;
    state.counters["time_to_readdir_pass"] =
        std::chrono::duration<double>(lookups) / std::chrono::duration<double>(limit);
}
BENCHMARK(BM_NameLookup)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vrlx
