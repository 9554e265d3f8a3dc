#pragma once

#include <boost/json/object.hpp>
#include <string>

#include "route_table.h"
#include "world.h"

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
// The maps' raster tiles, "tiles/{z}/{x}/{y}.png", drawn by makeMapTile (map_tiles.h).
void addMapTileRoutes(RouteTable& table);

// The control path's live round: open → closed → revealed, one step a call (the round as stored
// now); and a classmate's answer set `{"studentId", "name", "answers": {questionId: bits}}` for an
// open round, replacing that classmate's earlier one. Both throw std::invalid_argument for an
// unknown round or a step that does not fit.
boost::json::object advanceVotingRound(World& world, const std::string& roundId);
boost::json::object addVotingClassmateAnswers(World& world, const std::string& roundId, const boost::json::object& answers);

}  // namespace platform_server
