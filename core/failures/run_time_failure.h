// The one kind of failure every run-time service raises: a failure number from 1 to 255 and
// the place in the tool that called the failing service.
#pragma once

#include "core/failures/call_site.h"
#include "core/failures/failure_messages.h"

#include <exception>
#include <string_view>

namespace vrlx {

// The failure numbers that code names; the rest come from the host error table.
inline constexpr int kFailureIllegalFunctionCall = 5;
inline constexpr int kFailureOverflow = 6;
inline constexpr int kFailureTypeMismatch = 13;
inline constexpr int kFailureBadFileNameOrNumber = 52;
inline constexpr int kFailureFileNotFound = 53;
inline constexpr int kFailureDeviceIo = 57;
inline constexpr int kFailureDiskFull = 61;
inline constexpr int kFailureBadRecordNumber = 63;
inline constexpr int kFailureBadFileName = 64;
inline constexpr int kFailureDeviceUnavailable = 68;
inline constexpr int kFailurePermissionDenied = 70;
inline constexpr int kFailurePathFileAccess = 75;
inline constexpr int kFailurePathNotFound = 76;

class RunTimeFailure : public std::exception {
public:
    // `site` should name the call in the tool's own code: services take it as a defaulted
    // parameter and pass it on, so the report points at the caller, not at the service.
    explicit RunTimeFailure(int number, CallSite site = CallSite::current()) noexcept;

    int number() const noexcept { return m_number; }
    std::string_view message() const noexcept { return failure_message(m_number); }
    const CallSite& site() const noexcept { return m_site; }
    const char* what() const noexcept override;

private:
    int m_number;
    CallSite m_site;
};

} // namespace vrlx
