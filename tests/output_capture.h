#ifndef FYLOX_TESTS_OUTPUT_CAPTURE_H_
#define FYLOX_TESTS_OUTPUT_CAPTURE_H_

#include <cstdio>
#include <string>

/// Sends this process's standard output to a temporary file from
/// construction until `take`, which returns what was written.
class OutputCapture {
 public:
  OutputCapture();
  ~OutputCapture();
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;
  std::string take();

 private:
  std::FILE* file_;
  int saved_;
};

#endif  // FYLOX_TESTS_OUTPUT_CAPTURE_H_
