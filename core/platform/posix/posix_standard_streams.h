// Standard input, output and error through the POSIX descriptors 0, 1 and 2.
#pragma once

#include "core/platform/standard_streams.h"

namespace vrlx {

class PosixStandardStreams final : public StandardStreams {
public:
    bool is_terminal(StandardStream stream) override;
    std::optional<int> error_columns() override;
    std::optional<StandardInputFile> input_file() override;
    std::optional<FileIdentity> file_behind(StandardStream stream) override;
    TransferResult read_input(std::span<std::uint8_t> buffer) override;
    StreamWrite write_output(std::span<const std::uint8_t> bytes) override;
    void write_error(std::string_view text) override;
};

} // namespace vrlx
