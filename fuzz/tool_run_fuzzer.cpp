// A whole run of either tool over the in-memory file system and terminal, with any command
// tail and any file bytes. The run ends with a documented exit status, leaves no file open and
// creates nothing; a run that fails or refuses leaves every file as it was, and a run that
// ends normally rewrote exactly one file, as the passes of its pens (worked out again here)
// would: every other file is untouched.
//
// With standard output writing into FILE.DAT, no byte is printed there before the run is
// refused.
//
// Input: a flag byte (bit 0 the text tool, bit 1 a terminal on standard output, bit 2 one on
// standard input, bit 3 standard output writing into FILE.DAT), columns and rows of that terminal, the length of the
// command tail in two bytes, the command tail (its byte 0 splits it into arguments), then the data file's bytes.
#include "binary_tool/binary_tool.h"
#include "ciphers/run_kind.h"
#include "core/failures/run_time_failure.h"
#include "core/files/output_guard.h"
#include "core/numbers/number_reader.h"
#include "core/numbers/single_conversion.h"
#include "core/platform/platform.h"
#include "core/text/command_tail.h"
#include "core/text/text_ops.h"
#include "fuzz/fuzz_check.h"
#include "legacy/pen_words.h"
#include "tests/support/expected_output.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/fake_terminal.h"
#include "text_tool/text_texts.h"
#include "text_tool/text_tool.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrlx::fuzz {
namespace {

using Bytes = std::vector<std::uint8_t>;

enum class Tool { binary, text };

struct Input {
    Tool tool = Tool::binary;
    bool output_terminal = false;
    bool input_terminal = false;
    bool output_into_file = false;
    std::optional<TerminalSize> size;
    std::vector<std::string> arguments;
    Bytes file;
};

Input parsed(const std::uint8_t* data, std::size_t size)
{
    Input input;
    std::size_t at = 0;
    const auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    const std::uint8_t flags = next();
    input.tool = (flags & 1) != 0 ? Tool::text : Tool::binary;
    input.output_terminal = (flags & 2) != 0;
    input.input_terminal = (flags & 4) != 0;
    input.output_into_file = (flags & 8) != 0;
    const int columns = next();
    const int rows = next();
    if (columns != 0 || rows != 0)
        input.size = TerminalSize{columns, rows};
    std::size_t tail_length = next();
    tail_length |= static_cast<std::size_t>(next()) << 8;
    tail_length = std::min(tail_length, size - std::min(size, at));
    const std::string_view tail(reinterpret_cast<const char*>(data) + at, tail_length);
    at += tail_length;
    std::size_t begin = 0;
    for (;;) {
        const auto end = tail.find('\0', begin);
        input.arguments.emplace_back(tail.substr(begin, end == std::string_view::npos ? end : end - begin));
        if (end == std::string_view::npos)
            break;
        begin = end + 1;
    }
    input.file.assign(data + std::min(at, size), data + size);
    return input;
}

// The words after the first `skipped` words of the working text, as the tools cut them.
Text after_words(Text working, int skipped)
{
    for (int word = 0; word < skipped; ++word) {
        const int blank = text_find(working, " ");
        working = blank == 0 ? Text() : text_trim_leading(text_right(working, text_length(working) - blank));
    }
    return working;
}

// The last component of the file name as typed, upper-cased, "." aside.
Text typed_leaf(const Input& input)
{
    const CommandTail tail(input.arguments);
    Text word = after_words(text_trim_leading(text_trim_trailing(tail.text())), input.tool == Tool::text ? 1 : 0);
    word = text_left(word, text_find(word + " ", " ") - 1);
    Text leaf;
    std::size_t begin = 0;
    while (begin <= word.size()) {
        auto end = word.find_first_of("\\/", begin);
        if (end == Text::npos)
            end = word.size();
        if (const Text component = word.substr(begin, end - begin); component != ".")
            leaf = component;
        begin = end + 1;
    }
    return leaf;
}

// The bit patterns of the pens a normal run used, and for the text tool its direction.
struct Passes {
    std::vector<std::uint32_t> patterns;
    testing::TextDirection direction = testing::TextDirection::encrypt;
};

Passes passes_of(const Input& input)
{
    const CommandTail tail(input.arguments);
    const Text working = text_trim_leading(text_trim_trailing(tail.text()));
    Passes passes;
    if (input.tool == Tool::text && !working.empty() && working.front() == 'D')
        passes.direction = testing::TextDirection::decrypt;
    PenWords words(after_words(working, input.tool == Tool::text ? 2 : 1));
    while (!words.done()) {
        float pen = to_single(read_number(words.next()));
        if (input.tool == Tool::text) {
            pen = std::bit_cast<float>(std::bit_cast<std::uint32_t>(pen) & 0x7FFFFFFFu);
            if (pen == 0.0f || pen == 1.0f)
                pen = kReplacementPen;
        }
        passes.patterns.push_back(std::bit_cast<std::uint32_t>(pen));
    }
    return passes;
}

Bytes after_passes(const Input& input, const Bytes& original)
{
    const Passes passes = passes_of(input);
    const std::string before(original.begin(), original.end());
    const std::string after = input.tool == Tool::binary
                                  ? testing::xor_with_pens(before, passes.patterns)
                                  : testing::shift_with_pens(before, passes.patterns, passes.direction);
    return Bytes(after.begin(), after.end());
}

// The regular files, each a possible data file: the fuzzed bytes under several names, and
// others that a cut name or a case twin could be taken for.
std::vector<std::string> set_up_files(testing::FakeFileSystem& files, const Bytes& data)
{
    files.add_file("/W/FILE.DAT", data);
    files.add_file("/W/twin.txt", {'a'});
    files.add_file("/W/TWIN.TXT", {'b'});
    files.add_file("/W/index.htm", {'c'});
    files.add_file("/W/index.html", {'d'});
    files.add_file("/W/SUB/INNER.DAT", Bytes(data.rbegin(), data.rend()));
    files.add_file("/W/RO.DAT", data, testing::FakePermission::read_only);
    files.add_directory("/W/DIR");
    files.add_special("/W/PIPE", FileKind::fifo);
    files.set_current_directory("/W");
    return {"/W/FILE.DAT",   "/W/twin.txt",      "/W/TWIN.TXT", "/W/index.htm",
            "/W/index.html", "/W/SUB/INNER.DAT", "/W/RO.DAT"};
}

bool documented(int status)
{
    return status == 0 || status == 2 ||
           (status >= 1 && status <= 255 && failure_message(status) != "Unprintable error");
}

void check_run(const Input& input)
{
    testing::FakeFileSystem files;
    const auto regular_files = set_up_files(files, input.file);
    const auto nodes = files.paths();
    std::map<std::string, Bytes> before;
    for (const auto& path : regular_files)
        before[path] = files.contents(path);

    testing::FakeTerminal terminal;
    terminal.output_terminal = input.output_terminal;
    terminal.input_terminal = input.input_terminal;
    terminal.terminal_size = input.size;
    if (input.output_into_file)
        terminal.output_file_identity = files.identity("/W/FILE.DAT");
    OutputGuard guarded_files(files, terminal);
    Platform platform{input.arguments, guarded_files, terminal};
    const int status = input.tool == Tool::binary ? run_binary_tool(platform) : run_text_tool(platform);

    require(documented(status), "an exit status from the documented set");
    require(files.open_handles() == 0, "no file left open");
    require(!terminal.diverted || terminal.output.empty(), "nothing printed into the file standard output is");
    require(!input.output_into_file || files.contents("/W/FILE.DAT") == input.file, "the output's file is untouched");
    require(files.paths() == nodes, "no file created or removed");
    std::vector<std::string> changed;
    for (const auto& [path, original] : before) {
        if (files.contents(path) != original)
            changed.push_back(path);
    }
    if (status != 0) {
        require(changed.empty(), "a run that does not end normally leaves every file as it was");
        return;
    }
    require(changed.size() <= 1, "a normal run rewrites one file at most");
    if (changed.size() == 1) {
        const auto& path = changed.front();
        require(files.contents(path) == after_passes(input, before.at(path)),
                "the file is rewritten as its passes would rewrite it");
        require(path != "/W/twin.txt" && path != "/W/TWIN.TXT", "a case twin is never rewritten");
        const Text typed = typed_leaf(input);
        const std::string directory = path.substr(0, path.find_last_of('/') + 1);
        for (const auto& other : nodes) {
            const bool beside = other.starts_with(directory) && other.find('/', directory.size()) == std::string::npos;
            require(!beside || other == path || text_upper(other.substr(directory.size())) != typed,
                    "a cut name is never taken for another file whose name was typed");
        }
        return;
    }
    // Nothing changed: the passes left some file as it was (an empty one, or pens that undo
    // each other).
    require(std::ranges::any_of(before,
                                [&](const auto& entry) { return after_passes(input, entry.second) == entry.second; }),
            "a normal run that changed nothing had nothing to change");
}

} // namespace
} // namespace vrlx::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vrlx::fuzz::check_run(vrlx::fuzz::parsed(data, size));
    return 0;
}
