#pragma once

#include "route_table.h"

namespace platform_server {

// Every endpoint the server answers: the client's REST table, its multipart writes and PDF
// downloads, the live-voting service and the files the answers point to. Web-socket endpoints are
// not routes of this table: they get their own handlers on the server.
RouteTable endpointTable();

// The parts of the table, one per area.
void addAccountRoutes(RouteTable& table);
void addLearningRoutes(RouteTable& table);
void addSchoolRoutes(RouteTable& table);
void addLogbookRoutes(RouteTable& table);
void addEmployeeRoutes(RouteTable& table);
void addExamComputerRoutes(RouteTable& table);
void addVotingRoutes(RouteTable& table);
void addFileRoutes(RouteTable& table);

}  // namespace platform_server
