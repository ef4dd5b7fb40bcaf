// The recovery benchmark: every file of a test set (texts of several languages in both
// formats, binary files made by bench/make_recover_set.sh) encrypted with one random pen and
// searched for; reports where the right pen ranks, how often the verdict calls it found
// (and wrongly so), the search times, and their ratio to a plain copy of the bytes the
// first look reads, measured in the same run.
//
// Usage: recover_bench TEXT_DIRECTORY BINARY_DIRECTORY
#include "ciphers/run_kind.h"
#include "core/keys/key_stream.h"
#include "core/keys/pen_list.h"
#include "vorlix/recover/recovery.h"
#include "vorlix/recover/text_evidence.h"
#include "vorlix/recover/verdict.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using vrlx::CipherFormat;

struct Case {
    std::string name;
    CipherFormat format;
    std::string plain;
};

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), {}};
}

// UTF-8 to 7-bit ASCII for the text format, which cannot hold more: accents dropped, the
// German sharp s and the Polish l written as the letters they stand for.
std::string folded(const std::string& text)
{
    static const std::vector<std::pair<std::string, std::string>> kFolds{
        {"ä", "ae"}, {"ö", "oe"}, {"ü", "ue"}, {"Ä", "Ae"}, {"Ö", "Oe"}, {"Ü", "Ue"}, {"ß", "ss"}, {"à", "a"},
        {"á", "a"},  {"â", "a"},  {"ã", "a"},  {"å", "a"},  {"À", "A"},  {"Á", "A"},  {"ç", "c"},  {"è", "e"},
        {"é", "e"},  {"ê", "e"},  {"ë", "e"},  {"É", "E"},  {"ì", "i"},  {"í", "i"},  {"î", "i"},  {"ï", "i"},
        {"ñ", "n"},  {"ò", "o"},  {"ó", "o"},  {"ô", "o"},  {"õ", "o"},  {"ù", "u"},  {"ú", "u"},  {"û", "u"},
        {"ą", "a"},  {"ć", "c"},  {"ę", "e"},  {"ł", "l"},  {"ń", "n"},  {"ś", "s"},  {"ź", "z"},  {"ż", "z"},
        {"Ś", "S"},  {"Ż", "Z"},  {"Ł", "L"},  {"’", "'"},  {"«", "\""}, {"»", "\""},
    };
    std::string result;
    for (std::size_t index = 0; index < text.size();) {
        bool replaced = false;
        for (const auto& [from, to] : kFolds) {
            if (text.compare(index, from.size(), from) == 0) {
                result += to;
                index += from.size();
                replaced = true;
                break;
            }
        }
        if (replaced)
            continue;
        const auto byte = static_cast<unsigned char>(text[index]);
        if (byte < 0x80)
            result += text[index];
        ++index;
    }
    return result;
}

std::string repeated_to(const std::string& text, std::size_t size)
{
    std::string result;
    while (result.size() < size)
        result += text;
    result.resize(size);
    return result;
}

std::vector<Case> test_set(const std::filesystem::path& texts, const std::filesystem::path& binaries)
{
    std::vector<Case> cases;
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(texts))
        paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::string everything;
    for (const auto& path : paths) {
        const std::string text = read_file(path);
        const std::string stem = path.stem().string();
        everything += text;
        for (const std::size_t size :
             {std::size_t{64}, std::size_t{100}, std::size_t{200}, std::size_t{500}, text.size()}) {
            cases.push_back({stem + " " + std::to_string(size) + " B", CipherFormat::binary, text.substr(0, size)});
            const std::string ascii = folded(text);
            // Greek and Russian have no 7-bit form: the text format cannot carry them.
            if (ascii.size() > text.size() / 2)
                cases.push_back({stem + " " + std::to_string(std::min(size, ascii.size())) + " B, text format",
                                 CipherFormat::text, ascii.substr(0, size)});
        }
    }
    cases.push_back({"all texts 2 MiB", CipherFormat::binary, repeated_to(everything, 2 << 20)});
    cases.push_back({"all texts 2 MiB, text format", CipherFormat::text, repeated_to(folded(everything), 2 << 20)});
    paths.clear();
    for (const auto& entry : std::filesystem::directory_iterator(binaries))
        paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths)
        cases.push_back({path.filename().string(), CipherFormat::binary, read_file(path)});
    return cases;
}

// A pen as a person might choose it: a number with up to two decimals.
float random_pen(std::mt19937& generator)
{
    std::uniform_int_distribution<int> cents(1, 99999999);
    return static_cast<float>(cents(generator)) / 100.0f;
}

