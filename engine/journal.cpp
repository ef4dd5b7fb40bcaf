// Every failure of the journal's own calls is reported as a failure of a transfer, naming the
// engine's caller.
//
// The extended attribute is a pointer, not a proof: whoever may write the file may set it, and
// a copy of the file may carry it. So a journal it leads to is taken only when that journal's
// record names this file's inode; an absent or empty one there sends the search to the journal
// beside the file; one that is damaged or not to be trusted is refused, since it may be the
// only account of a part-rewritten file.
#include "engine/journal.h"

#include "core/failures/run_time_failure.h"
#include "core/files/file_failure.h"
#include "core/files/full_transfer.h"
#include "core/platform/file_system.h"

#include <algorithm>
#include <iterator>

namespace vrlx {

namespace {

constexpr std::string_view kSuffix = ".vrlx-journal";
constexpr std::string_view kHashedPrefix = ".vrlx-journal-";
constexpr std::size_t kHashDigits = 16;
constexpr std::string_view kAttribute = "user.vrlx-journal";
// The longest name a directory entry may have on the hosts we run on.
constexpr std::size_t kLongestName = 255;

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

std::string directory_of(const std::string& path)
{
    const auto separator = path.find_last_of('/');
    if (separator == std::string::npos)
        return ".";
    return separator == 0 ? "/" : path.substr(0, separator);
}

std::string_view entry_of(std::string_view path)
{
    return path.substr(path.find_last_of('/') + 1);
}

bool named_as_journal(std::string_view path)
{
    if (!path.starts_with('/'))
        return false;
    const std::string_view name = entry_of(path);
    if (name.starts_with(kHashedPrefix))
        return name.size() == kHashedPrefix.size() + kHashDigits;
    return name.size() > kSuffix.size() + 1 && name.starts_with('.') && name.ends_with(kSuffix);
}

// Of one run of one file (its inode: a file system mounted again may bring another device
// number), `back` zones before `latest`.
bool same_run_before(const JournalRecord& record, const JournalRecord& latest, std::uint64_t back)
{
    return record.tool == latest.tool && record.mode == latest.mode && record.pens == latest.pens &&
           record.file.inode == latest.file.inode && record.length == latest.length &&
           record.zone_size == latest.zone_size && record.stretch_size == latest.stretch_size &&
           record.sequence + back == latest.sequence && record.position + back * latest.zone_size == latest.position;
}

// Each record is durable before the next is written, and a slot is written again only
// kJournalSlots records later, so the records before the latest that its window needs are all
// there, and the slot left holds the one before them, or what a crash left of the next. The
// journal never shrinks, so it still reaches the end of the first record of the last slot.
bool as_its_run_left_it(const std::vector<JournalRecord>& sorted, std::uint64_t size)
{
    const JournalRecord& latest = sorted.back();
    const std::uint64_t needed = std::min<std::uint64_t>(kWindow, latest.sequence + 1);
    if (sorted.size() < needed)
        return false;
    for (std::size_t index = 0; index < sorted.size(); ++index) {
        const std::uint64_t back = sorted.size() - 1 - index;
        if (!same_run_before(sorted[index], latest, back < needed ? back : kWindow))
            return false;
    }
    constexpr std::uint64_t kLastSlot = kJournalSlots - 1;
    if (latest.sequence < kLastSlot)
        return true;
    JournalRecord first_in_last_slot = latest;
    first_in_last_slot.position = kLastSlot * latest.zone_size;
    return size >= slot_offset(kLastSlot) + record_size(sectors_in(zone_length(first_in_last_slot)));
}

} // namespace

JournalContents read_journal(std::span<const std::uint8_t> start, std::uint64_t size)
{
    JournalContents contents;
    if (holds_earlier_layout(start)) {
        contents.earlier_layout = true;
        return contents;
    }
    std::vector<JournalRecord> records;
    for (std::uint64_t index = 0; index < kJournalSlots; ++index) {
        const std::uint64_t offset = slot_offset(index);
        if (offset >= start.size())
            break;
        const auto slot = start.subspan(offset, std::min<std::uint64_t>(kSlotSize, start.size() - offset));
        auto record = decode_record(slot);
        // A record always goes to the slot its number chooses; one elsewhere was not written
        // by a run.
        if (record && slot_offset(record->sequence) == offset)
            records.push_back(std::move(*record));
    }
    std::sort(records.begin(), records.end(),
              [](const JournalRecord& a, const JournalRecord& b) { return a.sequence < b.sequence; });
    if (records.empty() || !as_its_run_left_it(records, size)) {
        // Only a later record reaches beyond the first slot; within it, bytes a crash could
        // not have left there are no cut first record, and may hide a durable one.
        contents.window_incomplete = !records.empty();
        contents.damaged = contents.window_incomplete || size > kSlotSize || !could_be_cut_first_record(start);
        return contents;
    }
    const auto needed = static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(kWindow, records.back().sequence + 1));
    contents.window.assign(std::make_move_iterator(records.end() - needed), std::make_move_iterator(records.end()));
    contents.latest = contents.window.back();
    return contents;
}

