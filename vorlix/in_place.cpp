// The engine sweeps the file once through BlockFile and prints the glyphs of every pass; the
// glyphs go to a terminal that only counts them, which drives the progress bar. BlockFile
// names the file through SingleFileSystem, so host names stay as they are. No journal is
// kept beside the file here.
#include "vorlix/in_place.h"

#include "core/console/console.h"
#include "core/files/block_file.h"
#include "core/platform/terminal.h"
#include "engine/pass_engine.h"
#include "engine/progress_glyphs.h"
#include "vorlix/cipher_choice.h"
#include "vorlix/progress_bar.h"
#include "vorlix/single_file_system.h"
#include "vorlix/vorlix_failure.h"

#include <memory>

namespace vrlx {

namespace {

// Redirected output, so the console hands over the glyph bytes as they are.
class GlyphCounter final : public Terminal {
public:
    GlyphCounter(ProgressBar& progress, std::uint64_t length) : m_progress(progress), m_length(length) {}

    bool output_is_terminal() override { return false; }
    bool input_is_terminal() override { return false; }
    std::optional<TerminalSize> size() override { return std::nullopt; }
    std::optional<FileIdentity> output_file() override { return std::nullopt; }
    void divert_output_to_error() override {}
    void write_output(std::string_view bytes) override
    {
        for (const char byte : bytes) {
            if (byte == static_cast<char>(kEvenBlockGlyph) || byte == static_cast<char>(kOddBlockGlyph))
                m_progress.advance(ProgressGlyphs::kBlockSize);
            else if (byte == static_cast<char>(kTailGlyph))
                m_progress.advance(m_length % ProgressGlyphs::kBlockSize);
        }
    }
    void pause(std::chrono::milliseconds) override {}
    void discard_pending_input() override {}
    void read_key_without_echo() override {}
    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }

private:
    ProgressBar& m_progress;
    std::uint64_t m_length;
};

} // namespace

void rewrite_in_place(FileSystem& file_system, const std::string& path, const PenList& pens, CipherFormat format,
                      Direction direction, ProgressBar& progress)
{
    constexpr int kFileNumber = 1;
    SingleFileSystem single(file_system, path);
    BlockFile files(single);
    try {
        files.open_binary(SingleFileSystem::kLegacyName, kFileNumber);
        const std::uint64_t length = files.length(kFileNumber);
        progress.start(path, length * static_cast<std::uint64_t>(pens.count()));
        GlyphCounter counter(progress, length);
        {
            Console console(counter);
            const auto transform = make_stretch_transform(format, direction, pens);
            PassEngine(files, console).run_passes(kFileNumber, pens, *transform);
        }
        files.close_all();
        progress.finish();
    } catch (const VorlixFailure&) {
        throw;
    } catch (const RunTimeFailure& failure) {
        throw VorlixFailure(failure.number(), path, std::string(failure.message()));
    }
}

} // namespace vrlx
