// quarvel's numbered error and warning messages, the error status and the
// return code, as its console shows them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "driver/Context.h"
#include "driver/FatalStop.h"

namespace quarvel {
inline namespace driver {

// The codes of the message table: 0 to 15 are errors (error n sets bit n
// of the error status), 16 is no error, 17 a warning. The codes the linker
// does not raise keep their numbers and messages.
enum ErrCode : std::uint8_t {
  kErrCantOpenObj = 0,
  kErrObjInvalid = 1,
  kErrObjWrongVersion = 2,
  kErrBadKey = 3,
  kErrNoMemory = 4,
  kErrKeyMismatch = 5,
  kErrCantOpenOutput = 6,
  kErrNoSystemRTS = 7,
  kErrSymInvalid = 8,
  kErrSymBadKey = 9,
  kErrRealConflict = 10,
  kErrLongRealIEEE = 11,
  kErrInvalidArgs = 12,
  kErrAsFail = 13,
  kErrLdFail = 14,
  kErrUnclassified = 15,
  kNoError = 16,
  kWarnMutualImport = 17,
};

// The return codes of a run: nothing went wrong, an error, no memory.
inline constexpr int kReturnOk = 0;
inline constexpr int kReturnError = 5;
inline constexpr int kReturnFatal = 20;

// The message of a code.
std::string_view ErrorMessage(ErrCode code);

// Records code in diag: an error (0 to 15) sets its bit of the error
// status and raises the return code to at least 5 (20 for no memory); no
// error and the warning change nothing. The run records a code where it
// decides what happened (the verdict on discovery, a failed step, a stop),
// never as it prints the code's line.
void RecordError(Diagnostics& diag, ErrCode code);
// The code's line on the console: its prefix ("ERROR: " for an error,
// "Warning " for the warning), its message with text1 and text2 for its
// placeholders, a line end. Printing records nothing.
void PrintErr2(Context& ctx, ErrCode code, std::string_view text1, std::string_view text2);
void PrintErr(Context& ctx, ErrCode code, std::string_view text);
// Prints the code's message and a chain of names, from the first up to the
// one equal to name (all of them when none is): with verbose (-verbose)
// every name, otherwise the first and the last with a dot for each between.
void PrintErrML(Context& ctx, ErrCode code, std::span<const std::string_view> names,
                std::string_view name, bool verbose);
// Records code silently and stops with message (or the code's message);
// beside Assert of driver/FatalStop.h, the stop without a code.
void Assert(Context& ctx, bool condition, std::string_view message, ErrCode code,
            std::string_view where);
void PrintErrStatus(Context& ctx);

// The set bits of an error status, by the names of their errors, for the
// line after the closing one: "Can't Open Obj File (bit 0), Key Mismatch
// (bit 5)"; empty when none is set. An error's name is its message
// without its file and its closing "!".
std::string ErrStatusNames(std::uint32_t status);
// After the closing line, on the error output: "ErrStatus 0020: Key
// Mismatch (bit 5)"; nothing when no error bit is set.
void ExplainErrStatus(Context& ctx);

// The process exit code for a run: ReturnCode, but never 0 after a stop
// (20 then).
int ExitCodeFor(const Context& ctx, bool stopped);

}  // namespace driver
}  // namespace quarvel
