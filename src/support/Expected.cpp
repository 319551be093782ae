#include "support/Expected.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace quarvel {
inline namespace support {

// A misused Expected is a fault of the program, not of the run: like a
// failed assert, it is told straight on file descriptor 2, past the run's
// channels, and the process ends at once.
void AbortMisusedExpected(const char* what, const Error* error) {
  std::string line = "quarvel: ";
  line += what;
  if (error != nullptr) line += ": " + error->Text();
  line += '\n';
  for (std::size_t done = 0; done < line.size();) {
    const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  std::abort();
}

}  // namespace support
}  // namespace quarvel
