#include "run/intake.h"

#include <cassert>
#include <system_error>
#include <utility>

#include "attributes/parse_attribute_list.h"
#include "engine/preservation.h"
#include "engine/preservation_engine.h"
#include "format/dependency_line.h"
#include "support/returned_memory.h"

namespace fdpreserve {

Intake::Intake(const RunOptions& options)
    : options_(options), engine_takes_lines_(options.test == nullptr && !options.accounts) {
  assert(!options.accounts || options.test == nullptr);
  if (options.warnings) {
    check_.emplace(options.warnings_kept, options.warning_sink, options.report_encoding);
  }
  // The accounts keep the entries, which tell a repeated line without its
  // text.
  if (options.lines) {
    lines_.emplace();
  } else if (options.accounts) {
    lines_.emplace(false);
  }
  // The lines' text and the entries grow in large blocks that are freed
  // before the engine runs: mapped apart, they go back to the system then.
  if (options.accounts) analysis::map_large_blocks_apart();
}

void Intake::take_scheme_line(std::size_t number, std::string_view line) {
  // A UTF-8 byte-order mark at the start of the input is no part of the
  // first name; the report echoes it all the same, as the line's bytes.
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
  const std::string_view names =
      number == 1 && line.starts_with(kUtf8Mark) ? line.substr(kUtf8Mark.size()) : line;
  AttributeSet scheme = parse_attribute_list(names);
  if (options_.accounts) lines_->written_orders().add(number, names);
  if (check_) check_->scheme_line(number, line, scheme);
  const bool new_entry =
      lines_ && (lines_->has_text() ? lines_->add_scheme(number, line, scheme)
                                    : lines_->add_scheme(number, scheme, scheme_entries_));
  if (!options_.accounts) {
    decomposition_.insert(std::move(scheme));
  } else if (new_entry) {
    scheme_entries_.push_back(std::move(scheme));
  }
}

void Intake::schemes_end(std::size_t empty_line) {
  if (check_) check_->schemes_end(empty_line);
  if (lines_ && empty_line != 0) lines_->add_separator(empty_line);
}

void Intake::take_dependency_line(std::size_t number, std::string_view line, std::size_t arrow) {
  if (!dependency_seen_) first_dependency();
  const DependencySides sides = sides_at(line, arrow);
  Dependency dependency = parse_dependency(sides);
  if (options_.accounts) lines_->written_orders().add(number, sides.left, sides.right);
  // The engine input interns the names first and counts those that no
  // sub-scheme holds, so the check need not hash them again.
  std::optional<std::size_t> unknown_names;
  if (engine_input_) unknown_names = engine_input_->add_dependency(dependency);
  if (check_) check_->dependency_line(number, line, arrow, dependency, unknown_names);
  const bool new_entry =
      lines_ &&
      (lines_->has_text() ? lines_->add_dependency(number, line, dependency)
                          : lines_->add_dependency(number, dependency, dependency_entries_));
  if (options_.accounts) {
    if (new_entry) dependency_entries_.push_back(std::move(dependency));
    return;
  }
  if (!engine_input_) table_.insert(std::move(dependency));
}

// The first dependency is the last use of the decomposition before the
// verdict, unless the containers are kept. When the engine's input takes
// the sub-schemes, the warnings look names up in its table, so that their
// names are hashed once.
void Intake::first_dependency() {
  dependency_seen_ = true;
  if (engine_takes_lines_) {
    engine_input_.emplace(analysis::draw_run_seed());
    engine_input_->add_schemes(std::move(decomposition_));
    if (check_) check_->index_schemes(engine_input_->names());
  } else if (check_) {
    if (options_.accounts) {
      check_->index_schemes(scheme_entries_);
    } else {
      check_->index_schemes(decomposition_);
    }
  }
}

void Intake::dependencies_end(std::size_t empty_line) {
  if (check_) check_->dependencies_end(empty_line);
  if (lines_ && empty_line != 0) lines_->add_separator(empty_line);
  if (lines_) lines_->entries_found(options_.lines);
  if (!options_.accounts) verdict_ = test() ? Verdict::preserved : Verdict::not_preserved;
}

Verdict Intake::settle() {
  if (options_.accounts && !accounts_) {
    accounts_.emplace(std::move(scheme_entries_), std::move(dependency_entries_), *lines_);
    verdict_ = accounts_->verdict();
  }
  if (!verdict_) verdict_ = test() ? Verdict::preserved : Verdict::not_preserved;
  return *verdict_;
}

// The tool's own engine takes what it reads when the containers need not
// be kept, so that the run never holds them and the engine's rows at once.
bool Intake::test() {
  if (engine_input_) return analysis::all_preserved(std::move(*engine_input_));
  if (options_.test != nullptr) return options_.test(decomposition_, table_);
  if (engine_takes_lines_)
    return preserves_dependencies(std::move(decomposition_), std::move(table_));
  return preserves_dependencies(decomposition_, table_);
}

IntakeThread::IntakeThread(Intake& intake) : intake_(intake) {
  try {
    worker_ = std::thread([this] { work(); });
  } catch (const std::system_error&) {
    // No thread to be had: the lines go to the intake at once.
  }
}

IntakeThread::~IntakeThread() { stop(); }

void IntakeThread::scheme_line(std::size_t number, std::string& line) {
  if (!worker_.joinable()) return intake_.scheme_line(number, line);
  add_line(Kind::scheme_line, number, line, 0);
}

void IntakeThread::schemes_end(std::size_t empty_line) {
  if (!worker_.joinable()) return intake_.schemes_end(empty_line);
  add_end(Kind::schemes_end, empty_line);
}

void IntakeThread::dependency_line(std::size_t number, std::string& line, std::size_t arrow) {
  if (!worker_.joinable()) return intake_.dependency_line(number, line, arrow);
  add_line(Kind::dependency_line, number, line, arrow);
}

void IntakeThread::dependencies_end(std::size_t empty_line) {
  if (!worker_.joinable()) return intake_.dependencies_end(empty_line);
  add_end(Kind::dependencies_end, empty_line);
}

void IntakeThread::add_line(Kind kind, std::size_t number, std::string& line, std::size_t arrow) {
  if (line.size() >= kBatchBytes) {
    filling_.events.push_back(
        {kind, true, number, arrow, filling_.owned_lines.size(), line.size()});
    filling_.owned_lines.push_back(std::move(line));
    line.clear();  // a moved-from string is valid but unspecified
    return hand_over();
  }
  filling_.events.push_back({kind, false, number, arrow, filling_.text.size(), line.size()});
  filling_.text += line;
  if (filling_.text.size() >= kBatchBytes || filling_.events.size() >= kBatchLines) hand_over();
}

void IntakeThread::add_end(Kind kind, std::size_t empty_line) {
  filling_.events.push_back({kind, false, empty_line, 0, 0, 0});
  // The end of the dependencies brings the verdict, which the reading side
  // waits for; the end of the sub-schemes can wait for the next batch.
  if (kind == Kind::dependencies_end) hand_over();
}

void IntakeThread::hand_over() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return full_count_ < kBatchesInFlight || failure_; });
  if (failure_) {
    lock.unlock();
    filling_.clear();
    return rethrow_failure();
  }
  std::swap(filling_, ring_[(first_full_ + full_count_) % kBatchesInFlight]);
  ++full_count_;
  lock.unlock();
  changed_.notify_all();
}

