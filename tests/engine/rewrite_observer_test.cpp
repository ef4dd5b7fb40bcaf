// What the rewrite tells its observer, and when, over the in-memory file system: it prints
// nothing itself, so this is all any front end can show.
#include "ciphers/run_kind.h"
#include "core/failures/run_time_failure.h"
#include "core/files/block_file.h"
#include "core/files/data_file.h"
#include "engine/file_rewrite.h"
#include "engine/journal.h"
#include "tests/engine/engine_run.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/random_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vrlx {
namespace {

using namespace testing;

constexpr SweepSizes kSizes{.zone = 4096, .stretch = 1024};
constexpr std::size_t kLength = 3 * kSizes.zone + 700;

// Records every report as a word, and what the disk held at the end.
class DiskObserver final : public RecordingObserver {
public:
    explicit DiskObserver(FakeFileSystem& disk) : m_disk(disk) {}

    void finished() override
    {
        RecordingObserver::finished();
        journal_at_finish = m_disk.exists(kJournalPath);
        handles_at_finish = m_disk.open_handles();
    }

    bool journal_at_finish = false;
    int handles_at_finish = 0;

private:
    FakeFileSystem& m_disk;
};

SweepEnd rewrite(FakeFileSystem& disk, RunKind kind, DiskObserver& observer)
{
    BlockFile files(disk);
    files.open_input("\\DATA.BIN ", 1);
    const FoundFile found = files.found(1);
    files.close_all();
    PenList pens;
    pens.add(1234.5f);
    DataFile data(disk, found);
    return rewrite_file(disk, data, kind, pens, *make_stretch_transform(kind, pens), no_interruption(), observer,
                        kSizes);
}

TEST(RewriteObserver, HearsTheBytesOfEachZoneThenTheEndBeforeTheJournalGoes)
{
    FakeFileSystem disk;
    disk.add_file(kDataPath, random_bytes<Bytes>(kLength, 3));
    DiskObserver observer(disk);

    EXPECT_EQ(rewrite(disk, {CipherFormat::binary}, observer), SweepEnd::finished);

    const std::string length = std::to_string(kLength);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"started " + length, "done 0", "done 4096", "done 8192",
                                                         "done 12288", "done " + length, "finished"}));
    // The end is told with the journal still there and the file still open and locked.
    EXPECT_TRUE(observer.journal_at_finish);
    EXPECT_EQ(observer.handles_at_finish, 2);
    // Then the journal goes, durably, before the file is closed.
    std::size_t removed = 0;
    std::size_t closed = 0;
    const auto& calls = disk.calls();
    for (std::size_t index = 0; index < calls.size(); ++index) {
        if (calls[index].operation == FakeOperation::remove && calls[index].path == kJournalPath)
            removed = index;
        if (calls[index].operation == FakeOperation::close && calls[index].path == kDataPath)
            closed = index;
    }
    EXPECT_GT(removed, 0u);
    EXPECT_LT(removed, closed);
    EXPECT_FALSE(disk.exists(kJournalPath));
    EXPECT_EQ(disk.open_handles(), 0);
}

TEST(RewriteObserver, HearsWhyAJournalIsRefusedAndNothingElse)
{
    FakeFileSystem disk;
    const Bytes original = random_bytes<Bytes>(kLength, 4);
    disk.add_file(kDataPath, original);
    {
        // A text run stopped after its first zone leaves its journal.
        InterruptionAfter stop(0);
        run_engine(disk, {.cipher = Cipher::text_encrypt, .pens = {1234.5f}, .sizes = kSizes}, stop);
    }
    ASSERT_TRUE(disk.exists(kJournalPath));
    const Bytes stopped = disk.contents(kDataPath);
    DiskObserver observer(disk);

    try {
        rewrite(disk, {CipherFormat::binary}, observer);
        ADD_FAILURE() << "not refused";
    } catch (const RunTimeFailure& failure) {
        EXPECT_EQ(failure.number(), 70);
    }
    EXPECT_EQ(observer.events, std::vector<std::string>{"refused"});
    ASSERT_TRUE(observer.refusal);
    EXPECT_EQ(observer.refusal->finding, JournalFinding::other_run);
    EXPECT_EQ(disk.contents(kDataPath), stopped);
    EXPECT_TRUE(disk.exists(kJournalPath));
}

} // namespace
} // namespace vrlx
