// The parts of an input, told line by line: the sub-schemes up to the first
// empty line, the dependencies up to the next one, and then lines that are
// never read. The end of the input ends whichever part it falls in.
#ifndef FDPRESERVE_FORMAT_SECTIONS_H_
#define FDPRESERVE_FORMAT_SECTIONS_H_

#include <string_view>

namespace fdpreserve {

// What a line is, by where it stands. A separator is the empty line that
// ends a section; an ignored line comes after the second one.
enum class LineKind : unsigned char { scheme, separator, dependency, ignored };

// Follows an input line by line. Only whether a line is empty matters: a
// line of one space is a sub-scheme, and a dependency line without "->" is
// still in the dependencies (where the run refuses it).
class Sections {
 public:
  LineKind next(std::string_view line) {
    switch (part_) {
      case Part::schemes:
        if (!line.empty()) return LineKind::scheme;
        part_ = Part::dependencies;
        return LineKind::separator;
      case Part::dependencies:
        if (!line.empty()) return LineKind::dependency;
        part_ = Part::unread;
        return LineKind::separator;
      case Part::unread:
        break;
    }
    return LineKind::ignored;
  }

  // False once the second separator is passed: the rest is not read.
  bool reading() const { return part_ != Part::unread; }

 private:
  enum class Part : unsigned char { schemes, dependencies, unread };
  Part part_ = Part::schemes;
};

}  // namespace fdpreserve

#endif  // FDPRESERVE_FORMAT_SECTIONS_H_
