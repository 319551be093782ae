// One run of quarvel-query: discovery from the program's roots exactly as
// the link finds them, then the view its command asks for, on standard
// output or in the file of -o.
#pragma once

#include <iosfwd>

#include "platform/Host.h"
#include "query/QueryArgs.h"

namespace quarvel::query {

// Exit statuses: done; rebuild found something to recompile; an error.
inline constexpr int kQueryDone = 0;
inline constexpr int kQueryNeedsRebuild = 1;
inline constexpr int kQueryFailed = 2;

int RunQuery(const QueryOptions& options, const host::Environment& env, std::ostream& out,
             std::ostream& err);

}  // namespace quarvel::query
