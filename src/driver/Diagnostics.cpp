/*
 * Maps error codes to console text, to bits of the run's error status and to its exit code.
 * RecordError is what changes the status; the print functions just write, so a caller that wants
 * both must call both. Assert joins a record to a stop, and the closing functions read the status
 * back as hexadecimal, as names or as an exit code.
 */
#include "driver/Diagnostics.h"

#include <array>
#include <ostream>

#include "driver/FatalStop.h"
#include "support/TextTokens.h"

namespace quarvel {
inline namespace driver {
namespace {

// Indexed by code, so entries keep their places; the empty one at 16 stands for no error and holds
// the warning at 17.
constexpr std::array<std::string_view, 18> kErrorTable = {
    "Can't Open Obj File '%s'!",
    "Obj File '%s' is Invalid!",
    "Obj File '%s' Wrong Version!",
    "Module '%s' Has Bad Key!",
    "Not Enough Memory To Continue!",
    "Key Mismatch",
    "Can't Open Output File '%s'!",
    "Module 'SystemRTS' Not Imported!",
    "Sym File '%s' is Invalid!",
    "Sym File '%s' Has Bad key!",
    "Conflicting REAL implementations!",
    "LONGREAL requires IEEE REAL!",
    "Invalid Args",
    "as Fail",
    "ld Fail",
    "Quarvel unclassified error",
    "",
    "MutualImport:",
};

bool IsError(ErrCode code) { return code < kNoError; }

constexpr std::uint32_t kErrorBits = 0xFFFF;

// The code must be below 32 for the shift to be defined; both callers pass 0 to 15.
std::uint32_t Bit(ErrCode code) { return 1u << code; }

}  // namespace

std::string_view ErrorMessage(ErrCode code) {
  return code < kErrorTable.size() ? kErrorTable[code] : std::string_view{};
}

// Errors accumulate. Code 5 gives status 0x0020 and return code 5; code 4 after it gives 0x0030
// and 20, and a later code 5 leaves the 20 in place.
void RecordError(Diagnostics& diag, ErrCode code) {
  if (!IsError(code)) return;
  diag.ErrStatus |= Bit(code);
  const int atLeast = code == kErrNoMemory ? kReturnFatal : kReturnError;
  if (diag.ReturnCode < atLeast) diag.ReturnCode = atLeast;
}

namespace {

void PrintPrefix(Context& ctx, ErrCode code) {
  if (IsError(code)) {
    ctx.channels.out << "ERROR: ";
  } else if (code > kNoError) {
    ctx.channels.out << "Warning ";
  }
}

}  // namespace

void PrintErr2(Context& ctx, ErrCode code, std::string_view text1, std::string_view text2) {
  PrintPrefix(ctx, code);
  const std::string_view message = ErrorMessage(code);
  std::size_t start = 0;
  int argument = 0;
  // Searches the message alone, so a "%s" inside text1 or text2 is printed as it stands. A third
  // placeholder would print as nothing.
  for (auto at = message.find("%s"); at != std::string_view::npos; at = message.find("%s", start)) {
    ctx.channels.out << message.substr(start, at - start);
    if (argument == 0) ctx.channels.out << text1;
    if (argument == 1) ctx.channels.out << text2;
    start = at + 2;
    ++argument;
  }
  ctx.channels.out << message.substr(start) << '\n';
}

void PrintErr(Context& ctx, ErrCode code, std::string_view text) { PrintErr2(ctx, code, text, {}); }

void PrintErrML(Context& ctx, ErrCode code, std::span<const std::string_view> names,
                std::string_view name, bool verbose) {
  PrintPrefix(ctx, code);
  ctx.channels.out << ErrorMessage(code);
  bool printing = false;
  bool firstDot = true;
  bool found = false;
  // The loop ends once the matching name is printed. For A, B, C, D with name D the short form is
  // " A .. D"; if none matches, the last name becomes a dot as well: " A ...".
  for (auto entry = names.begin(); !found && entry != names.end(); ++entry) {
    found = *entry == name;
    if (!printing || found || verbose) {
      ctx.channels.out << ' ' << *entry;
      printing = true;
    } else {
      if (firstDot) {
        ctx.channels.out << ' ';
        firstDot = false;
      }
      ctx.channels.out << '.';
    }
  }
  ctx.channels.out << '\n';
}

void Assert(Context& ctx, bool condition, std::string_view message, ErrCode code,
            std::string_view where) {
  if (condition) return;
  // Must come before Halt, so that the exit code and the status line reflect the error.
  RecordError(ctx.diag, code);
  Halt(message.empty() ? ErrorMessage(code) : message, where);
}

// Writes no line end; at least four digits are shown.
void PrintErrStatus(Context& ctx) {
  ctx.channels.out << "ErrStatus: " << ConvertHex(ctx.diag.ErrStatus & kErrorBits, 4);
}

std::string ErrStatusNames(std::uint32_t status) {
  std::string names;
  for (std::uint8_t bit = 0; bit < kNoError; ++bit) {
    if ((status & Bit(static_cast<ErrCode>(bit))) == 0) continue;
    std::string name(ErrorMessage(static_cast<ErrCode>(bit)));
    // Five characters go, the leading blank included, so "Obj File '%s' is Invalid!" becomes "Obj
    // File is Invalid" once the "!" is dropped.
    if (const auto at = name.find(" '%s'"); at != std::string::npos) name.erase(at, 5);
    if (name.ends_with('!')) name.pop_back();
    if (!names.empty()) names += ", ";
    names += name + " (bit " + std::to_string(bit) + ")";
  }
  return names;
}

void ExplainErrStatus(Context& ctx) {
  const std::uint32_t status = ctx.diag.ErrStatus & kErrorBits;
  if (status == 0) return;
  // Flushed first so that the closing line comes out ahead of this one when both streams share a
  // console.
  ctx.channels.out.flush();
  ctx.channels.err << "ErrStatus " << ConvertHex(status, 4) << ": " << ErrStatusNames(status)
                   << '\n';
}

// A stop after an ordinary error keeps its 5; a stop with nothing recorded gives 20.
int ExitCodeFor(const Context& ctx, bool stopped) {
  return stopped && ctx.diag.ReturnCode == kReturnOk ? kReturnFatal : ctx.diag.ReturnCode;
}

}  // namespace driver
}  // namespace quarvel
