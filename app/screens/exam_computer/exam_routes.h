// The exam computer's connections to screens of their own: its home's model choice goes to the
// exam-model selection, its exams run in the session screen's official layout, and leaving an
// official exam asks for the exam password.
#pragma once

namespace exam_computer {

void connectExamComputer();

}  // namespace exam_computer
