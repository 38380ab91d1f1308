#include "io/process_guard.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <string>

#include "messages/messages.h"

#ifndef _WIN32
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cstring>
#endif

namespace fdpreserve {

namespace {

// A handler may read these: lock-free atomics are safe in one.
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
std::atomic<int> guarded_descriptor{-1};
std::atomic<std::uint64_t> guarded_cut_point{0};
std::atomic<bool> pipe_broken{false};

#ifndef _WIN32
bool handlers_installed = false;  // set once, before any handler can run
bool pipe_taken_over = false;     // SIGPIPE was left to its default and is now ignored
pthread_t guarded_thread;

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The handler's messages, in the messages' language, made by
// guard_process() before any handler can run.
std::string ending_messages[std::size(kEndingSignals)];

const char* ending_message(int signal) {
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
    if (kEndingSignals[i] == signal) return ending_messages[i].c_str();
  return ending_messages[0].c_str();
}

// Only async-signal-safe calls: ftruncate, write, signal, raise,
// pthread_self, pthread_kill.
extern "C" void end_by_signal(int signal) {
  const int saved_errno = errno;
  if (!pthread_equal(pthread_self(), guarded_thread)) {
    // The thread that writes the report must not be running while its
    // file is cut: it takes the signal itself.
    pthread_kill(guarded_thread, signal);
    errno = saved_errno;
    return;
  }
  if (const int descriptor = guarded_descriptor.load(); descriptor >= 0) {
    const auto cut_point = static_cast<off_t>(guarded_cut_point.load());
    while (ftruncate(descriptor, cut_point) != 0 && errno == EINTR) {
    }
  }
  const char* message = ending_message(signal);
  for (std::size_t size = std::strlen(message); size > 0;) {
    const ssize_t count = write(STDERR_FILENO, message, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    message += count;
    size -= static_cast<std::size_t>(count);
  }
  // Blocked while this handler runs, the signal ends the process as soon
  // as it returns, and the parent sees it ended by that signal.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void open_closed_standard_descriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", descriptor == 0 ? O_WRONLY : O_RDONLY);
    if (opened >= 0 && opened != descriptor) {
      dup2(opened, descriptor);
      close(opened);
    }
  }
}

bool is_ignored(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

sigset_t ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kEndingSignals) sigaddset(&set, signal);
  return set;
}
#endif

}  // namespace

void guard_process() {
#ifndef _WIN32
  open_closed_standard_descriptors();
  std::signal(SIGXFSZ, SIG_IGN);
  guarded_thread = pthread_self();
  ending_messages[0] = "fdpreserve: " + std::string(tr("terminated by SIGTERM")) + "\n";
  ending_messages[1] = "fdpreserve: " + std::string(tr("interrupted by SIGINT")) + "\n";
  ending_messages[2] = "fdpreserve: " + std::string(tr("hung up by SIGHUP")) + "\n";
  handlers_installed = true;
  struct sigaction action {};
  action.sa_handler = end_by_signal;
  action.sa_mask = ending_signals();  // one handler at a time
  for (int signal : kEndingSignals) {
    // A signal the parent ignores (nohup, a background job) stays ignored.
    if (!is_ignored(signal)) sigaction(signal, &action, nullptr);
  }
  if (!is_ignored(SIGPIPE)) {
    pipe_taken_over = true;
    std::signal(SIGPIPE, SIG_IGN);
  }
#endif
}

void guard_report(int descriptor, std::uint64_t cut_point) {
  guarded_cut_point.store(cut_point);
  guarded_descriptor.store(descriptor);
}

void move_report_cut(std::uint64_t cut_point) { guarded_cut_point.store(cut_point); }

void unguard_report() { guarded_descriptor.store(-1); }

void release_report() {
#ifndef _WIN32
  if (handlers_installed) {
    const sigset_t set = ending_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
  }
#endif
  unguard_report();
}

void note_write_error(std::error_code error) {
  if (error == std::errc::broken_pipe) pipe_broken.store(true);
}

void end_if_pipe_broken() {
#ifndef _WIN32
  if (!pipe_taken_over || !pipe_broken.load()) return;
  std::signal(SIGPIPE, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(SIGPIPE);
#endif
}

}  // namespace fdpreserve
