#include "io/byte_io.h"

#include <string>

namespace fdpreserve {

namespace {

constexpr int kInputChanged = 1;
constexpr int kReportInUse = 2;

class ByteIoCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "fdpreserve"; }
  std::string message(int code) const override {
    return code == kInputChanged ? "the file changed size while it was read"
                                 : "another run is writing it";
  }
};

const std::error_category& byte_io_category() {
  static const ByteIoCategory category;
  return category;
}

}  // namespace

std::error_code input_changed_error() { return {kInputChanged, byte_io_category()}; }
std::error_code report_in_use_error() { return {kReportInUse, byte_io_category()}; }

}  // namespace fdpreserve
