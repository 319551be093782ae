#include "platform/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/Interrupt.h"
#include "platform/ProgramSearch.h"
#include "platform/ToolDir.h"
#include "support/ScopeExit.h"

extern char** environ;

namespace quarvel {
inline namespace platform {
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

// The pipe through which a child tells why its exec failed. Both ends are
// closed on exec, so the parent reads end of file once the program runs,
// and the errno of the failed exec otherwise.
class ExecReport {
 public:
  ExecReport() {
    if (::pipe2(fds_, O_CLOEXEC) != 0) error_ = errno;
  }
  ~ExecReport() {
    for (const int fd : fds_)
      if (fd >= 0) ::close(fd);
  }
  ExecReport(const ExecReport&) = delete;
  ExecReport& operator=(const ExecReport&) = delete;

  int error() const { return error_; }  // 0, or why the pipe could not be made

  // In the child, after the exec failed (async-signal-safe).
  void Send(int error) const {
    [[maybe_unused]] const ssize_t written = ::write(fds_[1], &error, sizeof error);
  }

  // In the parent, after the fork: 0 once the child runs the program, the
  // exec's errno when it could not.
  int Receive() {
    ::close(fds_[1]);
    fds_[1] = -1;
    int error = 0;
    ssize_t got = ::read(fds_[0], &error, sizeof error);
    while (got < 0 && errno == EINTR) got = ::read(fds_[0], &error, sizeof error);
    return got == sizeof error ? error : 0;
  }

 private:
  int fds_[2] = {-1, -1};
  int error_ = 0;
};

// The end of a child that could not run the program: the parent learns why.
[[noreturn]] void AbandonChild(const ExecReport& report, int error) {
  report.Send(error);
  ::_exit(127);
}

// The child between fork and exec, where only async-signal-safe calls may
// be made. Every signal this process catches is set back to its default
// action before the mask is lifted, so that a signal arriving before the
// exec acts on the child as on the program; SIGXFSZ is at its default
// action too, so the tool behaves as when started from a shell, even when
// this process ignores it. Any other ignored signal stays ignored. On Linux
// the child gets SIGKILL when this process ends, so that a tool never runs
// on without it; a parent that ended before that was set ends the child at
// once.
[[noreturn]] void ExecChild(const char* file, char* const argv[], const sigset_t& mask,
                            pid_t parent, int errorFd, std::span<const int> directories,
                            const ExecReport& report) {
  if (errorFd >= 0 && ::dup2(errorFd, STDERR_FILENO) < 0) AbandonChild(report, errno);
  // Each directory first above the descriptors it is to take, so that none
  // is closed by the move of another; then into its place, open on exec.
  const int above = kChildDirectoryFd + static_cast<int>(directories.size());
  for (std::size_t i = 0; i < directories.size(); ++i) {
    const int moved = ::fcntl(directories[i], F_DUPFD_CLOEXEC, above);
    if (moved < 0 || ::dup2(moved, kChildDirectoryFd + static_cast<int>(i)) < 0)
      AbandonChild(report, errno);
  }
  struct sigaction byDefault = {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction current = {};
    if (::sigaction(signal, nullptr, &current) != 0) continue;
    if (signal == SIGXFSZ || (current.sa_handler != SIG_IGN && current.sa_handler != SIG_DFL))
      ::sigaction(signal, &byDefault, nullptr);
  }
#ifdef __linux__
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) AbandonChild(report, errno);
  if (::getppid() != parent) ::_exit(127);
#else
  static_cast<void>(parent);
#endif
  ::sigprocmask(SIG_SETMASK, &mask, nullptr);
  ::execve(file, argv, environ);
  AbandonChild(report, errno);
}

// Starts file as a child with argv, its standard error on errorFd unless
// that is -1; sets pid and answers 0, or answers the errno of the fork or
// the exec when the program could not be started (a child whose exec failed
// has been waited for).
int StartChild(const std::string& file, std::vector<char*>& argv, const ChildSignals& signals,
               int errorFd, std::span<const int> directories, pid_t& pid) {
  ExecReport report;
  if (report.error() != 0) return report.error();
  const pid_t parent = ::getpid();
  pid = ::fork();
  if (pid < 0) return errno;
  if (pid == 0) {
    ExecChild(file.c_str(), argv.data(), signals.original(), parent, errorFd, directories, report);
  }
  const int execError = report.Receive();
  if (execError != 0) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  return execError;
}

// Waits for the child, passing interrupts on: the first as the signal that
// came (SignalForChild), any further one as SIGKILL. Answers the result of the last waitpid.
pid_t WaitForChild(pid_t pid, int& status, const ChildSignals& signals) {
  const int before = InterruptCount();
  int passedOn = 0;
  for (;;) {
    const pid_t waited = ::waitpid(pid, &status, WNOHANG);
    if (waited != 0 && !(waited < 0 && errno == EINTR)) return waited;
    const int arrived = InterruptCount() - before;
    if (arrived > passedOn) {
      ::kill(pid, passedOn == 0 && arrived == 1 ? SignalForChild(LastInterruptSignal()) : SIGKILL);
      passedOn = arrived;
    }
    signals.WaitForSignal();
  }
}

}  // namespace

std::string ProgramEnd::SignalText() const {
  if (signal == 0) return {};
  return "killed by signal " + std::to_string(signal) + " (" + ::strsignal(signal) + ")";
}

Expected<ProgramEnd> RunProgram(const std::string& program,
                                const std::vector<std::string>& arguments,
                                std::string_view searchPath, const std::string& errorFile,
                                std::span<const int> directories) {
  const auto fail = [&program](std::string why, int errnum = 0) {
    return SystemError(program, std::move(why), errnum);
  };
  const ChildSignals signals;
  if (Interrupted()) {
    Error notStarted = fail("not started: the run was interrupted");
    notStarted.interrupted = true;
    return notStarted;
  }
  const Expected<std::string> file = FindExecutable(program, searchPath);
  if (!file) return fail(file.error().message, file.error().errnum);
  // The error file is made here rather than in the child, so that a file
  // that cannot be made is told as such, never as a program that cannot be
  // run.
  const int errorFd =
      errorFile.empty()
          ? -1
          : ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (!errorFile.empty() && errorFd < 0)
    return fail("cannot open its error file " + errorFile + ": " + std::strerror(errno));
  const ScopeExit closeErrorFile([errorFd] {
    if (errorFd >= 0) ::close(errorFd);
  });
  std::vector<char*> argv = ArgumentVector(program, arguments);
  pid_t pid = -1;
  if (const int startError = StartChild(*file, argv, signals, errorFd, directories, pid);
      startError != 0) {
    return fail(std::strerror(startError), startError);
  }
  int status = 0;
  if (WaitForChild(pid, status, signals) < 0) {
    return fail(std::string("wait failed: ") + std::strerror(errno));
  }
  ProgramEnd end;
  if (WIFEXITED(status)) {
    end.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    end.signal = WTERMSIG(status);
    end.status = 128 + end.signal;
  }
  return end;
}

}  // namespace platform
}  // namespace quarvel
