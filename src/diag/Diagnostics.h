// Numbered error and warning messages, the error status and the return code.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/Context.h"
#include "support/Assertions.h"

namespace quarvel {

using ErrCode = std::uint8_t;

inline constexpr ErrCode kErrCantOpenObj = 0;
inline constexpr ErrCode kErrNoMemory = 4;
inline constexpr ErrCode kErrKeyMismatch = 5;
inline constexpr ErrCode kErrCantOpenOutput = 6;
inline constexpr ErrCode kErrInvalidArgs = 12;
inline constexpr ErrCode kErrAsFail = 13;
inline constexpr ErrCode kErrLdFail = 14;
inline constexpr ErrCode kErrUnclassified = 15;
inline constexpr ErrCode kNoError = 16;
inline constexpr ErrCode kWarnMutualImport = 17;

// The message of a code (0 to 17); empty for any other value.
std::string_view ErrorMessage(ErrCode code);

void ProcessErrorCode(Context& ctx, ErrCode code, bool print);
void PrintErr2(Context& ctx, ErrCode code, std::string_view text1, std::string_view text2);
void PrintErr(Context& ctx, ErrCode code, std::string_view text);
// Prints the code's message and the chain of names from the first up to the
// one equal to name (all of them when none is).
void PrintErrML(Context& ctx, ErrCode code, std::span<const std::string> names,
                std::string_view name);
// Records code silently and stops with message (or the code's message).
void Assert(Context& ctx, bool condition, std::string_view message, ErrCode code,
            std::string_view where);
void PrintErrStatus(Context& ctx);

// The process exit code for a run: ReturnCode, but never 0 after a stop.
int ExitCodeFor(const Context& ctx, bool stopped);

}  // namespace quarvel
