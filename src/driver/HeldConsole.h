// The console of a quiet link (QUARVEL_QUIET=1), held back until the run
// knows how it ended: standard output, the error output, and the tools'
// warnings about quarvel's own text, kept in one record in the order they
// were written. A link that succeeded then shows only its error output
// without those warnings; any other run shows everything, in that order, as
// a run that is not quiet would have shown it.
#pragma once

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace quarvel {
inline namespace driver {

class HeldConsole {
 public:
  // out and err: the console that Release writes to.
  HeldConsole(std::ostream& out, std::ostream& err);
  HeldConsole(const HeldConsole&) = delete;
  HeldConsole& operator=(const HeldConsole&) = delete;

  // The streams that hold what the run writes.
  std::ostream& out() { return out_; }
  std::ostream& err() { return err_; }
  std::ostream& toolNoise() { return noise_; }

  // Writes what was held and forgets it: after a link that succeeded, the
  // error output alone; otherwise all of it, the warnings as error output.
  void Release(bool linked);

 private:
  enum class Stream : std::uint8_t { Out, Err, Noise };
  struct Piece {
    Stream stream;
    std::string text;
  };
  // A stream buffer that appends what it is given to the record, marked
  // with its stream; it buffers nothing of its own.
  class Recorder : public std::streambuf {
   public:
    Recorder(HeldConsole& console, Stream stream) : console_(console), stream_(stream) {}

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;

   private:
    HeldConsole& console_;
    Stream stream_;
  };
  void Record(Stream stream, const char* text, std::size_t count);

  std::ostream& realOut_;
  std::ostream& realErr_;
  std::vector<Piece> record_;
  Recorder outBuffer_{*this, Stream::Out};
  Recorder errBuffer_{*this, Stream::Err};
  Recorder noiseBuffer_{*this, Stream::Noise};
  std::ostream out_{&outBuffer_};
  std::ostream err_{&errBuffer_};
  std::ostream noise_{&noiseBuffer_};
};

}  // namespace driver
}  // namespace quarvel