std::string journal_name_for(std::string_view name)
{
    std::string plain = "." + std::string(name) + std::string(kSuffix);
    if (plain.size() <= kLongestName)
        return plain;
    const std::uint64_t hash = digest_of({reinterpret_cast<const std::uint8_t*>(name.data()), name.size()});
    std::string hashed(kHashedPrefix);
    for (int digit = static_cast<int>(kHashDigits) - 1; digit >= 0; --digit)
        hashed.push_back("0123456789abcdef"[(hash >> (4 * digit)) & 0xF]);
    return hashed;
}

std::optional<std::string> unfinished_run_of(FileSystem& file_system, const std::string& data_path, int data_handle)
{
    Journal journal(file_system, data_path, data_handle);
    const JournalFinding found = journal.look();
    if (found == JournalFinding::nothing || found == JournalFinding::empty)
        return std::nullopt;
    return journal.shown_name();
}

Journal::Journal(FileSystem& file_system, const std::string& data_path, int data_handle)
    : m_file_system(file_system)
    , m_data_handle(data_handle)
{
    // Every name of the file meets at the directory that really holds it.
    const auto resolved = m_file_system.resolve(data_path);
    const std::string real = resolved.error == FileError::none ? resolved.path : data_path;
    m_own_path = directory_of(real) + "/" + journal_name_for(entry_of(real));
    if (m_own_path.starts_with("//"))
        m_own_path.erase(0, 1);
    m_path = m_own_path;
    const auto typed = m_file_system.resolve(directory_of(data_path));
    m_typed_directory = typed.error == FileError::none ? typed.path : directory_of(data_path);
}

Journal::~Journal()
{
    const bool never_written = active() && m_created && m_next_sequence == 0;
    close_quietly();
    if (never_written)
        m_file_system.remove(m_path);
}

std::string Journal::shown_name() const
{
    if (directory_of(m_path) == m_typed_directory)
        return std::string(entry_of(m_path));
    return m_path;
}

std::string Journal::owner_name() const
{
    const std::string number = "user " + std::to_string(m_owner);
    const std::string name = m_file_system.user_name(m_owner);
    return name.empty() ? number : name + " (" + number + ")";
}

JournalFinding Journal::look(CallSite site)
{
    const auto named = m_file_system.read_attribute(m_data_handle, std::string(kAttribute));
    if (named.error == FileError::io)
        fail(named.error, FileOperation::transfer, site);
    if (named.error == FileError::none && named.value != m_own_path && named_as_journal(named.value)) {
        const JournalFinding found = look_at(named.value, site);
        const bool this_file =
            found == JournalFinding::record && latest().file.inode == m_file_system.status(m_data_handle).inode;
        if (this_file ||
            (found != JournalFinding::nothing && found != JournalFinding::empty && found != JournalFinding::record))
            return found;
        close_quietly();
        m_window.clear();
        m_next_sequence = 0;
        // The attribute goes when a run ends, so only a file copied during a run carries it
        // to a journal that stands.
        if (found == JournalFinding::record && look_at(m_own_path, site) == JournalFinding::nothing) {
            m_path = named.value;
            return JournalFinding::copied;
        }
    }
    return look_at(m_own_path, site);
}

