// Every failure number the services raise carries the message the report prints.
#include "core/failures/run_time_failure.h"

#include <gtest/gtest.h>

namespace vrlx {
namespace {

TEST(RunTimeFailure, CarriesTheMessageOfItsNumber)
{
    // The last four numbers have no text of their own and share the general message. They include
    // 0 and 255 at the ends, and 62, which lies between the listed 61 and 63.
    const std::pair<int, std::string_view> cases[] = {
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
        {0, "Unprintable error"},
        {2, "Unprintable error"},
        {62, "Unprintable error"},
        {255, "Unprintable error"},
    };
    for (const auto& [number, message] : cases) {
        SCOPED_TRACE(number);
        const RunTimeFailure failure(number);
        EXPECT_EQ(failure.number(), number);
        EXPECT_EQ(failure.message(), message);
        // The exception text must agree with message, so a handler that knows just std::exception
        // sees the same words.
        EXPECT_EQ(std::string_view(failure.what()), message);
    }
}

TEST(RunTimeFailure, RemembersTheCallingLine)
{
    // The failure has to be constructed on the line directly below this one. Anything placed
    // between them, even a comment, breaks the comparison.
    const int line = __LINE__ + 1;
    const RunTimeFailure failure(53);
    EXPECT_EQ(failure.site().line(), static_cast<unsigned>(line));
}

} // namespace
} // namespace vrlx
