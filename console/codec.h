#pragma once
#include <string>
#include <string_view>

namespace brv {

// Code page 932 on one side, UTF-8 on the other. Bytes that are not valid
// CP932 (and every control byte) pass through unchanged, so nothing an image
// holds is ever dropped on the way out.
bool is_cp932_lead(unsigned char c);

class Cp932Decoder {
 public:
  // Appends the UTF-8 form of `in` to `out`. A lead byte at the end of `in`
  // waits for the next call, so a character split across writes converts.
  void feed(std::string_view in, std::string& out);
  // Passes a lead byte still waiting through unchanged.
  void finish(std::string& out);
  bool pending() const { return pending_ >= 0; }

 private:
  int pending_ = -1;
};

std::string cp932_to_utf8(std::string_view cp932);
std::string utf8_to_cp932(std::string_view utf8);

}  // namespace brv
