#include "cli/options.h"

#include <array>
#include <string_view>

#include "io/file_io.h"
#include "io/standard_streams.h"

#ifndef FDPRESERVE_VERSION
#define FDPRESERVE_VERSION "unknown"
#endif

namespace fdpreserve {

const char* const kHelpText =
    "Usage: fdpreserve [OPTION]... INPUT REPORT\n"
    "Decide whether a decomposition preserves a set of functional dependencies.\n"
    "\n"
    "INPUT holds one comma list of attribute names per line (the sub-schemes), an\n"
    "empty line, then one dependency per line, written LEFT->RIGHT. REPORT is\n"
    "created or emptied; it repeats the input lines and ends with the verdict,\n"
    "the Hungarian word for dependency-preserving, preceded by \"nem \" (not) when\n"
    "a dependency is lost. INPUT - reads standard input; REPORT - writes the\n"
    "report to standard output.\n"
    "\n"
    "  -e, --explain  write to standard output why each dependency is preserved\n"
    "                   or lost\n"
    "  -q, --quiet    do not warn about input that is probably a mistake\n"
    "  -h, --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Exit status:\n"
    " 0  if a verdict was written, whichever it is,\n"
    " 1  if a file could not be read or written, a dependency line has no \"->\",\n"
    "    or memory ran out,\n"
    " 2  if the command line is wrong.\n";

const char* const kVersionText =
    "fdpreserve " FDPRESERVE_VERSION
    "\n"
    "Copyright (C) 2026 The fdpreserve developers\n"
    "License: MIT.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

namespace {

enum class Option { explain, quiet, help, version };

struct LongOption {
  std::string_view name;
  Option option;
};

constexpr std::array<LongOption, 4> kLongOptions{{
    {"explain", Option::explain},
    {"quiet", Option::quiet},
    {"help", Option::help},
    {"version", Option::version},
}};

class Parser {
 public:
  explicit Parser(CommandLine& command) : command_(command) {}

  // Applies one option; false when the parse is over (help, version).
  bool apply(Option option) {
    switch (option) {
      case Option::explain:
        command_.explain = true;
        return true;
      case Option::quiet:
        command_.quiet = true;
        return true;
      case Option::help:
        command_.action = CommandLine::Action::help;
        return false;
      case Option::version:
        command_.action = CommandLine::Action::version;
        return false;
    }
    return true;
  }

  // `text` is the argument without its leading "--". An unambiguous prefix
  // of a long option stands for it, as getopt_long has it.
  bool long_option(std::string_view text) {
    const std::string_view name = text.substr(0, text.find('='));
    const LongOption* match = nullptr;
    for (const LongOption& candidate : kLongOptions) {
      if (candidate.name == name) {
        match = &candidate;
        break;
      }
      if (candidate.name.starts_with(name)) {
        if (match != nullptr) return fail("option '--" + std::string(name) + "' is ambiguous");
        match = &candidate;
      }
    }
    if (match == nullptr) return fail("unrecognized option '--" + std::string(text) + "'");
    if (name.size() != text.size()) {
      return fail("option '--" + std::string(match->name) + "' doesn't allow an argument");
    }
    return apply(match->option);
  }

  // `text` is the argument without its leading "-": one or more letters.
  bool short_options(std::string_view text) {
    for (char letter : text) {
      Option option;
      switch (letter) {
        case 'e':
          option = Option::explain;
          break;
        case 'q':
          option = Option::quiet;
          break;
        case 'h':
          option = Option::help;
          break;
        default:
          return fail(std::string("invalid option -- '") + letter + "'");
      }
      if (!apply(option)) return false;
    }
    return true;
  }

  bool fail(std::string message) {
    command_.action = CommandLine::Action::usage_error;
    command_.error = std::move(message);
    return false;
  }

 private:
  CommandLine& command_;
};

}  // namespace

CommandLine parse_command_line(const std::vector<std::filesystem::path>& arguments) {
  CommandLine command;
  command.action = CommandLine::Action::run;
  Parser parser(command);
  std::size_t next = 0;
  for (; next < arguments.size(); ++next) {
    const std::string argument = display_name(arguments[next]);
    if (argument == "--") {
      ++next;
      break;
    }
    if (argument.size() < 2 || argument[0] != '-') break;  // the first operand, "-" included
    const bool go_on = argument[1] == '-'
                           ? parser.long_option(std::string_view(argument).substr(2))
                           : parser.short_options(std::string_view(argument).substr(1));
    if (!go_on) return command;
  }
  const std::size_t operands = arguments.size() - next;
  if (operands < 2) {
    parser.fail(operands == 0
                    ? std::string("missing operand")
                    : "missing REPORT operand after '" + display_name(arguments[next]) + "'");
    return command;
  }
  command.input = arguments[next];
  command.report = arguments[next + 1];
  for (std::size_t extra = next + 2; extra < arguments.size(); ++extra) {
    command.ignored_operands.push_back(display_name(arguments[extra]));
  }
  if (command.explain && is_standard_stream(command.report)) {
    parser.fail("--explain writes to standard output, so REPORT cannot be '-'");
  }
  return command;
}

}  // namespace fdpreserve
