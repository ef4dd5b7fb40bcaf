// The orders of a threaded sweep, O1 to O6 of the account in engine/file_rewrite.h, for every
// zone of journalled runs over the serialised in-memory file system: the stages' steps as the
// schedule moves them, and the data file's reads, writes and synchronisations as they begin,
// in one log.
#include "engine/sweep_schedule.h"

#include "ciphers/run_kind.h"
#include "ciphers/stretch_transform.h"
#include "core/files/block_file.h"
#include "core/files/data_file.h"
#include "core/keys/pen_list.h"
#include "core/platform/interruption.h"
#include "engine/journal.h"
#include "engine/pass_engine.h"
#include "engine/pen_fingerprint.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/random_bytes.h"
#include "tests/support/serialised_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vrlx {
namespace {

using testing::FakeFileSystem;
using testing::FakeOperation;
using Bytes = std::vector<std::uint8_t>;

const std::string kData = "/DATA";

struct Event {
    enum class Kind { stage, read, write, synchronise } kind;
    SweepStage stage = SweepStage::prepared;
    std::uint64_t zones = 0; // of a stage's step
    std::int64_t offset = 0; // of a data file call
};

// One log for both sources, each appended to before any other thread can act on it.
class EventLog final : public SweepStageObserver {
public:
    void reached(SweepStage stage, std::uint64_t zones) override { add({Event::Kind::stage, stage, zones, 0}); }
    void call(const testing::FakeCall& call)
    {
        if (call.path != kData)
            return;
        if (call.operation == FakeOperation::read)
            add({.kind = Event::Kind::read, .offset = call.offset});
        else if (call.operation == FakeOperation::write)
            add({.kind = Event::Kind::write, .offset = call.offset});
        else if (call.operation == FakeOperation::synchronise)
            add({.kind = Event::Kind::synchronise});
    }
    std::vector<Event> events;

private:
    void add(const Event& event)
    {
        const std::lock_guard held(m_lock);
        events.push_back(event);
    }
    std::mutex m_lock;
};

class NoProgress final : public SweepProgress {
public:
    void bytes_done(std::uint64_t) override {}
};

// A fresh journalled sweep over `contents` at /DATA, as the rewrite starts one.
Bytes sweep(const Bytes& contents, RunKind kind, SweepSizes sizes, EventLog* log)
{
    FakeFileSystem disk;
    disk.add_file(kData, contents);
    if (log != nullptr)
        disk.watch_calls([log](const testing::FakeCall& call) { log->call(call); });
    testing::SerialisedFileSystem serialised(disk);
    PenList pens;
    pens.add(1234.5f);
    pens.add(3.0f);
    {
        BlockFile files(serialised);
        files.open_binary("\\DATA ", 1);
        DataFile data(files, 1);
        JournalRecord run;
        run.tool = kind.tool();
        run.mode = kind.mode();
        run.file = data.identity();
        run.length = data.length();
        run.zone_size = sizes.zone;
        run.stretch_size = sizes.stretch;
        run.pens = fingerprint_of(pens, fresh_salt());
        Journal journal(serialised, data.host_path(), data.host_handle());
        journal.look();
        EXPECT_EQ(journal.create(), Journal::Created::journal);
        PassEngine engine(data, sizes, journal, run, no_interruption());
        if (log != nullptr)
            engine.observe_stages(*log);
        NoProgress progress;
        EXPECT_EQ(engine.run_passes(*make_stretch_transform(kind, pens), progress), SweepEnd::finished);
        files.close_all();
    }
    return disk.contents(kData);
}

// Walks the log, keeping each stage's count, and checks every order at the step it binds.
void expect_orders(const std::vector<Event>& events, std::uint64_t zones, std::uint64_t zone_size)
{
    std::uint64_t prepared = 0;
    std::uint64_t summed = 0;
    std::uint64_t recorded = 0;
    std::uint64_t written = 0;
    std::uint64_t durable = 0;
    std::uint64_t written_at_synchronise = 0;
    std::vector<bool> read(zones, false);
    std::vector<bool> wrote(zones, false);
    for (const Event& event : events) {
        switch (event.kind) {
        case Event::Kind::read: {
            const std::uint64_t zone = static_cast<std::uint64_t>(event.offset) / zone_size;
            if (!read[zone]) {
                EXPECT_GT(written + kZonesKept, zone) << "O6: P(" << zone << ") began before W(k - kZonesKept)";
            }
            read[zone] = true;
            break;
        }
        case Event::Kind::write: {
            const std::uint64_t zone = static_cast<std::uint64_t>(event.offset) / zone_size;
            if (!wrote[zone]) {
                EXPECT_GT(recorded, zone) << "O4: W(" << zone << ") began before R(k)";
            }
            wrote[zone] = true;
            break;
        }
        case Event::Kind::synchronise:
            written_at_synchronise = written;
            break;
        case Event::Kind::stage:
            switch (event.stage) {
            case SweepStage::prepared:
                EXPECT_EQ(event.zones, prepared + 1);
                prepared = event.zones;
                break;
            case SweepStage::summed:
                EXPECT_EQ(event.zones, summed + 1);
                summed = event.zones;
                break;
            case SweepStage::recorded: {
                const std::uint64_t zone = event.zones - 1;
                EXPECT_EQ(zone, recorded);
                EXPECT_GT(prepared, zone) << "O1: R(" << zone << ") before P(k)";
                EXPECT_GE(summed, std::min(zone + 2, zones)) << "O2: R(" << zone << ") before P(k + 1)'s sums";
                EXPECT_GT(durable + kWindow, zone) << "O3: R(" << zone << ") before D(k - K)";
                recorded = event.zones;
                break;
            }
            case SweepStage::written:
                EXPECT_EQ(event.zones, written + 1);
                written = event.zones;
                break;
            case SweepStage::durable:
                EXPECT_GT(event.zones, durable);
                EXPECT_GE(written_at_synchronise, event.zones) << "O5: D(" << event.zones - 1 << ") before W(k)";
                durable = event.zones;
                break;
            }
            break;
        }
    }
    EXPECT_EQ(prepared, zones);
    EXPECT_EQ(summed, zones);
    EXPECT_EQ(recorded, zones);
    EXPECT_EQ(written, zones);
    EXPECT_EQ(durable, zones);
    EXPECT_TRUE(std::ranges::all_of(read, std::identity{}) && std::ranges::all_of(wrote, std::identity{}));
}

TEST(SweepSchedule, EveryZoneOfAThreadedSweepKeepsEveryNumberedOrder)
{
    struct Case {
        std::uint64_t length;
        std::size_t zone;
        std::size_t stretch;
        const char* why;
    };
    const Case cases[] = {
        {3000, 4096, 1024, "one zone, short: the sweep on one thread"},
        {2 * 4096, 4096, 1024, "two whole zones"},
        {5 * 4096 + 700, 4096, 1024, "a short last zone"},
        {40 * 1024 + 512, 1024, 512, "many zones, each two stretches"},
        {12 * 2048, 2048, 2048, "a stretch the size of the zone"},
    };
    for (const RunKind kind : {RunKind{CipherFormat::binary}, RunKind{CipherFormat::text, Direction::encrypt}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << kind.tool() << " " << c.why);
            const Bytes contents = testing::random_bytes<Bytes>(c.length, static_cast<unsigned>(c.length));
            const SweepSizes in_order{.zone = c.zone, .stretch = c.stretch};
            SweepSizes threaded = in_order;
            threaded.threaded = true;
            const Bytes expected = sweep(contents, kind, in_order, nullptr);
            for (int round = 0; round < 4; ++round) {
                EventLog log;
                EXPECT_TRUE(sweep(contents, kind, threaded, &log) == expected);
                expect_orders(log.events, (c.length + c.zone - 1) / c.zone, c.zone);
                if (::testing::Test::HasFailure())
                    return;
            }
        }
    }
}

} // namespace
} // namespace vrlx
