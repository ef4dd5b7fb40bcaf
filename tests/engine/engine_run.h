// The engine's part of a tool run (from the binary open to the end of the progress line) over
// a file system of the test's choosing, with each tool's cipher and zones and stretches small
// enough that a small file has several of each; and what the run should give.
#pragma once

#include "core/platform/file_system.h"
#include "core/platform/interruption.h"
#include "engine/pass_engine.h"

#include <cstddef>
#include <cstdint>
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

struct EngineRun {
    int status = -1;
    std::string output; // redirected, as the terminal received it
};

// A failure ends the run as the tools end it, with the report under the module name TEST.
EngineRun run_engine(FileSystem& file_system, const EngineCommand& command,
                     Interruption& interruption = no_interruption());

// Every pass, one after another over the whole of `bytes`, with the per-pass ciphers.
Bytes passes_one_by_one(const EngineCommand& command, Bytes bytes);

// The output of a run over `length` bytes that ends normally.
std::string normal_output(const EngineCommand& command, std::uint64_t length);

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
