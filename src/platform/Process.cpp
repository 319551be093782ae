#include "platform/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Interrupt.h"

extern char** environ;

namespace quarvel::host {
namespace {

std::vector<char*> ArgumentVector(const std::string& program,
                                  const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// The search path of execvp when PATH is not set.
constexpr std::string_view kDefaultSearchPath = "/bin:/usr/bin";

std::string_view SearchPath() {
  const char* path = std::getenv("PATH");
  return path != nullptr ? std::string_view(path) : kDefaultSearchPath;
}

// Whether path names an executable regular file (a link to one counts), by
// the effective user and group, as exec judges it.
bool IsExecutableFile(const std::string& path) {
  struct stat status = {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

bool Exists(const std::string& path) {
  struct stat status = {};
  return ::stat(path.c_str(), &status) == 0;
}

extern "C" void OnChildEnded(int) {}

// While a child runs, the interrupt signals and SIGCHLD are blocked except
// inside WaitForSignal, so a signal cannot slip in between a look at the
// interrupt count and the wait: it stays pending and ends the wait at once.
// SIGCHLD gets a handler of its own meanwhile, so that the end of the child
// ends the wait (and an inherited SIG_IGN cannot make the child vanish
// before it is waited for). The destructor restores both.
class ChildSignals {
 public:
  ChildSignals() {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGCHLD);
    for (const int signal : kInterruptSignals) sigaddset(&blocked, signal);
    ::sigprocmask(SIG_BLOCK, &blocked, &original_);
    struct sigaction action = {};
    action.sa_handler = OnChildEnded;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NOCLDSTOP | SA_RESTART;
    ::sigaction(SIGCHLD, &action, &previousChild_);
    waiting_ = original_;
    sigdelset(&waiting_, SIGCHLD);
    for (const int signal : kInterruptSignals) sigdelset(&waiting_, signal);
  }
  ~ChildSignals() {
    ::sigaction(SIGCHLD, &previousChild_, nullptr);
    ::sigprocmask(SIG_SETMASK, &original_, nullptr);
  }
  ChildSignals(const ChildSignals&) = delete;
  ChildSignals& operator=(const ChildSignals&) = delete;

  // The mask the caller had, which the child starts with.
  const sigset_t& original() const { return original_; }
  void WaitForSignal() const { ::sigsuspend(&waiting_); }

 private:
  sigset_t original_;
  sigset_t waiting_;
  struct sigaction previousChild_ = {};
};

// The child starts with the caller's signal mask, not with the one blocked
// for the wait. A signal that this process catches is back at its default
// action in the child by exec itself; one that it ignores stays ignored.
class SpawnAttributes {
 public:
  explicit SpawnAttributes(const sigset_t& mask) {
    error_ = ::posix_spawnattr_init(&attr_);
    if (error_ == 0) error_ = ::posix_spawnattr_setsigmask(&attr_, &mask);
    if (error_ == 0) error_ = ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attr_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  const posix_spawnattr_t* get() const { return &attr_; }
  int error() const { return error_; }  // 0, or why the attributes could not be set

 private:
  posix_spawnattr_t attr_;
  int error_ = 0;
};

// Waits for the child, passing interrupts on: the first as the signal that
// came, any further one as SIGKILL. Answers the result of the last waitpid.
pid_t WaitForChild(pid_t pid, int& status, const ChildSignals& signals) {
  const int before = InterruptCount();
  int passedOn = 0;
  for (;;) {
    const pid_t waited = ::waitpid(pid, &status, WNOHANG);
    if (waited != 0 && !(waited < 0 && errno == EINTR)) return waited;
    const int arrived = InterruptCount() - before;
    if (arrived > passedOn) {
      ::kill(pid, passedOn == 0 && arrived == 1 ? LastInterruptSignal() : SIGKILL);
      passedOn = arrived;
    }
    signals.WaitForSignal();
  }
}

}  // namespace

std::string FindProgram(std::string_view program, std::string_view searchPath, int& error) {
  error = 0;
  if (program.empty()) {
    error = ENOENT;
    return {};
  }
  if (program.find('/') != std::string_view::npos) return std::string(program);
  bool seen = false;
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(searchPath.find(':', start), searchPath.size());
    std::string candidate(searchPath.substr(start, end - start));
    if (!candidate.empty() && candidate.back() != '/') candidate.push_back('/');
    candidate.append(program);
    if (IsExecutableFile(candidate)) return candidate;
    seen = seen || Exists(candidate);
    if (end == searchPath.size()) break;
    start = end + 1;
  }
  error = seen ? EACCES : ENOENT;
  return {};
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments) {
  ProcessResult result;
  const ChildSignals signals;
  if (Interrupted()) {
    result.error = "not started: the run was interrupted";
    return result;
  }
  int findError = 0;
  const std::string file = FindProgram(program, SearchPath(), findError);
  if (file.empty()) {
    result.error = std::strerror(findError);
    return result;
  }
  std::vector<char*> argv = ArgumentVector(program, arguments);
  const SpawnAttributes attributes(signals.original());
  pid_t pid = -1;
  const int spawnError =
      attributes.error() != 0
          ? attributes.error()
          : ::posix_spawn(&pid, file.c_str(), nullptr, attributes.get(), argv.data(), environ);
  if (spawnError != 0) {
    result.error = std::strerror(spawnError);
    return result;
  }
  result.started = true;
  int status = 0;
  if (WaitForChild(pid, status, signals) < 0) {
    result.error = std::string("wait failed: ") + std::strerror(errno);
    result.exitCode = -1;
    return result;
  }
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
    result.exitCode = 128 + result.signal;
    result.error = std::string("killed by signal ") + std::to_string(result.signal) + " (" +
                   ::strsignal(result.signal) + ")";
  }
  return result;
}

}  // namespace quarvel::host
