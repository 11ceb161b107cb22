-- The shipped SQLite database. Keep the columns in step with schema-postgresql.sql.

-- Prepared rows for batch configuration, one per device. ID orders rows that match the same
-- device, so "the first matching row" stays the same row on every backend.
CREATE TABLE AutoSetNet (
  ID integer PRIMARY KEY AUTOINCREMENT,
  IsSet boolean DEFAULT 0,
  DevName text,
  DevID text,
  DevNo text,
  MacAddr text,
  IPAddr text,
  Port integer,
  SubnetMask text,
  Gateway text,
  ServerIP text,
  ServerPort integer,
  SysID text
);
CREATE INDEX AutoSetNet_MacAddr ON AutoSetNet (MacAddr);
CREATE INDEX AutoSetNet_DevID ON AutoSetNet (DevID);

-- One row per printed label. dTime is local time as text in the form a bound QDateTime takes
-- (2024-01-02T10:11:12.345), so range comparisons work on the text; CURRENT_TIMESTAMP would be
-- UTC with a blank and break them.
CREATE TABLE PrintReport (
  DevID integer CHECK (DevID BETWEEN 0 AND 4294967295),
  MacAddr text,
  dTime datetime NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime')),
  RePrint boolean DEFAULT 0
);
CREATE INDEX PrintReport_dTime ON PrintReport (dTime);

-- One row per configuration frame sent: when, from which station, how, to which device, what the
-- device reported before, what was sent and how it ended (State, the list's state text, updated
-- when the reply, the time-out or the verification comes). dTime is bound by the tool as local
-- time, in the same text form as PrintReport's.
CREATE TABLE ConfigLog (
  ID integer PRIMARY KEY AUTOINCREMENT,
  dTime datetime NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime')),
  Station text,
  Mode text,
  Transport text,
  Card text,
  SysID text,
  MacAddr text,
  DevID integer CHECK (DevID BETWEEN 0 AND 4294967295),
  OldDevName text,
  OldIPAddr text,
  OldSubnetMask text,
  OldGateway text,
  OldServerIP text,
  OldPort integer,
  OldServerPort integer,
  NewDevName text,
  NewIPAddr text,
  NewSubnetMask text,
  NewGateway text,
  NewServerIP text,
  NewPort integer,
  NewServerPort integer,
  State text
);
CREATE INDEX ConfigLog_dTime ON ConfigLog (dTime);
CREATE INDEX ConfigLog_MacAddr ON ConfigLog (MacAddr);