JournalFinding Journal::look_at(const std::string& path, const CallSite& site)
{
    m_path = path;
    const auto opened =
        open_fully(m_file_system, m_path, {.access = FileAccess::read_write, .links = FileLinks::no_follow});
    if (opened.error == FileError::no_such_entry)
        return JournalFinding::nothing;
    if (opened.error == FileError::io)
        return JournalFinding::unreadable;
    if (opened.error != FileError::none) {
        // Another user's journal, which this one may not even open, is named as such.
        const auto entry = m_file_system.entry_status(m_path);
        if (entry.error != FileError::none || entry.kind != FileKind::regular)
            return JournalFinding::unusable;
        return note_owner(entry.owner, entry.permissions).value_or(JournalFinding::unusable);
    }
    m_handle = opened.handle;
    const auto status = m_file_system.status(m_handle);
    if (status.error == FileError::io) {
        close_quietly();
        return JournalFinding::unreadable;
    }
    if (status.error != FileError::none || status.kind != FileKind::regular) {
        close_quietly();
        return JournalFinding::unusable;
    }
    if (const auto distrusted = note_owner(status.owner, status.permissions)) {
        close_quietly();
        return *distrusted;
    }
    std::vector<std::uint8_t> start(
        static_cast<std::size_t>(std::min<std::uint64_t>(status.size, kJournalSlots * kSlotSize)));
    if (const FileError error = read_fully(m_file_system, m_handle, 0, start).error; error != FileError::none) {
        close_quietly();
        if (error == FileError::io)
            return JournalFinding::unreadable;
        fail(error, FileOperation::transfer, site);
    }
    auto contents = read_journal(start, status.size);
    if (contents.earlier_layout) {
        close_quietly();
        return JournalFinding::earlier_layout;
    }
    if (contents.damaged) {
        close_quietly();
        return contents.window_incomplete ? JournalFinding::missing_records : JournalFinding::damaged;
    }
    if (!contents.latest)
        return JournalFinding::empty;
    m_window = std::move(contents.window);
    m_next_sequence = latest().sequence + 1;
    return JournalFinding::record;
}

std::optional<JournalFinding> Journal::note_owner(std::uint32_t owner, std::uint32_t permissions)
{
    m_owner = owner;
    if ((permissions & 022) != 0)
        return JournalFinding::writable_by_others;
    if (owner != m_file_system.caller_user() && owner != m_file_system.status(m_data_handle).owner)
        return JournalFinding::foreign_owner;
    return std::nullopt;
}

void Journal::adopt(CallSite site)
{
    if (const FileError error = synchronise_fully(m_file_system, m_handle); error != FileError::none)
        fail(error, FileOperation::transfer, site);
    synchronise_directory(site);
    // A run begun where the file could not name its journal is named from now on, if it can.
    bind(site);
}

void Journal::discard(CallSite site)
{
    close_quietly();
    if (const FileError error = m_file_system.remove(m_path); error != FileError::none)
        fail(error, FileOperation::transfer, site);
    synchronise_directory(site);
}

Journal::Created Journal::create(CallSite site)
{
    m_path = m_own_path;
    const auto opened = open_fully(
        m_file_system, m_path,
        {.access = FileAccess::read_write, .creation = FileCreation::create_exclusive, .links = FileLinks::no_follow});
    if (refuses_new_files(opened.error))
        return Created::none;
    if (opened.error != FileError::none)
        fail(opened.error, FileOperation::open_binary, site);
    m_handle = opened.handle;
    m_created = true;
    m_next_sequence = 0;
    m_directory_synchronised = false;
    // A run through another hard link would look beside that name and find nothing; the
    // destructor removes the journal again.
    if (!bind(site) && m_file_system.status(m_data_handle).links > 1)
        return Created::unbound;
    return Created::journal;
}

bool Journal::bind(const CallSite& site)
{
    const FileError error = m_file_system.write_attribute(m_data_handle, std::string(kAttribute), m_path);
    if (error == FileError::io)
        fail(error, FileOperation::transfer, site);
    if (error != FileError::none)
        return false;
    // The attribute is the file's metadata: on stable storage before the first record is,
    // and so before any byte of the file is rewritten.
    if (const FileError synchronised = synchronise_fully(m_file_system, m_data_handle); synchronised != FileError::none)
        fail(synchronised, FileOperation::transfer, site);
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
    // Only after the journal is gone: an attribute left by a crash here names no journal,
    // which reads as none.
    m_file_system.remove_attribute(m_data_handle, std::string(kAttribute));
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
        error = m_file_system.synchronise_directory(directory_of(m_path));
    while (error == FileError::interrupted);
    if (error != FileError::none)
        fail(error, FileOperation::transfer, site);
    m_directory_synchronised = true;
}

} // namespace vrlx
