-- The offline database: local writes waiting to be pushed, the logbook's local copies and the
-- queue of requests that failed for want of a connection.

CREATE TABLE IF NOT EXISTS "learning_session" (
  "synced" INTEGER NOT NULL DEFAULT 0 CHECK ("synced" IN (0, 1)),
  "version" INTEGER NOT NULL DEFAULT 0,
  "attempts" INTEGER NOT NULL DEFAULT 0,
  "last_error" TEXT NULL,
  "created_at" TEXT NOT NULL,
  "client_id" TEXT NOT NULL,
  "server_id" TEXT NULL,
  "payload" TEXT NOT NULL,
  "finished_at" TEXT NULL,
  "finish_synced" INTEGER NOT NULL DEFAULT 0 CHECK ("finish_synced" IN (0, 1)),
  PRIMARY KEY ("client_id")
);

CREATE TABLE IF NOT EXISTS "question_answer" (
  "synced" INTEGER NOT NULL DEFAULT 0 CHECK ("synced" IN (0, 1)),
  "version" INTEGER NOT NULL DEFAULT 0,
  "attempts" INTEGER NOT NULL DEFAULT 0,
  "last_error" TEXT NULL,
  "created_at" TEXT NOT NULL,
  "client_id" TEXT NOT NULL,
  "learning_session_client_id" TEXT NULL,
  "payload" TEXT NOT NULL,
  PRIMARY KEY ("client_id")
);

CREATE TABLE IF NOT EXISTS "logbook_car" (
  "synced" INTEGER NOT NULL DEFAULT 0 CHECK ("synced" IN (0, 1)),
  "version" INTEGER NOT NULL DEFAULT 0,
  "attempts" INTEGER NOT NULL DEFAULT 0,
  "last_error" TEXT NULL,
  "created_at" TEXT NOT NULL,
  "client_id" TEXT NOT NULL,
  "server_id" TEXT NULL,
  "operation" TEXT NOT NULL,
  "payload" TEXT NOT NULL,
  "updated_at" TEXT NOT NULL,
  PRIMARY KEY ("client_id")
);

CREATE TABLE IF NOT EXISTS "logbook_companion" (
  "synced" INTEGER NOT NULL DEFAULT 0 CHECK ("synced" IN (0, 1)),
  "version" INTEGER NOT NULL DEFAULT 0,
  "attempts" INTEGER NOT NULL DEFAULT 0,
  "last_error" TEXT NULL,
  "created_at" TEXT NOT NULL,
  "client_id" TEXT NOT NULL,
  "server_id" TEXT NULL,
  "operation" TEXT NOT NULL,
  "payload" TEXT NOT NULL,
  "updated_at" TEXT NOT NULL,
  "signature_application" BLOB NULL,
  PRIMARY KEY ("client_id")
);

CREATE TABLE IF NOT EXISTS "logbook_entry" (
  "synced" INTEGER NOT NULL DEFAULT 0 CHECK ("synced" IN (0, 1)),
  "version" INTEGER NOT NULL DEFAULT 0,
  "attempts" INTEGER NOT NULL DEFAULT 0,
  "last_error" TEXT NULL,
  "created_at" TEXT NOT NULL,
  "client_id" TEXT NOT NULL,
  "server_id" TEXT NULL,
  "operation" TEXT NOT NULL,
  "payload" TEXT NOT NULL,
  "updated_at" TEXT NOT NULL,
  "car_client_id" TEXT NULL,
  "companion_client_id" TEXT NULL,
  "signature_student" BLOB NULL,
  "signature_companion" BLOB NULL,
  PRIMARY KEY ("client_id")
);

CREATE TABLE IF NOT EXISTS "saved_question" (
  "synced" INTEGER NOT NULL DEFAULT 0 CHECK ("synced" IN (0, 1)),
  "version" INTEGER NOT NULL DEFAULT 0,
  "attempts" INTEGER NOT NULL DEFAULT 0,
  "last_error" TEXT NULL,
  "created_at" TEXT NOT NULL,
  "question_id" INTEGER NOT NULL PRIMARY KEY,
  "saved_at" TEXT NULL
);

