// The one journalled rewrite of a file in place, for every front end: the file an existence
// check found opened again for binary access, the journal of an earlier run if one is there,
// every pass in one sweep, and the end. It prints nothing; what it has to say goes to a
// RewriteObserver.
//
// How a rewrite survives a crash
// ==============================
//
// Words. A sector is 512 bytes of the file from an offset that is a multiple of 512. A zone
// is zone_size bytes (a multiple of 512, 8 MiB unless a test asks for less; the last zone
// may be short), read and written a stretch (1 MiB) at a time. The journal is a hidden file
// in the directory that really holds the data file (links resolved), ".NAME.vrlx-journal"
// (or a fixed-length hashed name where that would not fit), made exclusively, for its owner,
// never through a link; the data file names it in an extended attribute, made durable before
// the first record, so that a run through another hard link finds it. It has two slots of
// kSlotSize bytes, each a whole number of pages; record n goes to slot n % 2, so writing one
// never touches the other.
//
// Order of writes and syncs. The data file is opened by the identity the check found and
// locked exclusively; nothing is written to it before the journal is known to be absent,
// empty (removed, and the directory synchronised) or this run's. Then, for zone k from 0:
//
//   1. zone k is read, the checksum of each of its sectors as it was taken, and the zone
//      transformed in memory for every pass, with the digest of the result;
//   2. record k, naming zone k, is written to its slot and the journal synchronised (on the
//      first record its directory too): "fdatasync(journal)";
//   3. zone k is written, stretch by stretch, each handed to storage at once; zone k+1 is
//      read and transformed meanwhile (step 1 for k+1);
//   4. the data file is synchronised: "fdatasync(data)"; only now may record k+1 be written.
//      A request to stop is honoured here, between a durable zone and the next record.
//
// At the end: fsync(data) (data and times), then the journal unlinked and its directory
// synchronised, then the attribute removed (one left by a crash names no journal, which
// reads as none), then the data file closed, which releases the lock. A failure before the
// unlink keeps the journal, whose last record says the whole file is done, so the same run
// then finishes with no change. No other run sees the file unlocked while its journal stands.
//
// The invariant. Let R be the latest durable record, naming zone Z at offset p. Every byte
// before p is rewritten and durable (R was written after step 4 of the zone before); every
// byte from p + |Z| on is as it was (no zone is written before its record is durable);
// within Z each sector is either as it was or as rewritten.
//
// What a resume checks. The journal must belong to the file's owner or the caller and be
// writable by nobody else ("untrusted"). Each slot is read; a record counts only if its magic
// and checksum (the last word, over all bytes before it) are right, its fields consistent
// (zone size, offset a multiple of it and inside the file, one sum per sector) and it sits in
// the slot its sequence chooses; the higher sequence wins. With none, a journal that reaches
// past the first slot held a durable record once and is refused ("damaged"); a shorter one
// is a first record cut short, before the file was touched, and is removed. A file whose
// attribute leads to a journal of another inode, with none beside it, is a copy made during
// that run and is refused ("copied"). Then, refusing
// the run with nothing written on any mismatch:
//   - the tool and mode words and the pens' salted fingerprint are this run's ("other run");
//   - the file's inode and length are the record's ("other file"); not its device, which a
//     remount may change;
//   - the zone before Z, as read, has the record's previous_digest;
//   - in Z, each sector whose checksum is still the old one is transformed, every other one
//     kept as it is, and the whole zone then has the record's zone_digest.
// The journal and its directory are synchronised again before anything is written ("adopt"),
// since the stopped run may have died before its last record reached the disk. The sweep then
// writes Z and goes on as above, in the zone size the record gives.
//
// What it trusts. Bytes before the zone before Z and after Z are not read back: the lock and
// the identity and length checks stand for them. A rewritten sector whose 64-bit checksum
// equals its old one is taken as old and transformed twice; the zone digest then fails and
// the run is refused, unless that too collides.
//
// Assumptions. A write of whole sectors leaves each sector old or new, never a mix; a
// synchronisation that returns success has made the bytes durable; a directory
// synchronisation makes a new or removed entry durable; nobody writes the file while the run
// holds its lock, or changes it between a stop and the resume other than by this protocol.
// A directory that refuses new files leaves the run without a journal, and then without any
// of this.
//
// The record, little-endian 64-bit words and fixed-width fields (record_size(n) bytes, n the
// number of sectors in the zone; checked against the encoder at compile time):
//
//   offset      size  field
//   0           8     magic "VRLXJNL1"
//   8           8     sequence, from 0
//   16          8     tool word, "VRLX" or "VRLXT", zero-padded
//   24          8     mode word, "", "E" or "D", zero-padded
//   32          16    salt of the pen fingerprint, fresh per journal
//   48          16    salted digest of the pens, in any order
//   64          8     device of the data file
//   72          8     inode of the data file
//   80          8     length of the data file
//   88          8     zone size
//   96          8     offset p of the zone
//   104         8     key index of the byte at p
//   112         8     digest of the zone as rewritten
//   120         8     digest of the zone before as rewritten (0 for the first)
//   128         8     n, the number of sector sums
//   136         8n    checksum of each sector of the zone as it was
//   136 + 8n    8     checksum of bytes 0 to 135 + 8n
//
// The power-failure matrix (tests/engine/crash_recovery_test.cpp) cuts the power at every
// write and synchronisation of a run, and the fault matrix (tests/e2e/fault_matrix_test.cpp)
// fails every call; both run every front end.
#pragma once

#include "ciphers/run_kind.h"
#include "engine/journal_refusal.h"
#include "engine/pass_engine.h"

#include <cstdint>

namespace vrlx {

class BlockFile;
class FileSystem;
class Interruption;
class Journal;
class PenList;
class StretchTransform;
struct FoundFile;

class RewriteObserver : public SweepProgress {
public:
    // The journal beside the file is not this run's, and nothing has been written. The
    // rewrite raises 70 ("Permission denied") once this returns, unless it raises its own.
    virtual void refused(JournalRefusal why, const Journal& journal) = 0;
    // The sweep over `length` bytes begins; bytes_done follows from where it begins.
    virtual void started(std::uint64_t length) = 0;
    // A request stopped the sweep once a zone was durable; the file is closed after this,
    // and the same run finishes it.
    virtual void stopped() = 0;
    // Every byte is durable. The journal goes only once this returns, so that a run whose
    // end was not shown is always one that the same command finishes.
    virtual void finished() = 0;
};

// Rewrites `file` with every pen of `pens` through `transform`, as `kind` makes it, and no
// other file: a file put in its place since the check fails with 70, a file gone with 53.
// It is opened under file number 1 of `files`, which must be free. A run the journal beside
// it records is finished when it is this one (the same kind and pens, in any order, on the
// same file), and refused otherwise. The end is ordered for crashes: the data durable, then
// the journal removed with its directory synchronised, then the file closed and its lock
// released, so that no other run sees the file unlocked while its journal stands.
SweepEnd rewrite_file(FileSystem& file_system, BlockFile& files, const FoundFile& file, RunKind kind,
                      const PenList& pens, StretchTransform& transform, Interruption& interruption,
                      RewriteObserver& observer, SweepSizes sizes = {});

} // namespace vrlx
