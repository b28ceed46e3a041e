#ifndef FYLOX_TESTS_OUTPUT_CAPTURE_H_
#define FYLOX_TESTS_OUTPUT_CAPTURE_H_

#include <cstdio>
#include <string>

/// Sends this process's standard output (or standard error) to a temporary
/// file from construction until `take`, which returns what was written.
class OutputCapture {
 public:
  enum Stream { kStandardOutput, kStandardError };
  explicit OutputCapture(Stream stream = kStandardOutput);
  ~OutputCapture();
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;
  std::string take();

 private:
  std::FILE* stream_;
  int descriptor_;
  std::FILE* file_;
  int saved_;
};

#endif  // FYLOX_TESTS_OUTPUT_CAPTURE_H_
