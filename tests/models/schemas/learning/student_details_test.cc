// The chain the employee's view of a student walks (ticket → exam models, purchases → lines →
// offering → education paths, invoices, logbooks), read from one answer and written back; the
// text forms of the two enumerations; and the secret columns kept out of log texts.

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <fstream>
#include <sstream>
#include <string>

#include "fixed_clock.h"
#include "models/schemas/extensions/enum_text.h"
#include "models/records/instant.h"
#include "models/records/json.h"
#include "models/records/localize.h"
#include "models/records/records.h"
#include "models/records/all.h"

namespace {

namespace bj = boost::json;

// The object is returned by value, so it doesn't depend on the parsed document, which ends with
// this call. A fixture whose top level is not an object makes as_object throw and fails the test.
bj::object fixture(const char* name) {
  std::ifstream in(std::string(TAVIK_TEST_DATA_DIR "/") + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return records::parseJson(text.str()).as_object();
}

// Instants are compared in the text form the records write, which also pins the three decimals and
// the closing Z.
std::string utc(const records::Instant& instant) { return records::CustomDateTimeConverter::toJson(instant); }

// Holds the clock still for each test, so fields that default to the instant of reading get the
// same value on every read. Without it, two reads of one answer could differ in those fields.
class StudentDetails : public ::testing::Test {
 protected:
  void SetUp() override { fixed_clock::standAt(records::parseIso8601("2030-01-02T03:04:05Z").micros); }
  // The clock is set outside the fixture object, so it must be restored here or later tests in the
  // same program would still see 2030.
  void TearDown() override { fixed_clock::restoreClock(); }
};

// Follows the student's ticket to its exam models and price. The references taken on the way point
// into records owned by the student, which therefore has to stay in scope for the whole test.
TEST_F(StudentDetails, TicketListsItsExamModelsWithTheirStates) {
  const auto student = schemas::Student::fromJson(fixture("student_details.json"));
  const auto& ticket = student->edges.ticket;
  ASSERT_TRUE(ticket);
  EXPECT_EQ(ticket->activationCode, "K7QM-2XPA");
  EXPECT_EQ(ticket->registerCode, 40412);
  EXPECT_EQ(utc(*ticket->activatedAt), "2024-02-01T08:15:00.000Z");
  // An edge list is an optional holding a list of pointers. Each one is asserted before it is
  // dereferenced, because an absent list has no value to read.
  ASSERT_TRUE(ticket->edges.examModels);
  const auto& models = *ticket->edges.examModels;
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(models[0]->id, 1);
  EXPECT_EQ(models[1]->id, 2);
  // The same record answers differently per language: "en" has a text of its own here, while "hr"
  // gives the plain "B".
  EXPECT_EQ(records::localize(models[0]->edges.abbreviations, "en"), "B (car)");
  EXPECT_EQ(records::localize(models[0]->edges.abbreviations, "hr"), "B");
  EXPECT_EQ(records::localize(models[1]->edges.abbreviations, "de"), "GW");
  ASSERT_TRUE(models[0]->edges.replacesExamModel);
  EXPECT_EQ(models[0]->edges.replacesExamModel->id, 9);
  // Present edges without the key: the list is absent, not empty.
  EXPECT_FALSE(models[1]->edges.getsReplacedBy);
  EXPECT_EQ(models[1]->limit, 0);
  EXPECT_FALSE(models[1]->validFrom);

  ASSERT_TRUE(ticket->edges.ticketExamModels);
  // The inner star opens the optional list, and the outer one the record pointer at index 0.
  const auto& state = *(*ticket->edges.ticketExamModels)[0];
  EXPECT_EQ(state.examModelID, 1);
  EXPECT_EQ(utc(*state.doneSince), "2024-04-02T10:00:00.000Z");
  // ignoreDone is a plain bool and compares by value, whereas updatedAt on the next line is an
  // optional, where false means that no instant was given.
  EXPECT_FALSE(state.ignoreDone);
  EXPECT_FALSE(state.updatedAt);

  ASSERT_TRUE(ticket->edges.ticketType);
  const auto& price = (*ticket->edges.ticketType->edges.price)[0];
  EXPECT_DOUBLE_EQ(price->price, 49.9);
  EXPECT_FALSE(price->edges.ticketType);
}

// Walks purchase, line, offering and education paths, then compares the tax type reached through
// the line with the one reached through the invoice position.
TEST_F(StudentDetails, PurchaseLeadsThroughItsLinesToTheEducationPathsBought) {
  const auto student = schemas::Student::fromJson(fixture("student_details.json"));
  ASSERT_TRUE(student->edges.purchases);
  ASSERT_EQ(student->edges.purchases->size(), 1u);
  const auto& purchase = (*student->edges.purchases)[0];
  EXPECT_EQ(purchase->orderNumber, "A-2024-0031");
  EXPECT_DOUBLE_EQ(purchase->paidAmount, 500.0);
  EXPECT_EQ(purchase->invoicesCount, 2);
  EXPECT_FALSE(purchase->edges.offerings);  // present edges object without the key

  ASSERT_TRUE(purchase->edges.purchaseOfferings);
  const auto& line = (*purchase->edges.purchaseOfferings)[0];
  EXPECT_EQ(line->quantity, 1);
  EXPECT_DOUBLE_EQ(line->openAmountGross, 1390.0);
  ASSERT_TRUE(line->edges.offering);
  const auto& paths = line->edges.offering->edges.educationPaths;
  ASSERT_TRUE(paths);
  ASSERT_EQ(paths->size(), 2u);
  EXPECT_EQ((*paths)[0]->id, "ep-b");
  EXPECT_EQ((*paths)[1]->name, "L17");
  // The price edge is a list although its name is singular, so the first entry is picked by index.
  const auto& history = (*line->edges.offering->edges.price)[0];
  EXPECT_EQ(history->offeringID, "of-b");
  EXPECT_EQ(utc(history->validFrom), "2024-01-01T00:00:00.000Z");

  // The same tax type twice in one answer gives two records of its own.
  const auto& invoices = *purchase->edges.invoices;
  ASSERT_EQ(invoices.size(), 2u);
  const auto& position = (*invoices[0]->edges.invoicePositions)[0];
  ASSERT_TRUE(position->edges.taxType && line->edges.taxType);
  // The edges compare as pointers, so this proves two separate objects; the next line then
  // compares their contents. Changing one of these records in place therefore leaves the other as
  // it was.
  EXPECT_NE(position->edges.taxType, line->edges.taxType);
  EXPECT_EQ(position->edges.taxType->tax, line->edges.taxType->tax);
}

// Contrasts an invoice still partly unpaid with one that cancels another, and follows the latter's
// link to the invoice it cancels.
TEST_F(StudentDetails, InvoicesCarryTheirAmountsAndLinks) {
  const auto student = schemas::Student::fromJson(fixture("student_details.json"));
  const auto& invoices = *(*student->edges.purchases)[0]->edges.invoices;
  const auto& open = invoices[0];
  EXPECT_EQ(open->invoiceNumber, "2024-0012");
  EXPECT_EQ(utc(*open->invoiceDate), "2024-02-02T00:00:00.000Z");
  // Paid stays below the gross total, which is what makes this invoice the open one of the two.
  EXPECT_LT(open->paidAmount, open->totalPriceGross);
  const auto& transaction = (*open->edges.transactions)[0];
  EXPECT_TRUE(transaction->transmittedToBmf);
  EXPECT_EQ(transaction->edges.transactionType->type, "cash");
  EXPECT_FALSE(transaction->cashRegisterID);

  const auto& cancelling = invoices[1];
  EXPECT_DOUBLE_EQ(cancelling->paidAmount, 0.0);
  ASSERT_TRUE(cancelling->edges.cancellationInvoiceFor);
  EXPECT_EQ(cancelling->edges.cancellationInvoiceFor->invoiceNumber, "2024-0009");
  // A nested invoice read without edges has empty lists of its own.
  ASSERT_TRUE(cancelling->edges.cancellationInvoiceFor->edges.cancellationInvoices);
  EXPECT_TRUE(cancelling->edges.cancellationInvoiceFor->edges.cancellationInvoices->empty());
}

// The first logbook has its optional values filled and the second lacks them, so both the present
// and the absent form of each field are read from one answer.
TEST_F(StudentDetails, LogbooksCarryTheirKindDateAndKilometres) {
  const auto student = schemas::Student::fromJson(fixture("student_details.json"));
  ASSERT_TRUE(student->edges.logbookLists);
  const auto& lists = *student->edges.logbookLists;
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0]->name, "L17 Fahrten");
  EXPECT_EQ(utc(*lists[0]->finishedInspectionTrip), "2024-06-01T10:00:00.000Z");
  // drivenKilometers is optional and is dereferenced for the comparison; the second list further
  // down has none, which is not the same as 0.
  EXPECT_DOUBLE_EQ(*lists[0]->drivenKilometers, 1234.6);
  ASSERT_TRUE(lists[0]->edges.logbookListType);
  EXPECT_EQ(lists[0]->edges.logbookListType->type, "l17");
  EXPECT_EQ(records::localize(lists[0]->edges.logbookListType->edges.designations, "de"), "L17-Ausbildung");
  EXPECT_FALSE(lists[1]->name);
  EXPECT_FALSE(lists[1]->drivenKilometers);
  EXPECT_FALSE(lists[1]->edges.logbookListType);
}

