// The temporary name is hidden, marked as vorlix's own and made unique by a counter and
// the clock; exclusive creation makes a clash a retry, never a shared file.
#include "vorlix/atomic_file.h"

#include "vorlix/vorlix_failure.h"

#include <chrono>
#include <cstdio>
#include <random>

namespace vrlx {

namespace {

constexpr int kTemporaryNameTries = 100;

std::string temporary_name(const std::string& path, int attempt)
{
    static std::minstd_rand generator(
        static_cast<std::minstd_rand::result_type>(std::chrono::steady_clock::now().time_since_epoch().count()));
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%06x",
                  static_cast<unsigned>(generator() ^ static_cast<unsigned>(attempt)) & 0xFFFFFFu);
    const auto slash = path.find_last_of('/');
    const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    return directory + "." + name_of(path) + ".vorlix-" + suffix;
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
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        m_temporary = temporary_name(m_path, attempt);
        const auto created = m_files.create_exclusive(m_temporary, permissions.value_or(0666));
        if (created.already_exists)
            continue;
        if (created.error != FileError::none)
            throw file_failure(m_path, created.error, FileOperation::open_binary, "cannot create a file beside it");
        m_handle = created.handle;
        if (!permissions)
            return;
        if (const auto error = m_files.set_permissions(m_handle, *permissions); error != FileError::none) {
            discard();
            throw file_failure(m_path, error, FileOperation::open_binary, "cannot give the new file its mode");
        }
        return;
    }
    throw VorlixFailure(kFailureFileAlreadyExists, m_path, "cannot find a free temporary name beside it");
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
    m_files.remove(m_temporary);
}

void AtomicFile::write(std::span<const std::uint8_t> bytes)
{
    if (const auto error = m_files.write_all(m_handle, bytes); error != FileError::none)
        throw file_failure(m_path, error, FileOperation::transfer, "cannot write");
}

void AtomicFile::finish()
{
    if (const auto error = m_files.synchronise(m_handle); error != FileError::none)
        throw file_failure(m_path, error, FileOperation::transfer, "cannot write");
    const auto closed = m_files.close(m_handle);
    m_handle = -1;
    if (closed != FileError::none)
        throw file_failure(m_path, closed, FileOperation::transfer, "cannot write");
    const auto renamed = m_files.rename(m_temporary, m_path, m_replacing);
    if (renamed.target_exists)
        throw VorlixFailure(kFailureFileAlreadyExists, m_path, "already exists; use --force to replace it");
    if (renamed.error != FileError::none)
        throw file_failure(m_path, renamed.error, FileOperation::open_binary, "cannot put the new file in place");
    m_finished = true;
    // The new name is in place; a failure to make it durable is still reported, since a
    // crash could yet lose it.
    if (const auto error = m_files.synchronise_directory(directory_of(m_path)); error != FileError::none)
        throw file_failure(directory_of(m_path), error, FileOperation::transfer, "cannot make the new entry durable");
}

} // namespace vrlx
