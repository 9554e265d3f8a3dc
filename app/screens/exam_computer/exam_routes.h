// The exam computer's connections to screens of their own: its home's model choice goes to the
// exam-model selection, its exams run in the session screen's official layout, and leaving an
// official exam asks for the exam password. Every page they open runs on `provider`, the one the
// exam computer's own pages were handed.
#pragma once

namespace provider {
class ApiProvider;
}

namespace exam_computer {

void connectExamComputer(provider::ApiProvider& provider);

}  // namespace exam_computer
