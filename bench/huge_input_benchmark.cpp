// Huge and hostile inputs through a whole run of the tool, from an input
// file to a report file, each at two sizes a
// factor of ten apart, so that the cost per input byte shows whether reading,
// parsing and storing stay linear. The analysis has next to nothing to do on
// these inputs: what is measured is everything around it.
//
// Each iteration also times the baseline, reading the same input file with
// the tool's line reader and echoing every line to a report file through its
// report writer, and reports:
//   run_ns_per_byte   time of the whole run per input byte
//   echo_ns_per_byte  time of the baseline per input byte
//   run_per_echo      the whole run's time over the baseline's
//   quiet_per_echo    the same for the run with -q, without the warnings
//   memory_per_byte   peak resident memory of one run, per input byte,
//                     measured in a child process
//   quiet_memory_per_byte  the same for the run with -q
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "io/file_io.h"
#include "run/line_reader.h"
#include "run/report_writer.h"

namespace fdpreserve {
namespace {

struct Shape {
  const char* name;
  std::size_t full_count;  // the size the input is named after; also run at a tenth
  std::string (*make)(std::size_t count);
};

// One sub-scheme that is a single name of `count` bytes.
std::string long_line(std::size_t count) { return std::string(count, 'x') + "\n"; }

// A sub-scheme line of `count` commas: the empty name, `count` times over.
std::string commas(std::size_t count) { return std::string(count, ',') + "\n"; }

// A dependency whose two sides hold `count` empty-name fields together.
std::string empty_name_fields(std::size_t count) {
  return "A\n\n" + std::string(count / 2, ',') + "->" + std::string(count - count / 2, ',') + "\n";
}

// `count` lines, each a distinct sub-scheme of two names.
std::string many_lines(std::size_t count) {
  std::string input;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string number = std::to_string(i);
    input += 'a';
    input += number;
    input += ",b";
    input += number;
    input += '\n';
  }
  return input;
}

// `count` bytes with no LF: lines ended by a lone CR, which is an ordinary
// byte, so the whole input is one line.
std::string no_line_end(std::size_t count) {
  constexpr std::string_view kPattern = "A,B\rB,C\r\rA->B\rB->C\r";
  std::string input;
  input.reserve(count);
  while (input.size() < count) input += kPattern.substr(0, count - input.size());
  return input;
}

// One sub-scheme of `count` distinct names of 35 bytes that share a long
// prefix and come in scrambled order: every insert searches the whole tree,
// and every comparison reads past the prefix.
std::string distinct_long_names(std::size_t count) {
  std::string input;
  input.reserve(count * 36 + 1);
  char name[40];
  for (std::uint64_t i = 0; i < count; ++i) {
    // An odd multiplier permutes the 64-bit numbers, so the names stay distinct.
    const std::uint64_t scrambled = i * 0x9E3779B97F4A7C15u;
    std::snprintf(name, sizeof name, "attribute-name-%020llu,",
                  static_cast<unsigned long long>(scrambled));
    input += name;
  }
  input += '\n';
  return input;
}

constexpr Shape kShapes[] = {
    {"long_line", 200'000'000, long_line},
    {"commas", 10'000'000, commas},
    {"empty_name_fields", 1'000'000, empty_name_fields},
    {"many_lines", 1'000'000, many_lines},
    {"no_line_end", 100'000'000, no_line_end},
    {"distinct_long_names", 3'000'000, distinct_long_names},
};

namespace fs = std::filesystem;

// Input and report files live in one scratch directory for the whole run.
const fs::path& scratch_directory() {
  static const fs::path directory = [] {
    std::string pattern = (fs::temp_directory_path() / "fdpreserve-huge-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return fs::path(pattern);
  }();
  return directory;
}

struct InputFile {
  fs::path path;
  std::size_t size = 0;
};

// Writes the input of the running case. Only one is kept, since the largest
// take hundreds of megabytes.
const InputFile& input_for(const Shape& shape, std::size_t count) {
  static InputFile cached;
  const fs::path path =
      scratch_directory() / (std::string(shape.name) + "-" + std::to_string(count) + ".txt");
  if (cached.path != path) {
    if (!cached.path.empty()) fs::remove(cached.path);
    const std::string bytes = shape.make(count);
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    cached = {path, bytes.size()};
  }
  return cached;
}

fs::path report_path() { return scratch_directory() / "report.txt"; }

// The baseline: the tool's own reading and writing, without parsing.
void echo(const fs::path& input) {
  std::error_code error;
  const std::unique_ptr<FileSource> source = FileSource::open(input, error);
  const std::unique_ptr<FileSink> sink = FileSink::create(report_path(), error);
  if (!source || !sink) std::abort();
  LineReader reader(*source);
  ReportWriter writer(*sink, kPlatformLineEnd);
  std::string line;
  while (reader.next_line(line)) writer.write_line(line);
  sink->close();
}

void run(const fs::path& input, bool quiet = false) {
  std::ostringstream out;
  std::ostringstream err;
  std::vector<fs::path> arguments;
  if (quiet) arguments.emplace_back("-q");
  arguments.push_back(input);
  arguments.push_back(report_path());
  if (run_command_line(arguments, out, err) != kExitSuccess) std::abort();
}

// A process's resident memory as /proc/self/status shows it, in bytes.
double status_bytes(std::string_view field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) return std::stod(line.substr(field.size())) * 1024;
  }
  return -1;
}

