// File errors in the words users know from the host's own tools.
#include "vorlix/vorlix_failure.h"

#include <array>
#include <utility>

namespace vrlx {

namespace {

constexpr std::array<std::pair<FileError, std::string_view>, 19> kTexts{{
    {FileError::no_such_entry, "No such file or directory"},
    {FileError::not_a_directory, "Not a directory"},
    {FileError::symlink_loop, "Too many levels of symbolic links"},
    {FileError::access_denied, "Permission denied"},
    {FileError::not_permitted, "Operation not permitted"},
    {FileError::is_a_directory, "Is a directory"},
    {FileError::bad_handle, "Bad file descriptor"},
    {FileError::locked_elsewhere, "Locked by another program"},
    {FileError::busy, "Device or resource busy"},
    {FileError::read_only_file_system, "Read-only file system"},
    {FileError::no_space, "No space left on device"},
    {FileError::too_large, "File too large"},
    {FileError::too_many_open, "Too many open files"},
    {FileError::name_too_long, "File name too long"},
    {FileError::io, "Input/output error"},
    {FileError::no_such_device, "No such device or address"},
    {FileError::interrupted, "Interrupted"},
    {FileError::locks_unavailable, "No locks available"},
    {FileError::other, "Unexpected error"},
}};

} // namespace

VorlixFailure::VorlixFailure(int number, std::string subject, std::string detail, FailureKind kind, CallSite site)
    : RunTimeFailure(number, site)
    , m_subject(std::move(subject))
    , m_detail(std::move(detail))
    , m_kind(kind)
{
}

std::string failure_text(const RunTimeFailure& failure)
{
    const auto* vorlix_failure = dynamic_cast<const VorlixFailure*>(&failure);
    if (vorlix_failure == nullptr)
        return std::string(failure.message());
    if (vorlix_failure->detail().empty())
        return {};
    return vorlix_failure->subject() + ": " + vorlix_failure->detail();
}

VorlixFailure usage_failure(std::string subject, std::string detail, CallSite site)
{
    return VorlixFailure(kFailureIllegalFunctionCall, std::move(subject), std::move(detail), FailureKind::usage, site);
}

std::string_view file_error_text(FileError error) noexcept
{
    for (const auto& [known, text] : kTexts) {
        if (known == error)
            return text;
    }
    return "Unexpected error";
}

VorlixFailure file_failure(std::string name, FileError error, FileOperation operation, std::string_view doing,
                           CallSite site)
{
    std::string detail(doing);
    if (!detail.empty())
        detail += ": ";
    detail += file_error_text(error);
    return VorlixFailure(failure_for_error(error, operation), std::move(name), std::move(detail), FailureKind::run,
                         site);
}

} // namespace vrlx