// Compares the first written form with the second, not with the fixture. The first write may add
// nulls for absent values and bring instants to one form, so only what was already written can be
// expected to come back character for character.
TEST_F(StudentDetails, WrittenAnswerReadsBackToTheSameJson) {
  const auto student = schemas::Student::fromJson(fixture("student_details.json"));
  const bj::object written = student->toJson();
  const bj::object again = schemas::Student::fromJson(written)->toJson();
  EXPECT_EQ(records::writeJson(written), records::writeJson(again));

  const bj::object& ticket = written.at("edges").at("ticket").as_object();
  EXPECT_EQ(ticket.at("activated_at").as_string(), "2024-02-01T08:15:00.000Z");
  // An absent value is still written, as an explicit null, so the key never disappears from the
  // ticket.
  EXPECT_TRUE(ticket.at("expires").is_null());
  const bj::value& state = ticket.at("edges").at("ticket_exam_models").at(0);
  // The whole text is compared to fix the key order too: the record's own columns come first and
  // edges last, with unset edges written as null.
  EXPECT_EQ(records::writeJson(state),
            R"({"id":"tem-1","created_at":"2024-02-01T08:15:00.000Z","updated_at":null,)"
            R"("done_since":"2024-04-02T10:00:00.000Z","ignore_done":false,"ticket_id":"tk-1","exam_model_id":1,)"
            R"("edges":{"ticket":null,"exam_model":null}})");
  const bj::object& purchase = written.at("edges").at("purchases").at(0).as_object();
  // A whole amount keeps its decimal point when written. Dropping it would turn 500.0 into the
  // JSON integer 500, which reads back as another kind of number.
  EXPECT_EQ(records::writeJson(purchase.at("paid_amount")), "500.0");
  // The absent list is written as null rather than [], which keeps the difference between "not
  // given" and "given but empty" through a write and a read.
  EXPECT_TRUE(purchase.at("edges").at("offerings").is_null());
}

