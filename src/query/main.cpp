// quarvel-query: what quarvel finds of a program, for people and programs.
#include <iostream>

#include "objinfo/ObjectDirectories.h"
#include "platform/Environment.h"
#include "platform/Interrupt.h"
#include "query/QueryRun.h"

namespace {

// Each outcome ends in a status: a refused command line puts its message on std::cerr, help and
// version print to std::cout, and only a query reads the environment.
int Answer(int argc, char** argv) {
  using namespace quarvel;
  using namespace quarvel::query;
  // With argc 0 there is no program name to skip; starting at argv + 1 would then put the range's
  // start past its end.
  const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  const Expected<ParsedArgs> read = ParseQueryArgs(words);
  if (!read) {
    std::cerr << "quarvel-query: " << read.error().message
              << "\nRun 'quarvel-query --help' for the commands and options.\n";
    return kQueryFailed;
  }
  const ParsedArgs& parsed = *read;
  if (std::holds_alternative<HelpRequest>(parsed)) {
    std::cout << QueryUsage();
    return kQueryDone;
  }
  if (std::holds_alternative<VersionRequest>(parsed)) {
    std::cout << QueryVersion();
    return kQueryDone;
  }
  // Help and version have returned above; std::get throws if parsed holds another alternative.
  const QueryOptions& options = std::get<QueryOptions>(parsed);
  const platform::Environment env = platform::ReadEnvironment(argc > 0 ? argv[0] : "");
  return RunQuery(options, env, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quarvel;
  // Both calls come before Answer, so they cover the whole query.
  platform::InstallInterruptHandler();
  platform::IgnoreFileSizeSignal();
  return query::FinalStatus(Answer(argc, argv), std::cerr);
}
