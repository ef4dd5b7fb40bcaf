// The temporary name is hidden, marked as vorlix's own and made unique by a counter and
// the clock; exclusive creation makes a clash a retry, never a shared file. The file stays
// open, and so held, until it has its final name: a run that still lives is never taken for
// one that left its file behind.
#include "vorlix/atomic_file.h"

#include "core/platform/file_system.h"
#include "vorlix/vorlix_failure.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string_view>

namespace vrlx {

namespace {

constexpr int kTemporaryNameTries = 100;
constexpr std::string_view kTemporaryMark = ".vorlix-";
constexpr std::size_t kTemporarySuffixLength = 6;

std::string temporary_name(const std::string& path, int attempt)
{
    static std::minstd_rand generator(
        static_cast<std::minstd_rand::result_type>(std::chrono::steady_clock::now().time_since_epoch().count()));
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%06x",
                  static_cast<unsigned>(generator() ^ static_cast<unsigned>(attempt)) & 0xFFFFFFu);
    const auto slash = path.find_last_of('/');
    const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    return directory + "." + name_of(path) + std::string(kTemporaryMark) + suffix;
}

// ".NAME.vorlix-" and six hexadecimal digits, as temporary_name makes them.
bool is_temporary_name(std::string_view name)
{
    const auto mark = name.rfind(kTemporaryMark);
    if (!name.starts_with('.') || mark == std::string_view::npos || mark < 2)
        return false;
    const auto suffix = name.substr(mark + kTemporaryMark.size());
    return suffix.size() == kTemporarySuffixLength && std::ranges::all_of(suffix, [](char digit) {
               return (digit >= '0' && digit <= '9') || (digit >= 'a' && digit <= 'f');
           });
}

} // namespace

std::string directory_of(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string name_of(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

AtomicFile::AtomicFile(OutputFiles& files, std::string path, Replacing replacing,
                       std::optional<std::uint32_t> permissions)
    : m_files(files)
    , m_path(std::move(path))
    , m_replacing(replacing)
{
    const auto unnamed = m_files.create_unnamed(directory_of(m_path), permissions.value_or(0666));
    if (unnamed.error == FileError::unsupported) {
        create_named(permissions);
    } else if (unnamed.error != FileError::none) {
        throw file_failure(m_path, unnamed.error, FileOperation::open_binary, "cannot create a file beside it");
    } else {
        m_handle = unnamed.handle;
    }
    give_permissions(permissions);
}

void AtomicFile::create_named(std::optional<std::uint32_t> permissions)
{
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        m_temporary = temporary_name(m_path, attempt);
        const auto created = m_files.create_exclusive(m_temporary, permissions.value_or(0666));
        if (created.already_exists)
            continue;
        if (created.error != FileError::none)
            throw file_failure(m_path, created.error, FileOperation::open_binary, "cannot create a file beside it");
        m_handle = created.handle;
        return;
    }
    m_temporary.clear();
    throw VorlixFailure(kFailureFileAlreadyExists, m_path, "cannot find a free temporary name beside it");
}

void AtomicFile::give_permissions(std::optional<std::uint32_t> permissions)
{
    if (!permissions)
        return;
    if (const auto error = m_files.set_permissions(m_handle, *permissions); error != FileError::none) {
        discard();
        throw file_failure(m_path, error, FileOperation::open_binary, "cannot give the new file its mode");
    }
}

AtomicFile::~AtomicFile()
{
    if (!m_finished)
        discard();
}

void AtomicFile::discard() noexcept
{
    if (m_handle >= 0)
        m_files.close(m_handle);
    m_handle = -1;
    if (!m_temporary.empty())
        m_files.remove(m_temporary);
}

void AtomicFile::write(std::span<const std::uint8_t> bytes)
{
    if (const auto error = m_files.write_all(m_handle, bytes); error != FileError::none)
        throw file_failure(m_path, error, FileOperation::transfer, "cannot write");
}

RenameResult AtomicFile::link_unnamed()
{
    if (m_replacing == Replacing::refused)
        return m_files.link_into_place(m_handle, m_path);
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        const std::string hidden = temporary_name(m_path, attempt);
        const auto linked = m_files.link_into_place(m_handle, hidden);
        if (linked.target_exists)
            continue;
        if (linked.error != FileError::none)
            return linked;
        // From here the name is there to remove if the rename fails.
        m_temporary = hidden;
        return m_files.rename(hidden, m_path, Replacing::allowed);
    }
    return {.error = FileError::already_exists};
}

void AtomicFile::finish()
{
    if (const auto error = m_files.synchronise(m_handle); error != FileError::none)
        throw file_failure(m_path, error, FileOperation::transfer, "cannot write");
    // Named while still open: until then the temporary file is held as a live run's.
    const auto placed = m_temporary.empty() ? link_unnamed() : m_files.rename(m_temporary, m_path, m_replacing);
    if (placed.target_exists)
        throw VorlixFailure(kFailureFileAlreadyExists, m_path, "already exists; use --force to replace it");
    if (placed.error != FileError::none)
        throw file_failure(m_path, placed.error, FileOperation::open_binary, "cannot put the new file in place");
    m_finished = true;
    const auto closed = m_files.close(m_handle);
    m_handle = -1;
    // The new name is in place; a failure to close or to make it durable is still reported,
    // since the bytes or a crash could yet lose it.
    if (closed != FileError::none)
        throw file_failure(m_path, closed, FileOperation::transfer, "cannot write");
    if (const auto error = m_files.synchronise_directory(directory_of(m_path)); error != FileError::none)
        throw file_failure(directory_of(m_path), error, FileOperation::transfer, "cannot make the new entry durable");
}

std::vector<std::string> remove_leftovers(FileSystem& file_system, OutputFiles& files, const std::string& directory)
{
    std::vector<std::string> names;
    file_system.for_each_entry(directory, [&](std::string_view name) {
        if (is_temporary_name(name))
            names.emplace_back(name);
    });
    std::vector<std::string> removed;
    for (const auto& name : names) {
        std::string path = directory == "/" ? std::string() : directory;
        path += "/";
        path += name;
        if (files.remove_abandoned(path))
            removed.push_back(path);
    }
    return removed;
}

} // namespace vrlx
