// Small helpers for writing generated C++ and assembler text.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace velmora::tools {

// A C++ string literal holding exactly these bytes. Every byte outside printable ASCII is an
// octal escape of three digits, so a following digit can never extend it.
inline std::string cpp_literal(std::string_view bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f && c != '?') {
      out += static_cast<char>(c);
    } else {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  out += '"';
  return out;
}

inline std::string cpp_bool(bool b) {
  return b ? "true" : "false";
}

}  // namespace velmora::tools
