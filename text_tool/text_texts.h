// The text tool's fixed texts.
#pragma once

#include "legacy/build_identity.h"

#include <array>
#include <string_view>

namespace vrlx::text_tool {

inline constexpr BuildIdentity kBuildIdentity{"VLXT1-0", "940407", "950404", "HQTW B4N"};
// Where the failure report says a failure happened: a line number and the module name padded to 8.
inline constexpr std::string_view kFailurePlace = "line 0 of module VRLXT   ";

// Most usage and notice lines are the binary tool's too. Each tool keeps its lists whole, as one
// fixed text of its own that can be read and changed in one place.
inline constexpr std::array<std::string_view, 10> kUsageLines{
    "You have given me impropper information. Try again.",
    "I will encrypt (or decrypt) and OVERWRITE your original file. Backup accordingly",
    "Note that DOS does not really destroy a deleted file until it is overwritten",
    "Useage;->  VRLX E|D filename.ext pen1 [pen2 [pen3 [etc]]]",
    "where pen1 pen2 etc are one to ten personal encryption numbers each",
    "between  0.000000000000000000000000000000000000000000001401299 (1.401298E-45)",
    "and  340282356234567890123456789012345678901 (3.402823E+38)",
    "Quirks: Encrypt and Decrypt are NOT the same!  No commas allowed",
    "no embedded spaces allowed in exponential notation.  More info in VRLX.DOX",
    "Questions and fault reports: see README.md, which comes with these tools.",
};

inline constexpr std::array<std::string_view, 3> kNoticeBlock{
    "Your file is rewritten in place, block by block; no copy of it is kept.",
    "The cipher is a legacy format kept for old files, not modern cryptography.",
    "Further documentation in VRLX.DOX",
};

inline constexpr std::string_view kTextVersion = "Text version. Strips high bit, leaves control characters & space.";
inline constexpr std::string_view kTooManyPens = "Too many PENs. Encryption aborted.";
inline constexpr std::string_view kCannotFind = "Vorlix can't find ";
inline constexpr std::string_view kCannotUnderstand = "Vorlix can't understand ";
inline constexpr std::string_view kUnpardonableError = "You have committed unpardonable error #";

} // namespace vrlx::text_tool
