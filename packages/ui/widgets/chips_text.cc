/*
 * Represents chips inside plain text as code points from one reserved range, where the offset from
 * the start of the range is the chip's index. The functions keep no state: they build such text,
 * strip the chips from it, compare two versions and find where a new value belongs.
 */
#include "ui/widgets/chips_text.h"

#include <algorithm>

namespace ui {

// The index is not checked; from kMaxChips on, the result is no longer recognised as a chip.
char32_t chipPlaceholder(std::size_t index) { return kFirstChipPlaceholder + static_cast<char32_t>(index); }

bool isChipPlaceholder(char32_t c) { return c >= kFirstChipPlaceholder && c < kFirstChipPlaceholder + kMaxChips; }

std::map<char32_t, std::size_t> placeholdersWithIndices(const std::u32string& text) {
  // A placeholder occurring twice is recorded once.
  std::map<char32_t, std::size_t> found;
  for (char32_t c : text)
    if (isChipPlaceholder(c)) found.emplace(c, static_cast<std::size_t>(c - kFirstChipPlaceholder));
  return found;
}

std::u32string textWithoutReplacements(const std::u32string& text) {
  std::u32string out;
  std::copy_if(text.begin(), text.end(), std::back_inserter(out), [](char32_t c) { return !isChipPlaceholder(c); });
  return out;
}

std::u32string placeholderText(std::size_t valueCount) {
  std::u32string out;
  for (std::size_t i = 0; i < std::min(valueCount, kMaxChips); ++i) out += chipPlaceholder(i);
  return out;
}

std::vector<std::size_t> removedChipIndices(const std::u32string& previous, const std::u32string& current) {
  const auto before = placeholdersWithIndices(previous);
  const auto after = placeholdersWithIndices(current);
  std::vector<std::size_t> removed;
  // Only presence counts, so a chip that moved is not removed. Going from chips 0, 1, 2 to 0, 2
  // gives {1}.
  for (const auto& [placeholder, index] : before)
    if (!after.count(placeholder)) removed.push_back(index);
  std::sort(removed.begin(), removed.end());
  return removed;
}

std::size_t insertionIndex(const std::u32string& text, long cursor, std::size_t valueCount) {
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (isChipPlaceholder(text[i])) positions.push_back(i);
  if (positions.empty() || cursor >= static_cast<long>(text.size())) return valueCount;
  // The result is the number of chips before the cursor. With chip, "a", chip and the cursor at 1,
  // the positions are 0 and 2, so the new value goes to index 1.
  for (std::size_t ordinal = 0; ordinal < positions.size(); ++ordinal)
    if (static_cast<long>(positions[ordinal]) >= cursor) return ordinal;
  return valueCount;
}

}  // namespace ui