double plain_copy_seconds()
{
    // As many bytes as the binary first look reads: 64 for each of the 2^24 candidates.
    const std::size_t size = std::size_t{64} << 24;
    std::vector<char> from(size / 16, 1), to(size / 16);
    const auto started = Clock::now();
    for (int round = 0; round < 16; ++round) {
        from[static_cast<std::size_t>(round)] = static_cast<char>(round);
        std::memcpy(to.data(), from.data(), from.size());
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf("(copy check %d)\n", to[3]);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: recover_bench TEXT_DIRECTORY BINARY_DIRECTORY\n");
        return 2;
    }
    const auto cases = test_set(argv[1], argv[2]);
    const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    std::mt19937 generator(2024);
    int first = 0;
    int found_right = 0;
    int found_wrong = 0;
    const vrlx::TextEvidence text_evidence;
    double total_seconds = 0;
    double slowest = 0;
    std::vector<std::string> failures;
    constexpr int kPensPerFile = 3;
    int searches = 0;
    for (const auto& sample : cases) {
        for (int round = 0; round < kPensPerFile; ++round) {
            ++searches;
            const float pen = random_pen(generator);
            vrlx::PenList pens;
            pens.add(pen);
            std::vector<std::uint8_t> cipher(sample.plain.begin(), sample.plain.end());
            vrlx::make_stretch_transform({sample.format, vrlx::Direction::encrypt}, pens)->transform(cipher, 0);
            cipher.resize(std::min(cipher.size(), vrlx::kRecoveryWindow));
            const std::uint32_t seed = vrlx::KeyStream::seed_for_pattern(std::bit_cast<std::uint32_t>(pen));

            const auto started = Clock::now();
            const auto candidates = vrlx::recover_seeds({.format = sample.format,
                                                         .cipher = cipher,
                                                         .crib = std::nullopt,
                                                         .top = 5,
                                                         .workers = workers,
                                                         .keep_going = {}});
            const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
            total_seconds += seconds;
            slowest = std::max(slowest, seconds);

            int rank = 0;
            for (std::size_t index = 0; index < candidates.size(); ++index) {
                if (candidates[index].seed == seed)
                    rank = static_cast<int>(index) + 1;
            }
            first += rank == 1;
            // The verdict as the command gives it: the top-bit twin folded, clear of chance
            // and of the next candidate.
            auto folded = candidates;
            if (sample.format == CipherFormat::binary)
                vrlx::fold_top_bit_twins(folded);
            const auto verdict = vrlx::judge(folded, 24.0, sample.format, cipher, text_evidence, {});
            if (verdict.found && folded.front().seed == seed)
                ++found_right;
            else if (verdict.found)
                ++found_wrong;
            const std::string kind = candidates.empty() ? "-" : candidates.front().kind;
            std::printf("%-40s %6zu B  rank %s  %.2f s  first: %s, %.0f bits%s\n", sample.name.c_str(),
                        sample.plain.size(), rank == 0 ? "-" : std::to_string(rank).c_str(), seconds, kind.c_str(),
                        candidates.empty() ? 0.0 : candidates.front().bits,
                        verdict.found ? "" : ("; not found: " + verdict.reason).c_str());
            if (rank != 1)
                failures.push_back(sample.name + " (pen " + std::to_string(pen) + ", rank " +
                                   (rank == 0 ? std::string("-") : std::to_string(rank)) + ", first " + kind + ")");
        }
    }
    // Files no one pen explains: noise, and files encrypted with two pens or three. A find is false.
    int false_finds = 0;
    int hopeless = 0;
    for (const std::size_t size : {std::size_t{64}, std::size_t{500}, std::size_t{5000}, std::size_t{60000}}) {
        for (int round = 0; round < 5; ++round) {
            for (const CipherFormat format : {CipherFormat::binary, CipherFormat::text}) {
                vrlx::PenList pens;
                pens.add(random_pen(generator));
                pens.add(random_pen(generator));
                std::vector<std::uint8_t> cipher(size);
                if (round % 2 == 0) {
                    for (auto& byte : cipher)
                        byte = static_cast<std::uint8_t>(generator());
                } else {
                    const std::string& text = cases[static_cast<std::size_t>(round) % cases.size()].plain;
                    for (std::size_t index = 0; index < size; ++index)
                        cipher[index] = static_cast<std::uint8_t>(text[index % text.size()]);
                    vrlx::make_stretch_transform({format, vrlx::Direction::encrypt}, pens)->transform(cipher, 0);
                }
                auto candidates = vrlx::recover_seeds({.format = format,
                                                       .cipher = cipher,
                                                       .crib = std::nullopt,
                                                       .top = 5,
                                                       .workers = workers,
                                                       .keep_going = {}});
                if (format == CipherFormat::binary)
                    vrlx::fold_top_bit_twins(candidates);
                false_finds += vrlx::judge(candidates, 24.0, format, cipher, text_evidence, {}).found;
                ++hopeless;
            }
        }
    }
    // Binary files of three pens typed as short decimals, whose seeds share low bits: a one-pen
    // candidate fits their low bits, never the file.
    std::uniform_int_distribution<int> quarters(4, 40000);
    for (const auto& sample : cases) {
        if (sample.format != CipherFormat::binary)
            continue;
        vrlx::PenList pens;
        for (int pen = 0; pen < 3; ++pen)
            pens.add(static_cast<float>(quarters(generator)) / 4.0f);
        std::vector<std::uint8_t> cipher(sample.plain.begin(), sample.plain.end());
        cipher.resize(std::min(cipher.size(), vrlx::kRecoveryWindow));
        vrlx::make_stretch_transform({sample.format, vrlx::Direction::encrypt}, pens)->transform(cipher, 0);
        auto candidates = vrlx::recover_seeds({.format = sample.format,
                                               .cipher = cipher,
                                               .crib = std::nullopt,
                                               .top = 5,
                                               .workers = workers,
                                               .keep_going = {}});
        vrlx::fold_top_bit_twins(candidates);
        false_finds += vrlx::judge(candidates, 24.0, sample.format, cipher, text_evidence, {}).found;
        ++hopeless;
    }
    std::printf("false finds among %d files of noise, two pens or three: %d\n", hopeless, false_finds);
    const double copy = plain_copy_seconds();
    std::printf("\n%d of %d searches ranked the right pen first (%.1f%%), %zu files with %d pens each; search %.2f s "
                "on average, %.2f s at most, on %u threads\n",
                first, searches, 100.0 * first / searches, cases.size(), kPensPerFile, total_seconds / searches,
                slowest, workers);
    std::printf("verdict found: %d right, %d wrong, %d not found\n", found_right, found_wrong,
                searches - found_right - found_wrong);
    std::printf("plain copy of the 1 GiB the binary first look reads: %.3f s; average search / copy = %.1f\n", copy,
                total_seconds / searches / copy);
    for (const auto& name : failures)
        std::printf("not first: %s\n", name.c_str());
    return 0;
}
