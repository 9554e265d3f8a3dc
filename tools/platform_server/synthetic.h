#pragma once

#include <boost/json/object.hpp>
#include <cstdint>

namespace platform_server {

// Adds a generated catalogue of `questions` questions (two exam models, topics of 100 questions,
// three difficulties, every tenth question linked to an additional question) to the seed's
// "catalogs", and an answer history of `answers` answers over its questions to the seed's
// "progress". The same numbers always give the same catalogue and answers.
void addSyntheticCatalog(boost::json::object& seed, std::uint32_t questions, std::uint32_t answers);

// The id of the generated catalogue.
constexpr std::int64_t kSyntheticCatalogId = 900;

// An instant as the client's entity layer writes it: "2026-12-15T08:00:00.000Z".
std::string isoUtc(std::int64_t unixSeconds);

}  // namespace platform_server