void IntakeThread::finish() {
  if (!worker_.joinable()) return;
  if (!filling_.events.empty()) hand_over();
  stop();
  // Later lines go to the intake at once: the batches' room goes back
  // before the accounts are made.
  filling_ = Batch();
  for (Batch& batch : ring_) batch = Batch();
  rethrow_failure();
}

void IntakeThread::rethrow_failure() {
  std::exception_ptr failure;
  {
    std::lock_guard lock(mutex_);
    failure = failure_;
  }
  if (failure) {
    stop();
    std::rethrow_exception(failure);
  }
}

void IntakeThread::stop() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void IntakeThread::take_in(const Batch& batch) {
  for (const Event& event : batch.events) {
    const std::string_view line =
        event.owned ? std::string_view(batch.owned_lines[event.begin])
                    : std::string_view(batch.text).substr(event.begin, event.size);
    switch (event.kind) {
      case Kind::scheme_line:
        intake_.take_scheme_line(event.number, line);
        break;
      case Kind::schemes_end:
        intake_.schemes_end(event.number);
        break;
      case Kind::dependency_line:
        intake_.take_dependency_line(event.number, line, event.arrow);
        break;
      case Kind::dependencies_end:
        intake_.dependencies_end(event.number);
        break;
    }
  }
}

void IntakeThread::work() {
  for (;;) {
    bool failed = false;
    std::size_t slot = 0;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return full_count_ != 0 || closed_; });
      if (full_count_ == 0) return;
      slot = first_full_;
      failed = failure_ != nullptr;
    }
    // The slot stays counted as full while its lines are taken in, so the
    // reading side leaves it alone. After a failure the batches are only
    // emptied, so that the reading side never waits for room that does not
    // come. Nothing here allocates but the intake, whose failure is kept.
    Batch& batch = ring_[slot];
    std::exception_ptr failure;
    if (!failed) {
      try {
        take_in(batch);
      } catch (...) {
        failure = std::current_exception();
      }
    }
    batch.clear();
    // A batch that held a long line keeps no more than the usual room.
    if (batch.text.capacity() > 2 * kBatchBytes) batch = Batch();
    {
      std::lock_guard lock(mutex_);
      if (failure) failure_ = failure;
      first_full_ = (first_full_ + 1) % kBatchesInFlight;
      --full_count_;
    }
    changed_.notify_all();
  }
}

}  // namespace fdpreserve
