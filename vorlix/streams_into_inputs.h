// Standard output or error that writes into an input (`-o - F >> F`, `recover F >> F`,
// `2>> F`) would put the result, the report or the messages into the file being read or
// rewritten.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrlx {

struct VorlixPlatform;

// Refused before any input is read; when it is standard error, with nothing said, since saying
// it writes there. `output_remedy` tells where else to put what the run prints on standard
// output; nothing for a run that prints nothing there.
void refuse_streams_into_inputs(const std::vector<std::string>& inputs, std::optional<std::string_view> output_remedy,
                                VorlixPlatform& platform);

} // namespace vrlx
