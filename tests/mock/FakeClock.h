#pragma once

#include "workflow/WriterMode.h"

#include <QDateTime>

// A clock that says what the test set.
class FakeClock : public IClock
{
public:
    FakeClock() = default;
    explicit FakeClock(const QDateTime &t) : T(t) {}
    QDateTime Now() const override { return T; }
    QDateTime T;
};
