// Any bytes as a file name, parsed by the legacy rules and looked up in a real scratch
// directory of case twins, cut and uncut long names, links and a loop of links. A name is
// either refused with a failure of the name rules or of the walk through the directories, or
// it means exactly one entry: the only one in its directory equal to the cut name ignoring
// case, with no entry of the uncut name beside it. A missing name has no such entry at all.
#include "core/failures/run_time_failure.h"
#include "core/files/file_failure.h"
#include "core/files/file_name.h"
#include "core/platform/posix/posix_file_system.h"
#include "fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace vrlx::fuzz {
namespace {

std::filesystem::path g_scratch;

void make_file(const std::filesystem::path& path)
{
    ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0644));
}

void make_scratch_directory()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vrlx-fuzz-names-XXXXXX").string();
    g_scratch = ::mkdtemp(pattern.data());
    for (const char* name :
         {"DATA.BIN", "data.bin", "index.htm", "index.html", "LONGNAME.TEX", "longname.text", "ABCDEFGHIJ", "notes.txt",
          "A B.C", "\xE4\x81.DAT", "a-name-far-longer-than-the-legacy-rules-allow-for-any-file.text"})
        make_file(g_scratch / name);
    for (const char* directory : {"Dir", "Twin", "TWIN", "LONGDIRNAME"}) {
        std::filesystem::create_directory(g_scratch / directory);
        make_file(g_scratch / directory / "INNER.DAT");
    }
    make_file(g_scratch / "Dir" / "inner.dat");
    std::filesystem::create_symlink("DATA.BIN", g_scratch / "LINK.BIN");
    std::filesystem::create_symlink("LOOPB", g_scratch / "LOOPA");
    std::filesystem::create_symlink("LOOPA", g_scratch / "LOOPB");
    std::filesystem::create_symlink("nowhere", g_scratch / "DANGLE");
    std::filesystem::create_symlink("..", g_scratch / "UP");
    std::filesystem::create_directory_symlink("Dir", g_scratch / "DIRLINK");
    std::filesystem::current_path(g_scratch);
}

void remove_scratch_directory()
{
    std::error_code ignored;
    std::filesystem::remove_all(g_scratch, ignored);
}

// The failures a name can meet before any file is opened.
std::set<int> name_failures()
{
    std::set<int> failures{kFailureBadFileNameOrNumber, kFailureBadFileName, kFailureDeviceUnavailable,
                           kFailurePathNotFound};
    for (int error = 0; error <= static_cast<int>(FileError::other); ++error)
        failures.insert(failure_for_error(static_cast<FileError>(error), FileOperation::find_directory));
    return failures;
}

std::string upper(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

int entries_equal_ignoring_case(const std::filesystem::path& directory, std::string_view upper_name)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        count += upper(entry.path().filename().string()) == upper_name;
    return count;
}

void check_lookup(const FileName& name, const HostPath& found)
{
    const std::string prefix = g_scratch.string() + "/";
    // Outside the scratch directory other processes change what is there.
    if (!found.path.starts_with(prefix) || name.components.empty() || name.components.back().fitted == "..")
        return;
    const auto& last = name.components.back();
    const std::filesystem::path path(found.path);
    const std::string leaf = path.filename().string();
    require(upper(leaf) == last.fitted, "the entry found is the cut name");
    require(last.typed == last.fitted || entries_equal_ignoring_case(path.parent_path(), last.typed) == 0,
            "no entry of the uncut name beside it");
    const int matches = entries_equal_ignoring_case(path.parent_path(), last.fitted);
    if (found.presence == Presence::found) {
        require(matches == 1, "the one entry equal to it ignoring case");
        require(std::filesystem::is_symlink(path) || std::filesystem::exists(path), "the entry is there");
    } else {
        require(matches == 0, "a missing name has no entry equal to it");
        require(leaf == last.fitted, "a missing name is the upper-cased cut name");
    }
}

} // namespace
} // namespace vrlx::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vrlx::fuzz::make_scratch_directory();
    std::atexit(vrlx::fuzz::remove_scratch_directory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::set<int> failures = vrlx::fuzz::name_failures();
    vrlx::PosixFileSystem file_system;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto name = vrlx::parse_file_name(text);
        const auto found = vrlx::find_host_path(file_system, name);
        vrlx::fuzz::check_lookup(name, found);
    } catch (const vrlx::RunTimeFailure& failure) {
        vrlx::fuzz::require(failures.contains(failure.number()), "a failure of the name rules or of the walk");
    }
    return 0;
}
