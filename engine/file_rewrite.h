// The one journalled rewrite of a file in place, for every front end: the file an existence
// check found, handed over opened again by its identity and locked, the journal of an earlier
// run if one is there, every pass in one sweep, and the end. It prints nothing; what it has to say goes to a
// RewriteObserver.
//
// How a rewrite survives a crash
// ==============================
//
// Words. A sector is 512 bytes of the file from an offset that is a multiple of 512. A zone
// is zone_size bytes (a multiple of 512: in the tools a sixteenth of the file, rounded up to
// whole stretches, at most kLargestZone = 64 MiB, fixed for the run by its first record; the
// last zone may be short), read and written a stretch (1 MiB) at a time. The
// journal is a hidden file in the directory that really holds the data file (links resolved),
// ".NAME.vrlx-journal" (or a fixed-length hashed name where that would not fit), made
// exclusively, for its owner, never through a link; the data file names it in an extended
// attribute, made durable before the first record, so that a run through another hard link
// finds it. It has kJournalSlots = K + 1 slots of kSlotSize bytes, each a whole number of
// pages, where K = kWindow = 3 is the number of zones in flight; record n goes to slot
// n % (K + 1), so writing one never touches the K before it.
//
// Order of writes and syncs. The data file is opened by the identity the check found and
// locked exclusively; nothing is written to it before the journal is known to be absent,
// empty (removed, and the directory synchronised) or this run's. Then each zone k from 0 goes
// through four steps:
//
//   P(k) prepare: read zone k; take the checksum of each of its sectors as it was; transform
//        it in memory for every pass; take the digest of each stretch as rewritten (the zone's
//        digest is the digest of those, so stretches are hashed apart); only the sums and
//        digests are kept, not the bytes;
//   R(k) record: write record k (zone k's sums, its new digest, the new digest of zone k - K,
//        and the digest of zone k + 1 as it is, of its sector sums from P(k + 1)) to its slot
//        and synchronise the journal, "fdatasync(journal)" (on the first record its directory
//        too);
//   W(k) write: zone k, stretch by stretch: read again, transformed again, and written only
//        if it has the digest its record holds (else the file changed behind the lock and the
//        run fails, 70), each handed to storage at once; threaded, a batch of stretches is
//        read, transformed and checked at once, then written in order, so that the writes and
//        failures come as they would one by one;
//   D(k) durable: "fdatasync(data)" after W(k) returned (one call may cover several zones).
//
// The only orders kept, and all the sweep ever waits for (each wait in the code cites its
// number; each step takes the zones one at a time, in order):
//   O1: R(k) after P(k);
//   O2: R(k) after the sector sums of P(k + 1): a record says what the next zone is (P(k + 1)
//       waits only for W(k + 1 - kZonesKept), which D(k - K) comes after since kZonesKept > K,
//       so this adds no wait that could close a circle);
//   O3: R(k) after D(k - K): a record is written only once the zone K before its own is
//       durable;
//   O4: W(k) after R(k): no zone is written before its record is durable;
//   O5: D(k) after W(k) returned;
//   O6: P(k) after W(k - kZonesKept), kZonesKept = 4: what P keeps of a zone is kept for four
//       zones, so that a record can be ready, and its journal synchronisation done, while the
//       zones before it are still being written (a synchronisation waits for the disk to store
//       what is in flight).
// Threaded (the tools), a run has these threads and no others:
//   - the caller's: it opens, checks and resumes, starts the others, shows the progress and
//     waits for the others to end (PassEngine::Sweep::run_threaded);
//   - the preparer, P (run_preparer), with helpers that share a zone's stretches, as many as
//     the CPU set has processors less two, at least 2 and at most 7 (threaded_sweep_sizes;
//     engine/sweep_helpers.h; for the text cipher a first count of each stretch's key-drawing
//     bytes gives each its key index, so stretches are transformed apart);
//   - the journal writer, R (run_journal_writer), which also looks at a request to stop;
//   - the data writer, W (run_data_writer), with helpers on a CPU set of four processors or
//     more (as many less three, at most 7), which read, transform and check a batch of
//     stretches, one each, before W writes them;
//   - the flusher, D (run_flusher);
//   - the key-table builder (ciphers/run_table.h), started before the first zone is read when
//     the run is long enough to pay for a table, which fills it in four parts, three on
//     threads of their own (ciphers/period_table.h); a stretch that needs it waits for it.
// Every wait of the four stages is in engine/sweep_schedule.h; the disk stores one zone while
// the next ones are written and another is prepared. With the sweep on one thread (the tests,
// and any file of one zone: no helpers nor stage threads then) the same steps come in one
// fixed order: P(0), then for each k: P(k + 1) if there is a zone k + 1; D(up to k - 1) if
// zone k - K is not yet durable; R(k); W(k).
//
// A request to stop is looked at before each record but the first: no record is written after
// it, the zones already recorded are written and made durable, and the run ends there.
//
// At the end: fsync(data) (data and times), then the journal unlinked and its directory
// synchronised, then the attribute removed (one left by a crash names no journal, which
// reads as none), then the data file closed, which releases the lock. A failure before the
// unlink keeps the journal, whose last records say the whole file is done, so the same run
// then finishes with no change. From the unlink on, the file is done whatever fails: a
// failure there is told, but the run ends as finished, since a rerun would find the journal
// (kept, or back after a crash that its removal did not survive) and change nothing, or
// find none and undo the file. No other run sees the file unlocked while its journal stands.
// A kill after the unlink and before the end is shown leaves a done file and no journal,
// which no tool can tell from one not begun.
//
// The invariant. Records are written one at a time, each durable before the next begins, and
// a slot is written again only K + 1 records later; so when record e is the latest whole one,
// records e - K + 1 to e are whole too (fewer at the start of a run): the window, and the slot
// left holds record e - K whole, or what a torn write of record e + 1 left of it (or, early in
// a run, zeros or nothing). Then every byte before the window's first zone is rewritten and
// durable (R(e) waited for D(e - K), and each record before it for the zones before); every
// byte after zone e is as it was, zone e + 1 included, since W(e + 1) waits for R(e + 1) to be
// durable and so whole; within each zone of the window each sector is either as it was or as
// rewritten. A crash tears only the record being written, whose zone no one has written; so a
// latest record damaged after its zone was written, a journal cut to an earlier record and an
// older journal put back all leave zone e + 1 of the record they end in changed, which no
// crash does.
//
// What a resume checks. The journal must belong to the file's owner or the caller ("foreign
// owner") and be writable by nobody else ("writable by others"); one whose opening or reading
// fails with an I/O error refuses the run with 57 and the advice to keep it ("unreadable").
// Each slot is read; a
// record counts only if it is as the writer writes one: its magic and checksum (the last
// word, over all bytes before it) right; the tool and mode words those of a run ("VRLX" and
// "", or "VRLXT" and "E" or "D"), zeros after the letters; zone and stretch sizes whole sectors,
// the stretch within the zone, the zone at most kLargestZone; K as built; the offset inside the
// file and that of zone number sequence; the key index that of the offset in the binary format
// and at most it in the text format; no digest of a zone K before when there is none, nor of a
// next zone after the last; one sum per sector of the zone; and it sits in the slot its
// sequence chooses. A journal of an earlier layout (a slot of kEarlierSlotSize bytes starting
// "VRLXJNL1", two slots, or "VRLXJNL2", four slots of zones up to 16 MiB, or a slot of
// kSlotSize starting "VRLXJNL3", with no digest of the next zone) refuses the run with a
// message of its own; it is never read. With no record, a journal that reaches past the first
// slot held a durable record once and is refused ("damaged"); a shorter one is removed only if
// a crash could have cut it from a first record, before the file was touched: each sector as
// written or zero, the file ending at a sector's end or the record's, and the first sector
// zero or the header of a first record (the record's magic, sequence 0, tool and mode words as
// written, zone 0 at key index 0 with no zone before it, consistent sizes, at most the
// record's length, and not every sector there). Anything else is refused as damaged. The
// latest record must come with the K - 1 before it, of the same run and file in consecutive
// zones; any other whole record must be record e - K of that run, in the slot left; once e
// reaches the last slot, the journal must still reach the end of the first record written
// there (a journal never shrinks); or the journal is refused as damaged. A file whose
// attribute leads to a journal of another inode, with none beside it, is a copy made during
// that run and is refused ("copied"). Then, refusing the run with nothing written on any
// mismatch:
//   - the tool and mode words and the pens' salted fingerprint are this run's ("other run");
//   - the file's inode and length are the record's ("other file"); not its device, which a
//     remount may change;
//   - zone e + 1, as read, has the digest record e gives for it as it was: else the file
//     stands farther than the journal ("overtaken"), and falling back to older records would
//     transform a written zone again; the last zone has none after it, so the journal of a
//     finished run put back finishes its window again with no change;
//   - zone e - K, as read, has the digest record e gives for it;
//   - in each zone of the window, each sector whose checksum is still the old one is
//     transformed, every other one kept as it is, and the zone then has its record's digest;
//     each zone starts at the key index the one before ends at.
// The journal and its directory are synchronised again before anything is written ("adopt"),
// since the stopped run may have died before its last record reached the disk. The sweep then
// finishes the window's zones again the same way, a stretch at a time, writing each only if
// it has the digest the check found, makes them durable and goes on from zone e + 1 as above,
// in the zone and stretch sizes the records give, its records numbered on from e + 1.
//
// What it trusts. Bytes before zone e - K and after zone e + 1 are not read back: the lock and
// the identity and length checks stand for them, and zone e + 1 for the journal's being the
// latest the run left. A rewritten sector whose 64-bit checksum equals its old one is taken as
// old and transformed twice; the zone digest then fails and the run is refused, unless that
// too collides. A sector whose old and new bytes are the same is
// transformed again to the same bytes. Zone e + 1 is taken as untouched when its sector
// checksums, and so their digest, are the old ones.
//
// Assumptions. A write of whole sectors leaves each sector old or new, never a mix (in a new
// file, a sector not yet on the disk reads as zero or lies past the end); a
// synchronisation that returns success has made the bytes durable; a directory
// synchronisation makes a new or removed entry durable; writes not yet covered by one reach
// the disk in any order or not at all; nobody writes the file while the run holds its lock,
// or changes it between a stop and the resume other than by this protocol. A directory that
// refuses new files leaves the run without a journal, and then without any of this.
//
// The record, little-endian 64-bit words and fixed-width fields (record_size(n) bytes, n the
// number of sectors in the zone; checked against the encoder at compile time):
//
//   offset      size  field
//   0           8     magic "VRLXJNL4"
//   8           8     sequence, from 0
//   16          8     tool word, "VRLX" or "VRLXT", zero-padded
//   24          8     mode word, "", "E" or "D", zero-padded
//   32          16    salt of the pen fingerprint, fresh per journal
//   48          16    salted digest of the pens, in any order
//   64          8     device of the data file
//   72          8     inode of the data file
//   80          8     length of the data file
//   88          8     zone size
//   96          8     stretch size, the pieces of the zone digest
//   104         8     K, the zones in flight
//   112         8     offset p of the zone
//   120         8     key index of the byte at p
//   128         8     digest of the zone as rewritten (of its stretches' digests)
//   136         8     digest of the zone K before as rewritten (0 where there is none)
//   144         8     digest of the next zone as it was, of its sector checksums (0 where
//                     there is none)
//   152         8     n, the number of sector sums
//   160         8n    checksum of each sector of the zone as it was
//   160 + 8n    8     checksum of bytes 0 to 159 + 8n
//
// For every front end, the power-failure matrix (tests/e2e/crash_recovery_test.cpp) cuts the
// power at every write and synchronisation of the one-thread order, each state then resumed
// through every check above, the next zone's included; the fault matrix
// (tests/e2e/fault_matrix_test.cpp) fails every call, on one thread and threaded; the kill
// and SIGTERM tests (tests/e2e/crash_safety_test.cpp) stop the threaded tools anywhere; and
// tests/e2e/journal_damage_test.cpp gives one recorded run damaged, cut and older journals.
#pragma once