// toString puts the enumeration's name before the value, as in "TavikOrderStatus.paid". The bare
// word used in JSON comes from records::key instead, so the two must not be swapped.
TEST(EnumerationText, NamesTheEnumerationAndTheValue) {
  EXPECT_EQ(schemas::toString(schemas::PresentationModuleKind::variant), "PresentationModuleKind.variant");
  EXPECT_EQ(schemas::toString(schemas::PresentationModuleKind::lecture), "PresentationModuleKind.lecture");
  EXPECT_EQ(schemas::toString(schemas::TavikOrderStatus::paid), "TavikOrderStatus.paid");
  EXPECT_EQ(schemas::toString(schemas::TavikOrderStatus::open), "TavikOrderStatus.open");
}

// Looks up enumeration values by their JSON word. Unknown text gives an empty optional, not an
// exception or a default value.
TEST(EnumerationKeys, MatchExactlyAndGiveNoneOtherwise) {
  using records::fromKey;
  EXPECT_EQ(fromKey<schemas::TavikOrderStatus>("paid"), schemas::TavikOrderStatus::paid);
  EXPECT_EQ(fromKey<schemas::PresentationModuleKind>("variant"), schemas::PresentationModuleKind::variant);
  // Case counts, so "Paid" does not match "paid"; below, a trailing blank is not trimmed off
  // either, and a missing key gives none as well.
  EXPECT_FALSE(fromKey<schemas::TavikOrderStatus>("Paid"));
  EXPECT_FALSE(fromKey<schemas::TavikOrderStatus>(std::nullopt));
  EXPECT_FALSE(fromKey<schemas::PresentationModuleKind>("variant "));
  EXPECT_EQ(records::key(schemas::TavikOrderStatus::paid), "paid");
}

