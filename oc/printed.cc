// printf into a std::string.
#include "oc/printed.h"

#include <cstdarg>
#include <cstdio>

namespace kestor {

std::string printed(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

}  // namespace kestor
