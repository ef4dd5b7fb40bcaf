// The engine's rewrite as a tool hands over to it, over a file system of the test's choosing,
// with each tool's cipher and zones and stretches small enough that a small file has several of
// each; what it told its observer; and what the run should give.
#pragma once

#include "ciphers/run_kind.h"
#include "core/keys/pen_list.h"
#include "core/platform/file_system.h"
#include "core/platform/interruption.h"
#include "engine/file_rewrite.h"
#include "engine/pass_engine.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vrlx::testing {

using Bytes = std::vector<std::uint8_t>;

enum class Cipher { binary, text_encrypt, text_decrypt };

struct EngineCommand {
    Cipher cipher = Cipher::binary;
    std::vector<float> pens;
    std::string name = "\\DATA.BIN "; // as the tools pass it, with its blank
    SweepSizes sizes{.zone = 4096, .stretch = 1024};
};

inline const std::string kDataPath = "/DATA.BIN";
inline const std::string kJournalPath = "/.DATA.BIN.vrlx-journal";

PenList pen_list(const EngineCommand& command);
RunKind run_kind(Cipher cipher);

// Records what the rewrite tells it: each report as a word ("started 4096", "done 0",
// "stopped", "finished", "unjournalled", "failed after end 57", "refused"), and the refusal.
class RecordingObserver : public RewriteObserver {
public:
    void refused(const JournalRefusal& refusal) override;
    void started(std::uint64_t length) override;
    void bytes_done(std::uint64_t done) override;
    void stopped() override;
    void finished() override;
    void unjournalled() override;
    void failed_after_end(const RunTimeFailure& failure) override;

    std::vector<std::string> events;
    std::optional<JournalRefusal> refusal;
};

struct EngineRun {
    // The number of the failure the rewrite raised, or 0 when it returned `end`.
    int failure = 0;
    SweepEnd end = SweepEnd::finished;
    RecordingObserver observer;

    bool finished() const { return failure == 0 && end == SweepEnd::finished; }
    bool stopped() const { return failure == 0 && end == SweepEnd::interrupted; }
    // Refused with `finding`, and so with nothing written.
    bool refused_with(JournalFinding finding) const;
};

// Opens the file as both tools do after reading the pens, and rewrites it.
EngineRun run_engine(FileSystem& file_system, const EngineCommand& command,
                     Interruption& interruption = no_interruption());

// Every pass, one after another over the whole of `bytes`, with the per-pass ciphers.
Bytes passes_one_by_one(const EngineCommand& command, Bytes bytes);

// Asks for the run to end after the engine has asked `allowed` times.
class InterruptionAfter final : public Interruption {
public:
    explicit InterruptionAfter(int allowed) : m_allowed(allowed) {}
    bool requested() override { return m_asked++ >= m_allowed; }

private:
    int m_allowed;
    int m_asked = 0;
};

} // namespace vrlx::testing