// Log text leaves secret columns out, while toJson keeps them because the data has to survive
// being written back. Both sides are checked on the same record.
TEST(SecretColumns, StayOutOfLogTextsButAreWrittenBack) {
  const bj::object signing =
      records::parseJson(
          R"({"id":"c1","user":"kasse-7","password":"pw-9d1","base64_aes_key":"QUVTLUtFWQ==","bmf_auth_code":"BMF-77"})")
          .as_object();
  const auto certificate = schemas::CashRegisterCertificate::fromJson(signing);
  const std::string log = records::logText(records::typeOf<schemas::CashRegisterCertificate>(), certificate.get());
  // A column that is not secret must show up; otherwise an empty log text would pass the checks
  // that follow.
  EXPECT_NE(log.find("kasse-7"), std::string::npos);
  for (const char* secret : {"pw-9d1", "QUVTLUtFWQ==", "BMF-77"}) EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  const bj::object back = certificate->toJson();
  EXPECT_EQ(back.at("password").as_string(), "pw-9d1");
  EXPECT_EQ(back.at("base64_aes_key").as_string(), "QUVTLUtFWQ==");

  // Nested secrets are kept out as well: a register's signing set-up, a shop's key, a ticket's code.
  const auto shop = schemas::Shop::fromJson(
      records::parseJson(R"({"id":"s1","stripe_publishable_key":"pk_live_1","stripe_secret_key":"sk_live_2"})").as_object());
  const std::string shopLog = records::logText(records::typeOf<schemas::Shop>(), shop.get());
  // The publishable key stays visible and only the secret one is left out, so the choice is made
  // per column and not by a shared part of the name.
  EXPECT_NE(shopLog.find("pk_live_1"), std::string::npos);
  EXPECT_EQ(shopLog.find("sk_live_2"), std::string::npos);
  const auto register_ = schemas::CashRegister::fromJson(
      records::parseJson(R"({"id":"r1","edges":{"cash_register_certificate":{"password":"pw-9d1"}}})").as_object());
  // The password sits one edge below the logged record, so hiding secret columns of the top record
  // alone would not be enough.
  EXPECT_EQ(records::logText(records::typeOf<schemas::CashRegister>(), register_.get()).find("pw-9d1"), std::string::npos);
  const auto student = schemas::Student::fromJson(fixture("student_details.json"));
  EXPECT_EQ(records::logText(records::typeOf<schemas::Student>(), student.get()).find("K7QM-2XPA"), std::string::npos);
}

}  // namespace
