// The one journalled rewrite of a file in place, for every front end: the file an existence
// check found opened again for binary access, the journal of an earlier run if one is there,
// every pass in one sweep, and the end. It prints nothing; what it has to say goes to a
// RewriteObserver.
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
