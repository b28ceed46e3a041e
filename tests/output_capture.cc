/*
 * Redirects at descriptor level, so stdio text and direct writes are both caught.
 */
#include "tests/output_capture.h"

#include <unistd.h>

OutputCapture::OutputCapture(Stream stream)
    : stream_(stream == kStandardOutput ? stdout : stderr),
      descriptor_(stream == kStandardOutput ? STDOUT_FILENO : STDERR_FILENO) {
  // Text buffered earlier must leave first, or it would land in the capture.
  std::fflush(stream_);
  file_ = std::tmpfile();
  saved_ = ::dup(descriptor_);
  ::dup2(::fileno(file_), descriptor_);
}

std::string OutputCapture::take() {
  std::string text;
  if (file_ == nullptr) return text;
  std::fflush(stream_);
  ::dup2(saved_, descriptor_);
  ::close(saved_);
  std::rewind(file_);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) {
    text.append(buffer, n);
  }
  std::fclose(file_);
  // Null marks the capture as taken, so a later take returns empty.
  file_ = nullptr;
  return text;
}

OutputCapture::~OutputCapture() { take(); }
