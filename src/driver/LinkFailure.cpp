/*
 * Builds the failures that link steps answer and reports them in Fail, where the fields that are
 * set decide what happens.
 */
#include "driver/LinkFailure.h"

#include <ostream>

namespace quarvel {
inline namespace driver {

// With every field empty, Fail prints and records nothing.
LinkFailure AlreadyReported() { return {}; }

LinkFailure ErrorLine(ErrCode code, std::string text, std::string note) {
  return {std::move(note), code, std::move(text), std::nullopt};
}

LinkFailure StopLink(Stop stop, std::optional<ErrCode> code, std::string note) {
  return {std::move(note), code, {}, std::move(stop)};
}

void Fail(Context& ctx, const LinkFailure& failure) {
  if (!failure.note.empty()) ctx.channels.err << failure.note << '\n';
  if (failure.code) RecordError(ctx.diag, *failure.code);
  // Halt throws, so the code must be recorded before it, and the error line below is reached only
  // without a stop.
  if (failure.stop) Halt(*failure.stop);
  if (failure.code) PrintErr(ctx, *failure.code, failure.text);
}

}  // namespace driver
}  // namespace quarvel
