-- The student whose rows the file holds: rows are pushed only with that student's sign-in.
CREATE TABLE IF NOT EXISTS "store_owner" (
  "id" TEXT NOT NULL CHECK ("id" = 'owner'),
  "student_id" TEXT NOT NULL,
  PRIMARY KEY ("id")
);
