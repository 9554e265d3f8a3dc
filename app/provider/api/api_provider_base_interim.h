// The endpoints the data provider falls back to, until the endpoint table takes this place: each
// one is a slot that the table (or a test) fills; an empty slot fails the request.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "models/models/catalog.h"
#include "models/models/learning.h"
#include "platform/async/change_notifier.h"
#include "platform/async/task.h"

namespace provider {

// Keeps a public table of replaceable request functions and one checked way to reach them. A
// derived class hands a slot and its name to the lookup, then calls what it gets back and awaits
// the returned task.
class ApiProviderBase : public async::ChangeNotifier {
 public:
  template <typename F>
  using Slot = std::function<F>;
  struct Endpoints {
    Slot<async::Task<std::shared_ptr<models::V2LearningSession>>(std::shared_ptr<models::V2StudentLearningSessionPut>)>
        postV2StudentLearningSession;
    Slot<async::Task<void>(std::string, std::shared_ptr<models::V2StudentLearningSessionPatchEnd>)>
        patchV2StudentLearningSessionFinish;
    Slot<async::Task<void>(std::shared_ptr<models::V2QuestionAnswersPost>)> postV2StudentQuestionAnswers;
    Slot<async::Task<void>(std::int64_t, std::shared_ptr<models::V2SavedQuestionPut>)> putV2StudentQuestionSave;
    Slot<async::Task<void>(std::int64_t)> deleteV2StudentQuestionSave;
    Slot<async::Task<void>(std::string, std::shared_ptr<models::V2LearningResourceViewPost>)>
        postV2StudentLearningResourcesView;
    Slot<async::Task<records::List<models::V2LearningResource>>()> getV2StudentLearningResources;
    Slot<async::Task<std::shared_ptr<models::V2QuestionProgress>>()> getV2StudentQuestionProgress;
    Slot<async::Task<records::List<models::V2QuestionCatalog>>()> getV2StudentQuestionCatalogs;
    // Both ids have the same type, so a swap would still compile: the catalogue id comes first,
    // then the version id, as in ApiProvider's method of this name.
    Slot<async::Task<records::List<models::V2QuestionCatalog>>(std::int64_t, std::int64_t)>
        patchV2StudentQuestionCatalog;
  };
  Endpoints endpoints;

 protected:
  template <typename F>
  static const F& _endpoint(const F& slot, const char* name) {
    // Calling an empty std::function would throw std::bad_function_call without saying which one;
    // this throws first and puts `name` in the text.
    if (!slot) throw std::logic_error(std::string("no endpoint for ") + name);
    // Refers to the caller's own slot, not a copy, so it must stay in place while the reference is
    // used.
    return slot;
  }
};

}  // namespace provider
