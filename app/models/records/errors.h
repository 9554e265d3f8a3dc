#pragma once

#include <stdexcept>
#include <string>

namespace records {

// A present JSON value of the wrong kind, a required key that is absent, or a number that does not
// fit. Nothing in the record layer catches it; it ends the whole read.
class CastError : public std::runtime_error {
 public:
  CastError(std::string expected, std::string found, std::string key = {});

  const std::string& expected() const { return _expected; }
  const std::string& found() const { return _found; }
  // The JSON key being read, innermost; empty for a list item or a top-level value.
  const std::string& key() const { return _key; }

 private:
  std::string _expected;
  std::string _found;
  std::string _key;
};

// A date-time text that the ISO-8601 reader rejects.
class FormatError : public std::runtime_error {
 public:
  explicit FormatError(std::string text);

  // The message is always "Invalid date format"; the text read is kept apart.
  const std::string& message() const { return _message; }
  const std::string& text() const { return _text; }

 private:
  std::string _message;
  std::string _text;
};

}  // namespace records
