// printf into a std::string, for the summary and chart texts of kestor-oc.
#pragma once

#include <string>

namespace kestor {

/// `format` with its arguments, as snprintf writes it; at most 1023 bytes.
std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kestor
