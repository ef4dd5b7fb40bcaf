// Small, well-formed files of the types that carry their own checksums, made with zlib: the
// fixtures of the checksum tests, built where they are used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vrlx::testing {

// A gzip member of `content`, without a stored name.
std::vector<std::uint8_t> gzip_file(const std::vector<std::uint8_t>& content);
// A PNG signature, a header chunk, `data` as one IDAT chunk, and the end chunk.
std::vector<std::uint8_t> png_file(const std::vector<std::uint8_t>& data);
// A ZIP of two entries, the first stored and the second deflated with its CRC and sizes in a
// data descriptor (as streaming writers make them), then the central directory.
std::vector<std::uint8_t> zip_file(const std::vector<std::uint8_t>& stored, const std::vector<std::uint8_t>& deflated);

} // namespace vrlx::testing
