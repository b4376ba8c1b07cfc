#pragma once

namespace quill {

class Database;
struct Session;

// Checks the database just opened at start-up and brings a file of an earlier version up
// to the current schema; reads the four address widths into the session. Idempotent.
void CheckDatabase(Session &s);

// Fills values that older versions left empty: [Declaration To] and [Tax Recoverable].
// Runs at every start and again after a restore.
void RepairMissingValues(Database &db);

} // namespace quill
