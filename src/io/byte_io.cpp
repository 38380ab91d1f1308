/*
 * Gives two I/O failures a std::error_category of their own, so that they travel as
 * std::error_code beside system errors.
 */
#include "io/byte_io.h"

#include <string>

#include "messages/marker.h"

namespace fdpreserve {

namespace {

// Codes start at 1 because an error_code of value 0 tests as success.
constexpr int kInputChanged = 1;
constexpr int kReportInUse = 2;

class ByteIoCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "fdpreserve"; }
  std::string message(int code) const override {
    // In English; the messages show them in their language (messages/messages.h).
    return std::string(code == kInputChanged ? tr_noop("the file changed size while it was read")
                                             : tr_noop("another run is writing it"));
  }
};

// Categories compare by address, so every code must refer to this one static object.
const std::error_category& byte_io_category() {
  static const ByteIoCategory category;
  return category;
}

}  // namespace

std::error_code input_changed_error() { return {kInputChanged, byte_io_category()}; }
std::error_code report_in_use_error() { return {kReportInUse, byte_io_category()}; }

}  // namespace fdpreserve
