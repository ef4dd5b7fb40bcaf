// The failures of vorlix: a RunTimeFailure carrying its number, what it is about (a file
// name, "pen 2", a subcommand) and a sentence for the person, printed as
// "vorlix: SUBJECT: DETAIL". Usage failures end the run with status 2, a run that SIGTERM
// stopped with 143, one that another signal stopped (Ctrl-C) with 130, a recover that found
// no clear pen with 3, all others with 1.
#pragma once

#include "core/failures/run_time_failure.h"
#include "core/files/file_failure.h"
#include "core/platform/file_system.h"

#include <string>
#include <string_view>

namespace vrlx {

enum class FailureKind { run, usage, interrupted, cancelled, not_found };

// Numbers for failures that no run-time service raises; they take free legacy numbers.
inline constexpr int kFailureFileAlreadyExists = 58;
inline constexpr int kFailureInterrupted = 200;
inline constexpr int kFailureBadPen = 201;
inline constexpr int kFailureRefusedOutput = 202;
inline constexpr int kFailureNotFound = 203;
inline constexpr int kFailureEighthBit = 204;
inline constexpr int kFailureLooksWrong = 205;
// Some inputs of a run failed; each was reported when it failed.
inline constexpr int kFailureSomeInputs = 206;

class VorlixFailure : public RunTimeFailure {
public:
    VorlixFailure(int number, std::string subject, std::string detail, FailureKind kind = FailureKind::run,
                  CallSite site = CallSite::current());

    const std::string& subject() const noexcept { return m_subject; }
    const std::string& detail() const noexcept { return m_detail; }
    FailureKind kind() const noexcept { return m_kind; }
    const char* what() const noexcept override { return m_detail.c_str(); }

private:
    std::string m_subject;
    std::string m_detail;
    FailureKind m_kind;
};

// The line that reports a failure, without "vorlix: " and the line end; empty when there
// is nothing to say (a reader that went away).
std::string failure_text(const RunTimeFailure& failure);

VorlixFailure usage_failure(std::string subject, std::string detail, CallSite site = CallSite::current());

// The host's words for a file error, in the style of its own tools ("No such file or
// directory").
std::string_view file_error_text(FileError error) noexcept;

// A failed file operation on `name`: its number as the legacy table gives it, its text as
// the host's tools would print it, after `doing` when that is not empty ("cannot create
// the temporary file: ...").
VorlixFailure file_failure(std::string name, FileError error, FileOperation operation, std::string_view doing = {},
                           CallSite site = CallSite::current());

} // namespace vrlx
