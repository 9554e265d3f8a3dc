#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace platform_server {

// The server's data: named JSON documents, first the seed's, then changed by the clients' writes.
//
// A shared document (the school, the catalogue) has one copy. A personal document (progress,
// logbook, chats) is read per account: the account's own copy once one of its writes changed it,
// else the seed's copy, which every account starts from. Every change raises the generation,
// so rendered answers can be kept until the next change.
class World {
 public:
  // `filesDir`: the folder of the files served under files/ (empty: none).
  World(boost::json::object seed, std::string filesDir);

  const std::string& filesDir() const { return _filesDir; }

  // Throws std::out_of_range naming the document when the seed has no such document.
  const boost::json::value& doc(std::string_view name) const;
  boost::json::value& change(std::string_view name);

  const boost::json::value& personal(std::string_view name, std::string_view accountId) const;
  boost::json::value& changePersonal(std::string_view name, std::string_view accountId);

  std::uint64_t generation() const { return _generation; }

  // The accounts (students with their tickets and tokens, the employee), from accounts.json.
  boost::json::object* accountByToken(std::string_view token);
  boost::json::object* accountByTicket(std::string_view code);

  // Uploaded files (signatures, profile pictures), kept as documents so the state file holds them.
  std::string storeUpload(const std::string& contentType, const std::string& bytes);  // → file name
  bool upload(std::string_view name, std::string& contentType, std::string& bytes) const;

  // The documents that differ from the seed, for the state file, and their restoration.
  boost::json::object changedDocuments() const;
  void restore(const boost::json::object& documents);
  void reset();

 private:
  // A map, not a JSON object: handlers hold references into documents while others are added.
  // A document that no write changed is shared with the seed, so a large generated catalogue is
  // held once; the first change makes the world's own copy.
  using Documents = std::map<std::string, std::shared_ptr<boost::json::value>, std::less<>>;
  boost::json::value& own(Documents::iterator it);
  boost::json::value& accounts();

  Documents _seed;
  Documents _docs;
  std::string _filesDir;
  std::uint64_t _generation = 1;
};

// "name@accountId": the key of an account's own copy of a personal document.
std::string personalKey(std::string_view name, std::string_view accountId);

}  // namespace platform_server
