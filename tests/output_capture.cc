#include "tests/output_capture.h"

#include <unistd.h>

OutputCapture::OutputCapture() {
  std::fflush(stdout);
  file_ = std::tmpfile();
  saved_ = ::dup(STDOUT_FILENO);
  ::dup2(::fileno(file_), STDOUT_FILENO);
}

std::string OutputCapture::take() {
  std::string text;
  if (file_ == nullptr) return text;
  std::fflush(stdout);
  ::dup2(saved_, STDOUT_FILENO);
  ::close(saved_);
  std::rewind(file_);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) {
    text.append(buffer, n);
  }
  std::fclose(file_);
  file_ = nullptr;
  return text;
}

OutputCapture::~OutputCapture() { take(); }
