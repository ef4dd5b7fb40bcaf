// VRLXT: the binary tool's line with a mode word, a masked echo, a trapped file check and
// pens folded to their magnitudes.
#include "text_tool/text_tool.h"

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
#include "legacy/failure_trap.h"
#include "legacy/legacy_rewrite.h"
#include "legacy/pen_words.h"
#include "legacy/program_end.h"
#include "text_tool/command_echo.h"
#include "text_tool/text_texts.h"

#include <cstdint>

namespace vrlx {

using namespace text_tool;

int run_text_tool(Platform& platform, SweepSizes sizes)
{
    Console console(platform.terminal);
    BlockFile files(platform.file_system);
    try {
        console.clear_display();
        print_banner(console, kBuildIdentity);
        const CommandTail command_tail(platform.arguments);
        console.print_text(kTextVersion, LineEnd::with);
        console.print_text(mask_pens(command_tail.text()), LineEnd::with);

        Text working = text_trim_leading(text_trim_trailing(command_tail.text()));
        int blank = text_find(working, " ");
        if (blank <= 1) {
            print_lines(console, kUsageLines);
            return kExitRefused;
        }
        const Text mode = text_upper(text_left(working, 1));
        working = text_trim_leading(text_right(working, text_length(working) - blank));
        blank = text_find(working, " ");
        if (!(blank > 1 && (text_compare(mode, "E") == 0 || text_compare(mode, "D") == 0))) {
            print_lines(console, kUsageLines);
            return kExitRefused;
        }
        const Text file_name = text_left(working, blank);

        FailureTrap trap;
        if (trap.catches([&] { files.open_input(file_name, 1); })) {
            const std::int16_t number = trap.failure_number();
            if (number == kFailureFileNotFound) {
                console.print_text(kCannotFind, LineEnd::without);
                console.print_text(file_name, LineEnd::with);
            } else if (number == kFailureBadFileName) {
                console.print_text(kCannotUnderstand, LineEnd::without);
                console.print_text(file_name, LineEnd::with);
            } else {
                console.print_text(kUnpardonableError, LineEnd::without);
                console.print_text(text_join(format_integer(number), " "), LineEnd::with);
            }
            return number;
        }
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
            pens.add(*pen_for_run(CipherFormat::text, to_single(read_number(words.next()))));
        } while (!words.done());

        const RunKind kind{CipherFormat::text, text_compare(mode, "E") == 0 ? Direction::encrypt : Direction::decrypt};
        return rewrite_legacy_file(console, files, platform, file_name, checked, kind, pens, kNoticeBlock,
                                   *make_stretch_transform(kind, pens), sizes);
    } catch (const RunTimeFailure& failure) {
        return end_after_failure(console, files, platform.terminal, kFailurePlace, failure);
    }
}

} // namespace vrlx
