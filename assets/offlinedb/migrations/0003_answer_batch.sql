-- The answer batch in flight: its request id and its answers' client ids, so that a batch whose
-- answer never came (a cut connection, a program ended while waiting) goes again whole under the
-- same request id and the server recognises the repetition.
CREATE TABLE IF NOT EXISTS "answer_batch" (
  "id" TEXT NOT NULL CHECK ("id" = 'pending'),
  "request_id" TEXT NOT NULL,
  "client_ids" TEXT NOT NULL,
  PRIMARY KEY ("id")
);
