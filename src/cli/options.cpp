/*
 * Turns the process arguments into a CommandLine and builds the texts of --help and --version.
 * parse_command_line walks the arguments once: options go to a Parser that writes straight into
 * the result, while operands are set aside until the walk ends. Help, the version or an error met
 * on the way ends the walk at once. The number of operands and the options that exclude each other
 * are checked only afterwards, so a --help that the walk reaches wins over a missing operand.
 */
#include "cli/options.h"

#include <array>
#include <string_view>

#include "io/file_io.h"
#include "io/standard_streams.h"
#include "messages/messages.h"

#ifndef FDPRESERVE_VERSION
// Has to be a string literal, since version_text joins it to its neighbours by literal
// concatenation.
#define FDPRESERVE_VERSION "unknown"
#endif
#ifndef FDPRESERVE_BUGREPORT_URL
#define FDPRESERVE_BUGREPORT_URL "https://example.org/fdpreserve/bugs"
#endif

namespace fdpreserve {

// Each paragraph is a message of its own, and the blank lines between them stay outside the
// messages. Nothing ties the option list to kLongOptions and short_options: a new option has to be
// added in all the places that apply.
std::string help_text() {
  std::string text = filled(tr("Usage: {0} [OPTION]... INPUT REPORT\n"), {"fdpreserve"});
  text +=
      tr("Decide whether a decomposition preserves a set of functional dependencies.\n"
         "\n"
         "INPUT holds one comma list of attribute names per line (the sub-schemes), an\n"
         "empty line, then one dependency per line, written LEFT->RIGHT. REPORT is\n"
         "created or emptied; it repeats the input lines and ends with the verdict,\n"
         "the Hungarian word for dependency-preserving, preceded by \"nem \" (not) when\n"
         "a dependency is lost. INPUT - reads standard input; REPORT - writes the\n"
         "report to standard output.\n");
  text += "\n";
  text +=
      tr("  -e, --explain  write to standard output why each dependency is preserved\n"
         "                   or lost\n"
         "      --json     write the verdict and the account of each dependency to\n"
         "                   standard output as JSON; REPORT is written all the same\n"
         "  -q, --quiet    do not warn about input that is probably a mistake\n"
         "      --strict   make every warning an error: write no verdict, exit with 2\n"
         "      --status   exit with 0 if the dependencies are preserved, 1 if not\n"
         "      --force    overwrite a REPORT that looks like an input\n"
         "      --utf8-report\n"
         "                 write the verdict in UTF-8, not in ISO 8859-2, for an INPUT\n"
         "                   written in UTF-8\n"
         "  -h, --help     display this help and exit\n"
         "      --version  output version information and exit\n");
  text += "\n";
  text +=
      tr("Options may follow the operands, unless POSIXLY_CORRECT is set; -- ends them.\n"
         "An existing REPORT that holds dependencies and no verdict is refused, since\n"
         "the operands are probably swapped, unless --force is given.\n");
  text += "\n";
  text +=
      tr("Exit status:\n"
         " 0  if a verdict was written, whichever it is,\n"
         " 1  if a file could not be read or written, a dependency line has no \"->\",\n"
         "    or memory ran out,\n"
         " 2  if the command line is wrong, or --strict found a warning.\n"
         "With --status: 0 if preserved, 1 if not preserved, 2 if trouble.\n");
  text += "\n";
  text += filled(tr("Report bugs to: <{0}>\n"), {FDPRESERVE_BUGREPORT_URL});
  return text;
}

std::string version_text() {
  std::string text = "fdpreserve " FDPRESERVE_VERSION "\n";
  text += "Copyright (C) 2026 The fdpreserve developers\n";
  text +=
      tr("License: MIT.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n");
  return text;
}

namespace {

enum class Option { explain, json, quiet, strict, status, force, utf8_report, help, version };

struct LongOption {
  std::string_view name;
  Option option;
};

// No name here is a prefix of another. One that was would have to stand ahead of the longer names,
// because long_option reports an ambiguity at the second prefix match, before it could reach an
// exact match further down.
constexpr std::array<LongOption, 9> kLongOptions{{
    {"explain", Option::explain},
    {"json", Option::json},
    {"quiet", Option::quiet},
    {"strict", Option::strict},
    {"status", Option::status},
    {"force", Option::force},
    {"utf8-report", Option::utf8_report},
    {"help", Option::help},
    {"version", Option::version},
}};

// Holds a reference to the CommandLine, which must outlive it. The bool results share one meaning:
// true to go on with the next argument, false once the action is settled.
class Parser {
 public:
  explicit Parser(CommandLine& command) : command_(command) {}

