#pragma once

#include <QSqlRecord>
#include <QString>

struct BatchRowValues;

// The places of the batch columns in the records of one read. Found by name (case-insensitive,
// as PostgreSQL folds names) in the first record and kept for the records after it that have as
// many columns with the first and the last of these at the same places: looking nine names up
// in every row of a large table cost more than the rest of a batch plan.
class BatchColumns
{
public:
    // False with the name of the first column the record lacks.
    bool Read(const QSqlRecord &record, BatchRowValues *row, QString *missingColumn);

private:
    static constexpr int kCount = 9;

    bool Find(const QSqlRecord &record, QString *missingColumn);

    int FFields = -1; // columns of the record the places were found in; -1: none yet
    int FIndex[kCount] = {};
    QString FNames[kCount]; // as that record spells them
};
