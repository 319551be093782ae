#include "support/Debugging.h"

#include <istream>
#include <ostream>

#include "support/TextTokens.h"

namespace quarvel {
inline namespace support {
namespace {
constexpr int kLinesPerPage = 51;
constexpr std::size_t kBodyMax = 256;
constexpr std::size_t kTraceBuffer = 257;
}  // namespace

Debugging::Debugging(std::istream* answers, std::ostream& trace, std::string programName,
                     std::function<void(Stop)> halt)
    : answers_(answers),
      trace_(trace),
      programName_(std::move(programName)),
      halt_(std::move(halt)) {}

void Debugging::DebugOn() { on_ = true; }

// Off closes the trace window; the next trace line after DebugOn opens it
// again, under its title.
void Debugging::DebugOff() {
  on_ = false;
  windowOpen_ = false;
}

void Debugging::Debug(std::string_view message, std::int32_t value) {
  if (!on_) return;
  if (!windowOpen_) {
    trace_ << programName_ << " Debugging\n";
    windowOpen_ = true;
  } else if (line_ == 0) {
    trace_ << '\f';  // a new page of the window
  }
  trace_ << message << ConvertInteger(value, 10) << '\n';
  line_ = (line_ + 1) % kLinesPerPage;
}

std::string Debugging::Visible(std::string_view message) {
  std::string body;
  for (const char ch : message) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 1 && c <= 31) || c > 126) {
      body += "<" + ConvertOctal(c, 0) + "C>";
    } else {
      body.push_back(ch);
    }
  }
  return body.substr(0, kBodyMax);
}

// The answer from the terminal: its first letter counts; none, the end of
// input or any other answer is Cont.
Debugging::Answer Debugging::Ask() {
  if (answers_ == nullptr) return Answer::Cont;
  trace_ << "[Cont|Halt|Off]? " << std::flush;
  std::string line;
  if (!std::getline(*answers_, line)) return Answer::Cont;
  const auto first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return Answer::Cont;
  switch (UpperAscii(line[first])) {
    case 'H':
      return Answer::Halt;
    case 'O':
      return Answer::Off;
    default:
      return Answer::Cont;
  }
}

void Debugging::DebugPause(std::string_view message, std::int32_t value) {
  Debug(message, value);
  if (!on_) return;
  const std::string title =
      (ConvertInteger(value, 0) + "   " + programName_ + " DebugPause").substr(0, 82);
  trace_ << title << '\n' << Visible(message) << '\n';
  switch (Ask()) {
    case Answer::Halt:
      if (halt_) halt_(Stop{"Ending", "Debugging.DebugPause"});
      break;
    case Answer::Off:
      DebugOff();
      break;
    case Answer::Cont:
      break;
  }
}

// The trace's text is made only while the trace is on: the walk passes
// an exit for every module it reads.
void DebugEnter(Debugging& debug, std::string_view name) {
  if (!debug.IsOn()) return;
  debug.DebugPause(ConstructName(name, " ENTER").substr(0, kTraceBuffer), 0);
}

void DebugExit(Debugging& debug, std::string_view name) {
  if (!debug.IsOn()) return;
  debug.DebugPause(ConstructName(name, " EXIT").substr(0, kTraceBuffer), 0);
}

}  // namespace support
}  // namespace quarvel