  // Applies one option; false when the parse is over (help, version).
  bool apply(Option option) {
    switch (option) {
      case Option::explain:
        command_.explain = true;
        return true;
      case Option::json:
        command_.json = true;
        return true;
      case Option::quiet:
        command_.quiet = true;
        return true;
      case Option::strict:
        command_.strict = true;
        return true;
      case Option::status:
        command_.status = true;
        return true;
      case Option::force:
        command_.force = true;
        return true;
      case Option::utf8_report:
        command_.utf8_report = true;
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
    // Without a '=', find gives npos and substr keeps the whole text. "json=x" gives the name
    // "json", while `text` keeps the value for the checks below.
    const std::string_view name = text.substr(0, text.find('='));
    const LongOption* match = nullptr;
    for (const LongOption& candidate : kLongOptions) {
      if (candidate.name == name) {
        match = &candidate;
        break;
      }
      // "st" fits strict and then status, so it is ambiguous; "sta" fits status alone. The scan
      // goes on after a first match to find such a second one.
      if (candidate.name.starts_with(name)) {
        if (match != nullptr) return fail(filled(tr("option '--{0}' is ambiguous"), {name}));
        match = &candidate;
      }
    }
    if (match == nullptr) return fail(filled(tr("unrecognized option '--{0}'"), {text}));
    // The sizes differ exactly when there was a '=', so even "--json=" with nothing after it is
    // refused. The message gives the full name: "--js=1" is reported as '--json'.
    if (name.size() != text.size()) {
      return fail(filled(tr("option '--{0}' doesn't allow an argument"), {match->name}));
    }
    return apply(match->option);
  }

  // `text` is the argument without its leading "-": one or more letters.
  bool short_options(std::string_view text) {
    // Letters take effect from left to right: "-eq" sets both flags, and "-hx" ends at help before
    // the unknown x is seen.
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
          return fail(filled(tr("invalid option -- '{0}'"), {std::string_view(&letter, 1)}));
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

// The options that cannot go together, or not with these operands: each
// output has standard output to itself.
void check_outputs(CommandLine& command, Parser& parser) {
  // This conflict is tested first, so in the branch below exactly one of the two flags is set and
  // the message names the right one.
  if (command.explain && command.json) {
    parser.fail(
        std::string(tr("--explain and --json both write to standard output; give one of them")));
  } else if ((command.explain || command.json) && is_standard_stream(command.report)) {
    parser.fail(filled(tr("{0} writes to standard output, so the report cannot go there too"),
                       {command.explain ? "--explain" : "--json"}));
  }
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::filesystem::path>& arguments,
                               OptionOrder order) {
  CommandLine command;
  // A new CommandLine starts as a usage error, so run is set before any parsing; from here on only
  // help, version and fail change it.
  command.action = CommandLine::Action::run;
  Parser parser(command);
  // Points into `arguments`, which does not change meanwhile. The paths copied out below are thus
  // the original ones, not the display text that the options are recognized by.
  std::vector<const std::filesystem::path*> operands;
  for (std::size_t next = 0; next < arguments.size(); ++next) {
    const std::string argument = display_name(arguments[next]);
    // "--" ends the options, and so does the first operand under POSIX
    // rules; "-" is an operand.
    const bool operand = argument.size() < 2 || argument[0] != '-';
    if (argument == "--" || (operand && order == OptionOrder::posix)) {
      // "--" itself is skipped, but a first operand under POSIX rules is kept. So `in -- -q` gives
      // the operands in and -q when permuting, and in, -- and -q under POSIX rules.
      for (std::size_t rest = argument == "--" ? next + 1 : next; rest < arguments.size(); ++rest)
        operands.push_back(&arguments[rest]);
      break;
    }
    if (operand) {
      operands.push_back(&arguments[next]);
      continue;
    }
    // An argument that gets here has at least two characters, so argument[1] exists and neither
    // parser method receives an empty text.
    const bool go_on = argument[1] == '-'
                           ? parser.long_option(std::string_view(argument).substr(2))
                           : parser.short_options(std::string_view(argument).substr(1));
    if (!go_on) return command;
  }
  if (operands.size() < 2) {
    parser.fail(operands.empty() ? std::string(tr("missing operand"))
                                 : filled(tr("missing REPORT operand after '{0}'"),
                                          {display_name(*operands[0])}));
    return command;
  }
  command.input = *operands[0];
  command.report = *operands[1];
  for (std::size_t extra = 2; extra < operands.size(); ++extra) {
    command.ignored_operands.push_back(display_name(*operands[extra]));
  }
  // A warning with --strict would be an error: this one is a usage error.
  if (command.strict && !command.ignored_operands.empty()) {
    parser.fail(filled(tr("extra operand '{0}'"), {command.ignored_operands.front()}));
    return command;
  }
  // Comes last because it needs command.report; a conflict changes the action in `command` itself,
  // so the same return serves both outcomes.
  check_outputs(command, parser);
  return command;
}

}  // namespace fdpreserve
