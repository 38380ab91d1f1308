// What a run makes of its lines once they are echoed, and the second thread
// that can do it while the next lines are read and echoed.
//
// The report is written a line at a time, each line flushed before the next
// is read, so a run spends much of its time waiting for writes. Parsing the
// lines, the warnings and the analysis need nothing from those writes but
// the line itself, so they can run beside them: the reading thread echoes a
// line and then hands it over, which keeps every line in the report, and
// flushed, before any part of it is parsed.
#ifndef FDPRESERVE_RUN_INTAKE_H_
#define FDPRESERVE_RUN_INTAKE_H_

#include <array>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "attributes/containers.h"
#include "engine/engine_input.h"
#include "run/input_check.h"
#include "run/input_lines.h"
#include "run/run_accounts.h"
#include "run/run_options.h"

namespace fdpreserve {

// Where the reading side of a run puts the echoed lines and the ends of the
// two sections, in input order. A line is passed as the reader's own
// string, which an implementation may take over (leaving it empty), so that
// a long line is never copied.
class EchoedLines {
 public:
  virtual ~EchoedLines() = default;
  virtual void scheme_line(std::size_t number, std::string& line) = 0;
  // `empty_line` is the number of the empty line that ended the section, or
  // 0 when the end of the input did.
  virtual void schemes_end(std::size_t empty_line) = 0;
  // `arrow` is the position of the "->" that cuts the line.
  virtual void dependency_line(std::size_t number, std::string& line, std::size_t arrow) = 0;
  // Also decides the verdict, unless the accounts are asked for.
  virtual void dependencies_end(std::size_t empty_line) = 0;
  // Returns once every line handed over is taken in, and passes on what
  // taking them in threw. Only then may the intake behind be read.
  virtual void finish() {}
};

// Parses each line; checks it for warnings and records it, as far as the
// options ask; and decides the verdict. When the tool's own engine decides
// it without the accounts, the dependencies go to the engine's input, and
// the sub-schemes follow there at the first dependency: their names are
// interned while the lines are read, and only the analysis is left for the
// end. A test given in the options reads the containers instead. With the
// accounts, the distinct entries are kept in the order the lines number
// them, and the accounts are made of them at the end.
class Intake final : public EchoedLines {
 public:
  explicit Intake(const RunOptions& options);

  void scheme_line(std::size_t number, std::string& line) override {
    take_scheme_line(number, line);
  }
  void schemes_end(std::size_t empty_line) override;
  void dependency_line(std::size_t number, std::string& line, std::size_t arrow) override {
    take_dependency_line(number, line, arrow);
  }
  void dependencies_end(std::size_t empty_line) override;

  void take_scheme_line(std::size_t number, std::string_view line);
  void take_dependency_line(std::size_t number, std::string_view line, std::size_t arrow);

  // The verdict, once every line is taken in. dependencies_end decides it,
  // unless the accounts are asked for: then they are made here, on the
  // thread that asks, whose memory they come from and go back to.
  Verdict settle();
  // Set by settle() when the options ask for the accounts.
  std::optional<RunAccounts>& accounts() { return accounts_; }
  // Null unless the options ask for warnings. Complete once every line is
  // taken in; the unread lines are the reading side's to add.
  InputCheck* check() { return check_ ? &*check_ : nullptr; }
  // Null unless the options ask for the lines; as check().
  InputLines* lines() { return lines_ ? &*lines_ : nullptr; }

 private:
  void first_dependency();
  bool test();

  const RunOptions& options_;
  // The tool's engine takes the lines as they are read: no test was given
  // and no accounts are asked for.
  bool engine_takes_lines_;
  std::optional<InputCheck> check_;
  std::optional<InputLines> lines_;
  // Until the first dependency, or to the end for a test.
  Decomposition decomposition_;
  DependencyTable table_;
  // With the accounts, in place of the containers: each entry once, in the
  // order of lines_, until settle() makes the accounts of them.
  std::vector<AttributeSet> scheme_entries_;
  std::vector<Dependency> dependency_entries_;
  std::optional<RunAccounts> accounts_;
  std::optional<analysis::EngineInput> engine_input_;  // from the first dependency on
  bool dependency_seen_ = false;
  std::optional<Verdict> verdict_;
};

// Hands the lines to an Intake on a thread of its own, in batches, with a
// few batches in flight at most: the reading side waits when the intake
// falls behind, so the lines held at once stay few. When the intake throws
// (it can only run out of memory), the next call on the reading side
// rethrows it there. When no thread can be started, the lines go to the
// intake at once.
class IntakeThread final : public EchoedLines {
 public:
  explicit IntakeThread(Intake& intake);
  ~IntakeThread() override;
  IntakeThread(const IntakeThread&) = delete;
  IntakeThread& operator=(const IntakeThread&) = delete;

  void scheme_line(std::size_t number, std::string& line) override;
  void schemes_end(std::size_t empty_line) override;
  void dependency_line(std::size_t number, std::string& line, std::size_t arrow) override;
  void dependencies_end(std::size_t empty_line) override;
  void finish() override;

  // A batch is handed over once its text reaches this many bytes; a line
  // this long goes over on its own, moved rather than copied.
  static constexpr std::size_t kBatchBytes = std::size_t{1} << 16;
  static constexpr std::size_t kBatchLines = 1024;
  static constexpr std::size_t kBatchesInFlight = 16;

 private:
  enum class Kind : unsigned char { scheme_line, schemes_end, dependency_line, dependencies_end };
  struct Event {
    Kind kind;
    bool owned;  // the line is one of the batch's own strings
    std::size_t number;
    std::size_t arrow;
    std::size_t begin;  // in the batch's text, or the index of its own string
    std::size_t size;
  };
  struct Batch {
    std::string text;
    std::vector<std::string> owned_lines;
    std::vector<Event> events;
    void clear() {
      text.clear();
      owned_lines.clear();
      events.clear();
    }
  };

  void add_line(Kind kind, std::size_t number, std::string& line, std::size_t arrow);
  void add_end(Kind kind, std::size_t empty_line);
  void hand_over();
  void rethrow_failure();
  void take_in(const Batch& batch);
  void work();
  void stop();

  Intake& intake_;
  Batch filling_;  // the reading side's own
  // The batches handed over, in a ring: the reading side fills the slot
  // after the last full one, the intake thread takes the first in place.
  // Handing over swaps buffers, so no allocation comes between.
  std::array<Batch, kBatchesInFlight> ring_;
  std::size_t first_full_ = 0;  // guarded by mutex_
  std::size_t full_count_ = 0;  // guarded by mutex_; the slot being taken in counts
  bool closed_ = false;         // guarded by mutex_
  std::exception_ptr failure_;  // guarded by mutex_
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread worker_;  // not joinable when no thread could be started
};

}  // namespace fdpreserve

#endif  // FDPRESERVE_RUN_INTAKE_H_
