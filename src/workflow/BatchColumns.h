#pragma once

#include "workflow/BatchRows.h"

#include <QSqlRecord>
#include <QString>

class QSqlQuery;

// The places of the batch columns in the records of one read. Found by name (case-insensitive,
// as PostgreSQL folds names) in the first record and kept for the records after it that have as
// many columns with the first and the last of these at the same places: looking nine names up
// in every row of a large table cost more than the rest of a batch plan.
class BatchColumns
{
public:
    // False with the name of the first column the record lacks.
    bool Read(const QSqlRecord &record, BatchRowValues *row, QString *missingColumn);
    // The query's current row, read as its record would be read; the places are found in the
    // query's first row and kept (the rows of one query have the same columns).
    bool Read(const QSqlQuery &query, BatchRowValues *row, QString *missingColumn);

private:
    static constexpr int kCount = 9;

    bool Find(const QSqlRecord &record, QString *missingColumn);

    int FFields = -1; // columns of the record the places were found in; -1: none yet
    int FIndex[kCount] = {};
    QString FNames[kCount];  // as that record spells them
    bool FBool[kCount] = {}; // a boolean column: its value is read as a bool first
};

// The records' rows, stopping at the first record that lacks a column.
BatchRows BatchRowsOf(const QList<QSqlRecord> &records);
