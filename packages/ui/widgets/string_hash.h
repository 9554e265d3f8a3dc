// The 30-bit string hash the kit derives colours and shared-element tags from: the text keys'
// Jenkins one-at-a-time hash over UTF-16 code units, with every character counted.
#pragma once

#include <cstdint>
#include <string_view>

namespace ui {

// Low 30 bits of the hash of `utf8` (decoded leniently: a malformed byte counts as U+FFFD); 1
// when they are 0.
std::uint32_t stringHash30(std::string_view utf8);

}  // namespace ui
