// Whole runs of both tools, their sweep on one thread and threaded, over the fake file system
// with the n-th call of one operation failing, for every n the run makes: an interruption or
// a short transfer is continued to the clean result; a failed close of a file that was only
// read is harmless; any other fault ends the run with a report, leaves the file done before
// the sweep's position and untouched after it, and the same command line then finishes it.
#include "binary_tool/binary_tool.h"
#include "core/platform/platform.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/random_bytes.h"
#include "tests/support/serialised_file_system.h"
#include "text_tool/text_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vrlx {
namespace {

using testing::FakeFileSystem;
using testing::FakeOperation;
using testing::FakeTerminal;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kStretch = 1024;
constexpr std::size_t kLength = 3 * kStretch + 300;
const std::string kPath = "/DATA.BIN";
const std::string kJournal = "/.DATA.BIN.vrlx-journal";

struct Tool {
    const char* name;
    std::function<int(Platform&, SweepSizes)> run;
    std::vector<std::string> arguments;
};

enum class Fault { io, full_disk, interrupted, short_transfer, zero_transfer };

struct Outcome {
    int status;
    std::string output;
};

// Threaded, the sweep's calls come in an order of their own each time, so a fault planned for
// the n-th call of a kind lands in another stage from run to run; every outcome must hold.
Outcome run(const Tool& tool, FakeFileSystem& fake, bool threaded)
{
    FakeTerminal terminal;
    testing::SerialisedFileSystem serialised(fake);
    FileSystem& file_system = threaded ? static_cast<FileSystem&>(serialised) : fake;
    Platform platform{tool.arguments, file_system, terminal};
    const int status = tool.run(platform, {.zone = kStretch, .stretch = kStretch / 2, .threaded = threaded});
    return {status, terminal.output};
}

bool transfers(FakeOperation operation)
{
    return operation == FakeOperation::read || operation == FakeOperation::write;
}

void plan(FakeFileSystem& file_system, FakeOperation operation, int call, Fault fault)
{
    switch (fault) {
    case Fault::io:
        return file_system.fail_call(operation, call, FileError::io);
    case Fault::full_disk:
        return file_system.fail_call(operation, call, FileError::no_space);
    case Fault::interrupted:
        return file_system.fail_call(operation, call, FileError::interrupted);
    case Fault::short_transfer:
        return file_system.shorten_call(operation, call, 100);
    case Fault::zero_transfer:
        return file_system.shorten_call(operation, call, 0);
    }
}

bool continues(Fault fault)
{
    return fault == Fault::interrupted || fault == Fault::short_transfer;
}

TEST(FaultMatrix, EveryFaultOfEveryCallEndsCleanOrReportedAndFinishable)
{
    const Bytes original = testing::random_bytes<Bytes>(kLength, 21);
    const Tool tools[] = {
        {"VRLX", run_binary_tool, {"data.bin", "5", "17.25"}},
        {"VRLXT", run_text_tool, {"E", "data.bin", "5", "17.25"}},
    };
    const FakeOperation operations[] = {FakeOperation::open,        FakeOperation::read,  FakeOperation::write,
                                        FakeOperation::synchronise, FakeOperation::close, FakeOperation::lock};
    const Fault faults[] = {Fault::io, Fault::full_disk, Fault::interrupted, Fault::short_transfer,
                            Fault::zero_transfer};
    int runs = 0;
    for (const bool threaded : {false, true})
        for (const auto& tool : tools) {
            FakeFileSystem reference;
            reference.add_file(kPath, original);
            ASSERT_EQ(run(tool, reference, threaded).status, 0);
            const Bytes clean = reference.contents(kPath);
            ASSERT_NE(clean, original);
            // Both ways of running the sweep give the same file.
            FakeFileSystem other;
            other.add_file(kPath, original);
            ASSERT_EQ(run(tool, other, !threaded).status, 0);
            ASSERT_EQ(other.contents(kPath), clean);
            for (const auto operation : operations) {
                const int calls = reference.count(operation);
                ASSERT_GT(calls, 0);
                for (const auto fault : faults) {
                    if (!transfers(operation) && (fault == Fault::short_transfer || fault == Fault::zero_transfer))
                        continue;
                    for (int call = 1; call <= calls; ++call) {
                        SCOPED_TRACE(std::string(tool.name) + (threaded ? " threaded" : "") + " operation " +
                                     std::to_string(static_cast<int>(operation)) + " fault " +
                                     std::to_string(static_cast<int>(fault)) + " call " + std::to_string(call));
                        ++runs;
                        FakeFileSystem file_system;
                        file_system.add_file(kPath, original);
                        plan(file_system, operation, call, fault);

                        const Outcome faulted = run(tool, file_system, threaded);

                        EXPECT_EQ(file_system.open_handles(), 0);
                        const Bytes& bytes = file_system.contents(kPath);
                        // Closing a file that was only read, or a journal already done with, loses
                        // nothing: such a close may fail and the run still end normally.
                        // Threaded, one sync may cover several zones, so a run may make fewer calls
                        // of a kind than the reference and never meet its fault.
                        const bool met = file_system.count(operation) >= call;
                        if (!met || continues(fault) || (operation == FakeOperation::close && faulted.status == 0)) {
                            EXPECT_EQ(faulted.status, 0) << faulted.output;
                            EXPECT_EQ(bytes, clean);
                            EXPECT_FALSE(file_system.exists(kJournal));
                            continue;
                        }
                        EXPECT_NE(faulted.status, 0);
                        // VRLXT reports a failed check of the file in its own words.
                        EXPECT_TRUE(faulted.output.find(" module VRLX") != std::string::npos ||
                                    faulted.output.find("unpardonable error # ") != std::string::npos ||
                                    faulted.output.find("Vorlix can't find DATA.BIN") != std::string::npos)
                            << faulted.status << faulted.output;
                        // Done before the sweep's position, untouched after it.
                        ASSERT_EQ(bytes.size(), kLength);
                        const auto done =
                            static_cast<std::size_t>(std::ranges::mismatch(bytes, clean).in1 - bytes.begin());
                        EXPECT_TRUE(std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(done), bytes.end(),
                                               original.begin() + static_cast<std::ptrdiff_t>(done)))
                            << "done to " << done;

                        file_system.clear_faults();
                        const Outcome again = run(tool, file_system, threaded);
                        EXPECT_EQ(again.status, 0) << again.output;
                        EXPECT_EQ(file_system.contents(kPath), clean);
                        EXPECT_FALSE(file_system.exists(kJournal));
                        EXPECT_EQ(file_system.open_handles(), 0);
                    }
                }
            }
        }
    RecordProperty("runs", runs);
    std::printf("fault matrix: %d runs\n", runs);
}

} // namespace
} // namespace vrlx
