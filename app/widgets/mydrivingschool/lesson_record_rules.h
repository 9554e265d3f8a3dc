// The small record rules of the student's lessons that the chat and the driving-school pages
// share: Vienna time and whether the school waits for the student's confirmation. No toolkit.
#pragma once

#include <glibmm/datetime.h>

#include "models/models/education.h"
#include "models/records/instant.h"

namespace mydrivingschool {

// The same instant in the "Europe/Vienna" zone (loaded at start-up). Throws std::runtime_error
// when the zone database lacks it.
Glib::DateTime timeToAustria(const records::Instant& instant);
// An instant that already carries a zone: its underlying instant, expressed in Vienna.
Glib::DateTime timeToAustria(const Glib::DateTime& zoned);

// The school waits for the student's confirmation of a planned lesson.
bool needsStudentConfirmation(const models::V2StudentEducationDrivingLesson& lesson);

}  // namespace mydrivingschool