#include "ciphers/run_kind.h"
#include "engine/journal_refusal.h"
#include "engine/pass_engine.h"

#include <cstdint>

namespace vrlx {

class DataFile;
class FileSystem;
class Interruption;
class PenList;
class RunTimeFailure;
class StretchTransform;

class RewriteObserver : public SweepProgress {
public:
    // The journal beside the file is not this run's, and nothing has been written. The
    // rewrite raises the refusal's failure once this returns, unless it raises its own.
    virtual void refused(const JournalRefusal& refusal) = 0;
    // The sweep over `length` bytes begins; bytes_done follows from where it begins.
    virtual void started(std::uint64_t length) = 0;
    // A request stopped the sweep once a zone was durable; the file is closed after this,
    // and the same run finishes it.
    virtual void stopped() = 0;
    // Every byte is durable, and the file still open and locked. The journal
    // goes only once this returns, so that a run whose end was not shown is always one that
    // the same command finishes.
    virtual void finished() = 0;
    // The directory takes no journal: the run goes on, but a crash part way leaves a file
    // that nothing can finish.
    virtual void unjournalled() = 0;
    // After finished(), removing the journal failed. The file is done and durable all the
    // same, and the run ends as finished: a journal still there (or back after a crash, its
    // removal not durable) makes the same command finish with no change, where a failure
    // reported would ask for a rerun that may find no journal and undo the file.
    virtual void failed_after_end(const RunTimeFailure& failure) = 0;
};

// Rewrites `data` with every pen of `pens` through `transform`, as `kind` makes it: the file
// a check found, opened again by that identity and locked (so that a file put in its place
// since fails with 70, a file gone with 53), and no other. A run the journal beside it
// records is finished when it is this one (the same kind and pens, in any order, on the same
// file), and refused otherwise. The end is ordered for crashes: the data durable, then the
// journal removed with its directory synchronised, then `data` closed and its lock released,
// so that no other run sees the file unlocked while its journal stands; a stopped run closes
// it too. After a failure `data` stays open, for its owner to close.
SweepEnd rewrite_file(FileSystem& file_system, DataFile& data, RunKind kind, const PenList& pens,
                      StretchTransform& transform, Interruption& interruption, RewriteObserver& observer,
                      SweepSizes sizes = {});

} // namespace vrlx