CREATE TABLE IF NOT EXISTS "resource_view" (
  "synced" INTEGER NOT NULL DEFAULT 0 CHECK ("synced" IN (0, 1)),
  "version" INTEGER NOT NULL DEFAULT 0,
  "attempts" INTEGER NOT NULL DEFAULT 0,
  "last_error" TEXT NULL,
  "created_at" TEXT NOT NULL,
  "client_id" TEXT NOT NULL,
  "resource_id" TEXT NOT NULL,
  "language_id" TEXT NOT NULL,
  "view_seconds" REAL NOT NULL DEFAULT 0.0,
  PRIMARY KEY ("client_id")
);

CREATE TABLE IF NOT EXISTS "goal_change" (
  "synced" INTEGER NOT NULL DEFAULT 0 CHECK ("synced" IN (0, 1)),
  "version" INTEGER NOT NULL DEFAULT 0,
  "attempts" INTEGER NOT NULL DEFAULT 0,
  "last_error" TEXT NULL,
  "created_at" TEXT NOT NULL,
  "id" TEXT NOT NULL,
  "percentage" REAL NOT NULL,
  "target_date" TEXT NOT NULL,
  "notification_weekdays" TEXT NOT NULL,
  "exam_model_ids" TEXT NOT NULL,
  PRIMARY KEY ("id")
);

CREATE TABLE IF NOT EXISTS "logbook_signature" (
  "synced" INTEGER NOT NULL DEFAULT 0 CHECK ("synced" IN (0, 1)),
  "version" INTEGER NOT NULL DEFAULT 0,
  "attempts" INTEGER NOT NULL DEFAULT 0,
  "last_error" TEXT NULL,
  "created_at" TEXT NOT NULL,
  "kind" TEXT NOT NULL,
  "signature" BLOB NOT NULL,
  PRIMARY KEY ("kind")
);

CREATE TABLE IF NOT EXISTS "notification_read" (
  "synced" INTEGER NOT NULL DEFAULT 0 CHECK ("synced" IN (0, 1)),
  "version" INTEGER NOT NULL DEFAULT 0,
  "attempts" INTEGER NOT NULL DEFAULT 0,
  "last_error" TEXT NULL,
  "created_at" TEXT NOT NULL,
  "client_id" TEXT NOT NULL,
  "topic" TEXT NOT NULL,
  "data" TEXT NOT NULL,
  PRIMARY KEY ("client_id")
);

CREATE TABLE IF NOT EXISTS "notification_topic" (
  "synced" INTEGER NOT NULL DEFAULT 0 CHECK ("synced" IN (0, 1)),
  "version" INTEGER NOT NULL DEFAULT 0,
  "attempts" INTEGER NOT NULL DEFAULT 0,
  "last_error" TEXT NULL,
  "created_at" TEXT NOT NULL,
  "topic" TEXT NOT NULL,
  "subscribed" INTEGER NOT NULL CHECK ("subscribed" IN (0, 1)),
  PRIMARY KEY ("topic")
);

CREATE TABLE IF NOT EXISTS "logbook_entry_track" (
  "entry_id" TEXT NOT NULL,
  "data_points" TEXT NOT NULL,
  "created_at" TEXT NOT NULL,
  PRIMARY KEY ("entry_id")
);

CREATE TABLE IF NOT EXISTS "logbook_signature_image" (
  "url" TEXT NOT NULL,
  "bytes" BLOB NOT NULL,
  "created_at" TEXT NOT NULL,
  PRIMARY KEY ("url")
);

CREATE TABLE IF NOT EXISTS "offline_request" (
  "request_id" TEXT NOT NULL,
  "method" TEXT NOT NULL,
  "path" TEXT NOT NULL,
  "headers" TEXT NOT NULL,
  "query_parameters" TEXT NOT NULL,
  "body" TEXT NULL,
  "attempts" INTEGER NOT NULL DEFAULT 0,
  "last_error" TEXT NULL,
  "created_at" TEXT NOT NULL,
  PRIMARY KEY ("request_id")
);

CREATE INDEX learning_session_synced ON learning_session (synced);
CREATE INDEX question_answer_synced ON question_answer (synced);
CREATE INDEX logbook_car_synced ON logbook_car (synced);
CREATE INDEX logbook_companion_synced ON logbook_companion (synced);
CREATE INDEX logbook_entry_synced ON logbook_entry (synced);
CREATE INDEX saved_question_synced ON saved_question (synced);
CREATE INDEX resource_view_synced ON resource_view (synced);
CREATE INDEX logbook_signature_synced ON logbook_signature (synced);
CREATE INDEX notification_read_synced ON notification_read (synced);
CREATE INDEX notification_topic_synced ON notification_topic (synced);
