// VRLX: one straight line from the banner to the last pass; the one catch ends a failed run.
#include "binary_tool/binary_tool.h"

#include "binary_tool/binary_texts.h"
#include "ciphers/run_kind.h"
#include "core/console/console.h"
#include "core/failures/run_time_failure.h"
#include "core/files/block_file.h"
#include "core/keys/pen_list.h"
#include "core/numbers/number_reader.h"
#include "core/numbers/single_conversion.h"
#include "core/numbers/single_format.h"
#include "core/platform/platform.h"
#include "core/text/command_tail.h"
#include "core/text/text_ops.h"
#include "legacy/failure_report.h"
#include "legacy/legacy_rewrite.h"
#include "legacy/pen_words.h"
#include "legacy/program_end.h"

#include <optional>

namespace vrlx {

using namespace binary_tool;

int run_binary_tool(Platform& platform, SweepSizes sizes)
{
    Console console(platform.terminal);
    BlockFile files(platform.file_system);
    try {
        console.clear_display();
        print_banner(console, kBuildIdentity);

        const CommandTail command_tail(platform.arguments);
        Text working = text_trim_leading(text_trim_trailing(command_tail.text()));
        const int blank = text_find(working, " ");
        if (blank <= 1) {
            print_lines(console, kUsageLines);
            return kExitRefused;
        }
        const Text file_name = text_left(working, blank);

        files.open_input(file_name, 1);
        // The run rewrites the file found here, whatever the name comes to mean meanwhile.
        const FoundFile checked = files.found(1);
        files.close_all();

        PenWords words(text_right(working, text_length(working) - blank));
        PenList pens;
        do {
            if (pens.count() == PenList::kCapacity) {
                console.print_text(kTooManyPens, LineEnd::with);
                return kExitRefused;
            }
            const float typed = to_single(read_number(words.next()));
            const std::optional<float> pen = pen_for_run(CipherFormat::binary, typed);
            if (!pen) {
                console.print_text(kIllegalPen, LineEnd::without);
                console.print_text(text_join(format_single(typed), " "), LineEnd::with);
                return kExitRefused;
            }
            pens.add(*pen);
        } while (!words.done());

        const RunKind kind{CipherFormat::binary};
        return rewrite_legacy_file(console, files, platform, file_name, checked, kind, pens, kNoticeBlock,
                                   *make_stretch_transform(kind, pens), sizes);
    } catch (const RunTimeFailure& failure) {
        return end_after_failure(console, files, platform.terminal, kFailurePlace, failure);
    }
}

} // namespace vrlx
