/*
 * Records three streams as one list of pieces and replays it in Release, where the link's outcome
 * decides which pieces reach the real console.
 */
#include "driver/HeldConsole.h"

namespace quarvel {
inline namespace driver {

HeldConsole::HeldConsole(std::ostream& out, std::ostream& err) : realOut_(out), realErr_(err) {}

HeldConsole::Recorder::int_type HeldConsole::Recorder::overflow(int_type c) {
  // An eof carries no character to record; not_eof answers a value that the stream does not take
  // for a failure.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  console_.Record(stream_, &byte, 1);
  return c;
}

std::streamsize HeldConsole::Recorder::xsputn(const char* text, std::streamsize count) {
  if (count > 0) console_.Record(stream_, text, static_cast<std::size_t>(count));
  return count;
}

void HeldConsole::Record(Stream stream, const char* text, std::size_t count) {
  // A piece grows until the stream changes: "a" and "b" on out, then "c" on err, make two pieces,
  // "ab" and "c".
  if (record_.empty() || record_.back().stream != stream) record_.push_back({stream, {}});
  record_.back().text.append(text, count);
}

void HeldConsole::Release(bool linked) {
  for (const Piece& piece : record_) {
    if (piece.stream == Stream::Out) {
      if (!linked) realOut_ << piece.text << std::flush;
    } else if (piece.stream == Stream::Err || !linked) {
      // The flush after each piece keeps the recorded order when both outputs share one terminal.
      realErr_ << piece.text << std::flush;
    }
  }
  record_.clear();
}

}  // namespace driver
}  // namespace quarvel
