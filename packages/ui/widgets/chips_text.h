// The text model of the chips input: one placeholder character per chosen value, mixed with what
// the user types. Placeholders are private-use code points U+E000 + index, so any number of
// values fits (a trip may have many waypoints); the view draws a chip at each one.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ui {

inline constexpr char32_t kFirstChipPlaceholder = 0xE000;
inline constexpr std::size_t kMaxChips = 0xF8FF - 0xE000 + 1;

char32_t chipPlaceholder(std::size_t index);
bool isChipPlaceholder(char32_t c);

// Placeholders of `text` with the chip index each stands for.
std::map<char32_t, std::size_t> placeholdersWithIndices(const std::u32string& text);

// The text with every placeholder removed: what the user typed.
std::u32string textWithoutReplacements(const std::u32string& text);

// The placeholders of `valueCount` values in order, nothing typed.
std::u32string placeholderText(std::size_t valueCount);

// The values left after an edit turned `previous` into `current`: chips whose placeholder is
// gone are removed (indices outside `values` skipped). Nothing when no chip went.
template <typename T>
std::optional<std::vector<T>> valuesAfterEdit(const std::vector<T>& values, const std::u32string& previous,
                                              const std::u32string& current);

// Where a value typed at `cursor` goes: before the first chip at or after the cursor, else
// after all `valueCount` values.
std::size_t insertionIndex(const std::u32string& text, long cursor, std::size_t valueCount);

std::vector<std::size_t> removedChipIndices(const std::u32string& previous, const std::u32string& current);

template <typename T>
std::optional<std::vector<T>> valuesAfterEdit(const std::vector<T>& values, const std::u32string& previous,
                                              const std::u32string& current) {
  const std::vector<std::size_t> removed = removedChipIndices(previous, current);
  if (removed.empty()) return std::nullopt;
  std::vector<T> copy = values;
  for (auto it = removed.rbegin(); it != removed.rend(); ++it)
    if (*it < copy.size()) copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(*it));
  return copy;
}

}  // namespace ui
