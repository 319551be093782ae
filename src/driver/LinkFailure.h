// How a step of the link fails, the one way for all of them: a note first on
// the error output (when there is one); code recorded in the run's status
// (when there is one); then either the run stops with stop, or the error
// line of code with text is printed and nothing more is done for the
// program module. A
// failure without code and stop was reported by the step itself.
#pragma once

#include <optional>
#include <string>

#include "driver/Context.h"
#include "driver/Diagnostics.h"
#include "driver/FatalStop.h"

namespace quarvel {
inline namespace driver {

struct LinkFailure {
  std::string note;
  std::optional<ErrCode> code;
  std::string text;
  std::optional<Stop> stop;
};

// A step answers the failure that ends the link, none when it went well.
using Step = std::optional<LinkFailure>;

// The failure of a step that said what went wrong itself.
LinkFailure AlreadyReported();
// The error line of code with text, after note.
LinkFailure ErrorLine(ErrCode code, std::string text, std::string note);
// The stop, recording code first when there is one, after note.
LinkFailure StopLink(Stop stop, std::optional<ErrCode> code = std::nullopt, std::string note = {});

// Reports failure as it says: the note, then the stop or the error line.
void Fail(Context& ctx, const LinkFailure& failure);

}  // namespace driver
}  // namespace quarvel
