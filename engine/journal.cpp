// Every failure of the journal's own calls is reported as a failure of a transfer, naming the
// engine's caller.
#include "engine/journal.h"

#include "core/failures/run_time_failure.h"
#include "core/files/file_failure.h"
#include "core/files/full_transfer.h"
#include "core/platform/file_system.h"

#include <algorithm>

namespace vrlx {

namespace {

constexpr std::string_view kSuffix = ".vrlx-journal";

[[noreturn]] void fail(FileError error, FileOperation operation, const CallSite& site)
{
    throw RunTimeFailure(failure_for_error(error, operation), site);
}

// A directory the user may not write: the run goes on as it always did, without a journal.
bool refuses_new_files(FileError error)
{
    return error == FileError::access_denied || error == FileError::not_permitted ||
           error == FileError::read_only_file_system;
}

// Each record is durable before the next is written, and a slot is written again only
// kJournalSlots records later, so the records before the latest are all there, in sequence,
// for one run of one file in consecutive zones; anything else is not a journal of this layout.
bool whole_window(const std::vector<JournalRecord>& sorted)
{
    const JournalRecord& latest = sorted.back();
    const std::uint64_t needed = std::min<std::uint64_t>(kWindow, latest.sequence + 1);
    if (sorted.size() < needed)
        return false;
    for (std::size_t back = 1; back < needed; ++back) {
        const JournalRecord& record = sorted[sorted.size() - 1 - back];
        const bool same_run = record.tool == latest.tool && record.mode == latest.mode && record.pens == latest.pens &&
                              record.file == latest.file && record.length == latest.length &&
                              record.zone_size == latest.zone_size && record.stretch_size == latest.stretch_size;
        if (!same_run || record.sequence + back != latest.sequence ||
            record.position + back * latest.zone_size != latest.position)
            return false;
    }
    return true;
}

} // namespace

Journal::Journal(FileSystem& file_system, const std::string& data_path) : m_file_system(file_system)
{
    const auto separator = data_path.find_last_of('/');
    m_directory = separator == 0 ? "/" : data_path.substr(0, separator);
    m_path = data_path.substr(0, separator + 1) + "." + data_path.substr(separator + 1) + std::string(kSuffix);
}

Journal::~Journal()
{
    const bool never_written = active() && m_next_sequence == 0;
    close_quietly();
    if (never_written)
        m_file_system.remove(m_path);
}

std::string_view Journal::name() const
{
    return std::string_view(m_path).substr(m_path.find_last_of('/') + 1);
}

Journal::Found Journal::look(CallSite site)
{
    const auto opened =
        open_fully(m_file_system, m_path, {.access = FileAccess::read_write, .links = FileLinks::no_follow});
    if (opened.error == FileError::no_such_entry)
        return Found::nothing;
    if (opened.error != FileError::none)
        return Found::unusable;
    m_handle = opened.handle;
    const auto status = m_file_system.status(m_handle);
    if (status.error != FileError::none || status.kind != FileKind::regular) {
        close_quietly();
        return Found::unusable;
    }
    std::vector<std::uint8_t> slot(kSlotSize);
    std::vector<JournalRecord> records;
    for (std::uint64_t index = 0; index < kJournalSlots; ++index) {
        const auto offset = static_cast<std::int64_t>(slot_offset(index));
        if (const FileError error = read_fully(m_file_system, m_handle, offset, slot).error; error != FileError::none)
            fail(error, FileOperation::transfer, site);
        if (holds_earlier_layout(slot)) {
            close_quietly();
            return Found::earlier_layout;
        }
        if (auto record = decode_record(slot))
            records.push_back(std::move(*record));
    }
    if (records.empty())
        return Found::empty;
    std::sort(records.begin(), records.end(),
              [](const JournalRecord& a, const JournalRecord& b) { return a.sequence < b.sequence; });
    if (!whole_window(records)) {
        close_quietly();
        return Found::unusable;
    }
    m_window.assign(records.end() -
                        static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(kWindow, records.back().sequence + 1)),
                    records.end());
    m_next_sequence = latest().sequence + 1;
    return Found::record;
}

void Journal::adopt(CallSite site)
{
    if (const FileError error = synchronise_fully(m_file_system, m_handle); error != FileError::none)
        fail(error, FileOperation::transfer, site);
    synchronise_directory(site);
}

void Journal::discard(CallSite site)
{
    close_quietly();
    if (const FileError error = m_file_system.remove(m_path); error != FileError::none)
        fail(error, FileOperation::transfer, site);
    synchronise_directory(site);
}

bool Journal::create(CallSite site)
{
    const auto opened = open_fully(
        m_file_system, m_path,
        {.access = FileAccess::read_write, .creation = FileCreation::create_exclusive, .links = FileLinks::no_follow});
    if (refuses_new_files(opened.error))
        return false;
    if (opened.error != FileError::none)
        fail(opened.error, FileOperation::open_binary, site);
    m_handle = opened.handle;
    m_next_sequence = 0;
    m_directory_synchronised = false;
    return true;
}

void Journal::write(JournalRecord& record, CallSite site)
{
    record.sequence = m_next_sequence;
    encode_record(record, m_bytes);
    const auto offset = static_cast<std::int64_t>(slot_offset(record.sequence));
    if (const FileError error = write_fully(m_file_system, m_handle, offset, m_bytes); error != FileError::none)
        fail(error, FileOperation::transfer, site);
    if (const FileError error = synchronise_fully(m_file_system, m_handle, SyncScope::data); error != FileError::none)
        fail(error, FileOperation::transfer, site);
    ++m_next_sequence;
    if (!m_directory_synchronised)
        synchronise_directory(site);
}

void Journal::remove(CallSite site)
{
    close_quietly();
    if (const FileError error = m_file_system.remove(m_path); error != FileError::none)
        fail(error, FileOperation::transfer, site);
    synchronise_directory(site);
}

void Journal::close_quietly() noexcept
{
    if (m_handle >= 0)
        m_file_system.close(m_handle);
    m_handle = -1;
}

void Journal::synchronise_directory(const CallSite& site)
{
    FileError error = FileError::none;
    do
        error = m_file_system.synchronise_directory(m_directory);
    while (error == FileError::interrupted);
    if (error != FileError::none)
        fail(error, FileOperation::transfer, site);
    m_directory_synchronised = true;
}

} // namespace vrlx
