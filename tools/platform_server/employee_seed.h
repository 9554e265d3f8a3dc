// The employee area's generated data: the seeded employees' weeks around the current date (so a
// calendar opened today always has lessons to show) and 500 students for the people search.
// The same day always gives the same data.
#pragma once

#include <boost/json.hpp>

#include <cstdint>
#include <string>

namespace platform_server {

inline constexpr int kGeneratedStudents = 500;
// The education path every student of a generated lesson learns after: the B licence of the
// seed's offering (employee_student_details.json).
inline constexpr const char* kEducationPathId = "ep-b";

// The generated students, newest first ("stu-gen-001" is the newest).
const boost::json::array& generatedStudents();

// Six weeks of driving lessons, course lessons, exam lists and time entries of `employeeId`
// from the Monday two weeks before `nowMicros` (Vienna time), in the EmployeeAppointments form;
// empty lists for an employee that has no generated weeks.
boost::json::object generatedAppointments(const std::string& employeeId, std::int64_t nowMicros);

// A generated student's details: the student with four driving lessons and an exam list around
// `nowMicros`; null for an id that is not a generated student's.
boost::json::value generatedStudentDetails(const std::string& studentId, std::int64_t nowMicros);

}  // namespace platform_server
