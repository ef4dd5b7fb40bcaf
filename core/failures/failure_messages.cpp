// The legacy names of the failure numbers, as the legacy failure report prints them.
#include "core/failures/failure_messages.h"

#include <array>
#include <utility>

namespace vrlx {

namespace {

constexpr std::array<std::pair<int, std::string_view>, 19> kMessages{{
    {5, "Illegal function call"},
    {6, "Overflow"},
    {13, "Type mismatch"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {27, "Out of paper"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {57, "Device I/O error"},
    {61, "Disk full"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {75, "Path/File access error"},
    {76, "Path not found"},
}};

} // namespace

std::string_view failure_message(int number) noexcept
{
    for (const auto& [known, message] : kMessages) {
        if (known == number)
            return message;
    }
    return "Unprintable error";
}

} // namespace vrlx
