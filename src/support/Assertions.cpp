#include "support/Assertions.h"

#include <iostream>

#include "platform/Host.h"
#include "platform/Interrupt.h"

namespace quarvel {
namespace {

constexpr std::size_t kTitleBuffer = 134;
constexpr std::size_t kNamePart = 34;
constexpr std::size_t kBodyMax = 134;

// "src/driver/Quarvel.cpp" -> "Quarvel"
std::string ModuleOf(std::string_view file) {
  const auto slash = file.find_last_of('/');
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  file = file.substr(0, file.find('.'));
  return std::string(file.substr(0, kNamePart));
}

// "void quarvel::ProcessArgs(quarvel::Context&)" -> "ProcessArgs"
std::string ProcedureOf(std::string_view function) {
  function = function.substr(0, function.find('('));
  const auto colon = function.find_last_of(": ");
  if (colon != std::string_view::npos) function.remove_prefix(colon + 1);
  return std::string(function.substr(0, kNamePart));
}

}  // namespace

std::string AssertionTitle(const CallSite& where) {
  std::string title = "Assertion " + host::ProgramName().substr(0, kTitleBuffer) + " at " +
                      ModuleOf(where.file) + "." + ProcedureOf(where.function);
  return title.substr(0, kTitleBuffer);
}

std::string AssertionBody(std::string_view message, std::size_t titleLength) {
  std::string body(message.substr(0, kBodyMax));
  while (body.size() < 132 && body.size() < titleLength + 15) body.push_back(' ');
  return body;
}

void StopIfInterrupted() {
  if (host::Interrupted()) throw InterruptStop();
}

void Halt(std::string_view message, const CallSite& where) {
  const std::string title = AssertionTitle(where);
  std::cerr << title << '\n' << AssertionBody(message, title.size()) << '\n' << std::flush;
  throw FatalStop(std::string(message));
}

}  // namespace quarvel
