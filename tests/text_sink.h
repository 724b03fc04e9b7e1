// What a test hands the program's text to in place of a standard stream.
#pragma once

#include <string>
#include <string_view>

#include "text_io.h"

namespace rt {

// Keeps every byte written to it, in order.
class TextSink : public renumber::Writer {
 public:
  std::string text;

  renumber::sys::Result write(std::string_view bytes) override {
    text.append(bytes);
    return {};
  }
};

}  // namespace rt
