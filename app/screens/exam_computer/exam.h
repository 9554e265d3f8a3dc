// The digests of the exam computer's administrator password. The exam computer's state itself
// is frame::Exam (frame/locked_modes.h), whose members for it are defined in exam.cc.
#pragma once

#include <string>

#include "frame/locked_modes.h"

namespace exam_computer {

// The digest form stored under "exam_password" (libsodium's argon2id string with its salt).
std::string passwordDigestOf(const std::string& password);
bool isPasswordDigest(const std::string& text);
bool digestMatches(const std::string& digest, const std::string& typed);

}  // namespace exam_computer