// Peak memory of one run beyond what the process held before it, in bytes.
// The run happens in a child that starts with its freed memory returned and
// its peak reset, so that the peak is the run's own.
double peak_memory_of_run(const fs::path& input, bool quiet) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    // Memory the parent freed would otherwise be reused without showing.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";  // resets VmHWM to VmRSS
    const double before = status_bytes("VmRSS:");
    run(input, quiet);
    const double extra = status_bytes("VmHWM:") - before;
    if (write(pipe_ends[1], &extra, sizeof extra) != sizeof extra) _exit(1);
    _exit(0);
  }
  close(pipe_ends[1]);
  double extra = -1;
  if (read(pipe_ends[0], &extra, sizeof extra) != sizeof extra) extra = -1;
  close(pipe_ends[0]);
  waitpid(child, nullptr, 0);
  return extra;
}

void BM_HugeInput(benchmark::State& state, const Shape& shape, std::size_t count) {
  const InputFile& input = input_for(shape, count);
  double run_seconds = 0;
  double echo_seconds = 0;
  double quiet_seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    echo(input.path);
    const auto middle = std::chrono::steady_clock::now();
    run(input.path);
    const auto end = std::chrono::steady_clock::now();
    run(input.path, true);
    quiet_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - end).count();
    echo_seconds += std::chrono::duration<double>(middle - start).count();
    const double seconds = std::chrono::duration<double>(end - middle).count();
    run_seconds += seconds;
    state.SetIterationTime(seconds);
  }
  const double bytes = static_cast<double>(input.size) * static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["input_MB"] = static_cast<double>(input.size) / 1e6;
  state.counters["run_ns_per_byte"] = run_seconds * 1e9 / bytes;
  state.counters["echo_ns_per_byte"] = echo_seconds * 1e9 / bytes;
  state.counters["run_per_echo"] = run_seconds / echo_seconds;
  state.counters["quiet_per_echo"] = quiet_seconds / echo_seconds;
  state.counters["memory_per_byte"] =
      peak_memory_of_run(input.path, false) / static_cast<double>(input.size);
  state.counters["quiet_memory_per_byte"] =
      peak_memory_of_run(input.path, true) / static_cast<double>(input.size);
}

}  // namespace
}  // namespace fdpreserve

int main(int argc, char** argv) {
  for (const fdpreserve::Shape& shape : fdpreserve::kShapes) {
    for (std::size_t count : {shape.full_count / 10, shape.full_count}) {
      benchmark::RegisterBenchmark(
          (std::string("BM_HugeInput/") + shape.name + "/" + std::to_string(count)).c_str(),
          fdpreserve::BM_HugeInput, shape, count)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->MinTime(1.0);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(fdpreserve::scratch_directory());
  return 0;
}
