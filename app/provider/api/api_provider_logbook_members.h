// Members of ApiProvider for the accompanied-driving logbook (api_provider_logbook.cc), included
// inside the class body. Writes go to local rows first; the cached logbook shows them at once.

public:
// Fetches, overlays the local rows under the logbook lock, caches, tells listeners and asks
// for a synchronisation pass in 2 s.
async::Task<std::shared_ptr<models::V2Logbook>> getV2StudentLogbook() override;
// Called by the synchronisation service once it created a row's item on the server: the
// cached item takes the server's identity (and content, unless a newer local edit waits).
async::Task<void> applyOfflineLogbookEntrySynced(std::string clientId,
                                                 std::shared_ptr<models::V2LogbookEntry> entry) override;
async::Task<void> applyOfflineLogbookCompanionSynced(std::string clientId,
                                                     std::shared_ptr<models::V2LogbookCompanion> companion) override;
async::Task<void> applyOfflineLogbookCarSynced(std::string clientId, std::shared_ptr<models::V2LogbookCar> car) override;

async::Task<std::shared_ptr<models::V2LogbookCar>> postV2StudentLogbookCar(
    std::shared_ptr<models::V2LogbookCarPut> put) override;
async::Task<std::shared_ptr<models::V2LogbookCar>> patchV2StudentLogbookCar(
    std::string id, std::shared_ptr<models::V2LogbookCarPut> put) override;
async::Task<void> deleteV2StudentLogbookCar(std::string id) override;
async::Task<std::shared_ptr<models::V2LogbookCompanion>> postV2StudentLogbookCompanionWithSignatures(
    std::shared_ptr<models::V2LogbookCompanionPut> put, std::optional<std::string> signatureApplication = std::nullopt);
async::Task<std::shared_ptr<models::V2LogbookCompanion>> patchV2StudentLogbookCompanionWithSignatures(
    std::string id, std::shared_ptr<models::V2LogbookCompanionPut> put,
    std::optional<std::string> signatureApplication = std::nullopt);
async::Task<std::shared_ptr<models::V2LogbookCompanion>> deleteV2StudentLogbookCompanion(std::string id) override;
// The signatures come in the order companion, then student.
async::Task<std::shared_ptr<models::V2LogbookEntry>> postV2StudentLogbookEntryWithSignatures(
    std::shared_ptr<models::V2LogbookEntryPut> put, std::optional<std::string> signatureCompanion,
    std::optional<std::string> signatureStudent);
async::Task<std::shared_ptr<models::V2LogbookEntry>> patchV2StudentLogbookEntryWithSignatures(
    std::string id, std::shared_ptr<models::V2LogbookEntryPut> put, std::optional<std::string> signatureCompanion,
    std::optional<std::string> signatureStudent);
async::Task<std::shared_ptr<models::V2LogbookEntry>> deleteV2StudentLogbookEntry(std::string id) override;
using ApiProviderBase::patchV2StudentLogbookApplicantSignature;
using ApiProviderBase::patchV2StudentLogbookParentSignature;
async::Task<std::shared_ptr<models::V2Logbook>> patchV2StudentLogbookApplicantSignature(std::string png);
async::Task<std::shared_ptr<models::V2Logbook>> patchV2StudentLogbookParentSignature(std::string png);

private:
async::Task<std::shared_ptr<models::V2Logbook>> _patchLogbookSignature(std::string kind, std::string png);

public:
