// What the process does about the faults that come from outside a run: the
// standard descriptors it was started without, and the signals that end it
// (TERM, INT, HUP, PIPE). The report's cut point lives here, so that a
// signal handler can cut the report back to whole lines and no verdict
// before the process ends.
#ifndef FDPRESERVE_IO_PROCESS_GUARD_H_
#define FDPRESERVE_IO_PROCESS_GUARD_H_

#include <cstdint>
#include <system_error>

namespace fdpreserve {

// Called first thing in main(). Gives each of the descriptors 0, 1 and 2
// that is closed /dev/null opened the wrong way round (standard input for
// writing, the others for reading), so that no file the run opens can take
// their place, and every use of them still fails with "Bad file descriptor"
// as it would on the closed descriptor. Ignores SIGXFSZ, so that a write
// past a file-size limit fails with EFBIG instead of killing the process.
// On POSIX systems, also installs the handlers of SIGTERM, SIGINT and
// SIGHUP (unless the parent had them ignored): each cuts the guarded
// report back to its cut point, says which signal ended the run, and ends
// the process by that signal, so that its status is 128 + the signal. And
// takes SIGPIPE over (unless ignored), so that a write to a closed pipe
// fails like any write and the report is cut back before the process
// ends by SIGPIPE (see end_if_pipe_broken). The handlers speak the
// messages' language of the time of the call.
void guard_process();

// The report a signal may cut back: `descriptor` is truncated to
// `cut_point` bytes before the process ends. Only a regular file is
// guarded. The handlers run only on the thread that called guard_process
// (another thread passes the signal on to it), the one that writes the
// report, so the cut never races with a write of the run's.
void guard_report(int descriptor, std::uint64_t cut_point);
void move_report_cut(std::uint64_t cut_point);
// The report's descriptor is about to close: nothing is guarded any more.
void unguard_report();
// The run is complete and its report closed as far as it can fail: a
// signal can no longer take anything back. From here on the process ends
// with its own status; TERM, INT and HUP stay blocked for the few steps
// left, when the handlers are installed.
void release_report();

// Records that a write failed because the reader of a pipe went away.
void note_write_error(std::error_code error);
// When a pipe broke (note_write_error) and SIGPIPE was left to its default
// at start, ends the process by SIGPIPE (status 141), without a message, as
// a process killed at the write would have ended; otherwise returns.
void end_if_pipe_broken();

}  // namespace fdpreserve

#endif  // FDPRESERVE_IO_PROCESS_GUARD_H_
