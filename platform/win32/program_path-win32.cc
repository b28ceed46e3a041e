#include <windows.h>

#include "platform/program_path.h"

bool program_path(char* out, size_t size, const char* /*argv0*/) {
  if (size == 0) return false;
  const DWORD n = ::GetModuleFileNameA(nullptr, out, static_cast<DWORD>(size));
  // A path that filled the buffer was cut.
  if (n == 0 || n >= size) {
    out[0] = '\0';
    return false;
  }
  return true;
}
