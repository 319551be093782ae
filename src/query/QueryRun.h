// One run of quarvel-query: discovery from the program's roots exactly as
// the link finds them, then the view its command asks for, on standard
// output or in the file of -o.
#pragma once

#include <iosfwd>
#include <optional>
#include <string_view>

#include "platform/Environment.h"
#include "query/QueryArgs.h"

namespace quarvel::query {

// Exit statuses: done; rebuild found something to recompile, or size a
// budget exceeded; an error; an
// interrupt, plus its signal number (130 for SIGINT, 143 for SIGTERM, 129
// for SIGHUP, 131 for SIGQUIT, as a
// shell gives for a command that the signal ended).
inline constexpr int kQueryDone = 0;
inline constexpr int kQueryNeedsRebuild = 1;
inline constexpr int kQueryOverBudget = 1;
inline constexpr int kQueryFailed = 2;
inline constexpr int kQueryInterrupted = 128;

// The command of a name on the command line; none for a word that names
// no command.
std::optional<Command> CommandNamed(std::string_view word);

// The run of a command. An interrupt (platform/Interrupt.h) ends it at the
// next step: its temporary files are removed and the output file of -o is
// left as it was.
int RunQuery(const QueryOptions& options, const platform::Environment& env, std::ostream& out,
             std::ostream& err);

// The exit status of a run that answered status: once an interrupt has
// arrived, at any moment of the run, the interrupt's status, said on err.
int FinalStatus(int status, std::ostream& err);

}  // namespace quarvel::query
