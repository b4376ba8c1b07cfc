#pragma once
#include <QDate>
#include <QString>

namespace quill {

struct Session;

// Every donation of the donor outside start..end (end without value: 31 December 2199) is
// reported, one message each (OK, exclamation, the title). True when there was none.
bool DeclarationCoversDonations(Session &s, qint32 donor, const QDate &start, const QDate &end, const QString &title);

struct RecalculateResult {
    int written = 0;      // donations whose tax changed
    bool stopped = false; // the user answered No about a claimed donation
};

// Re-prices the tax of the donor's donations for the declaration given: covered ones get
// the tax at their own year's rate; uncovered ones lose their tax, except a claimed one,
// which keeps it after a question (Yes/No); No stops and leaves the rest as they were.
// What is written before a No stays written.
RecalculateResult RecalculateDonorTax(Session &s, qint32 donor, bool oneOff, bool declaration, const QDate &from,
                                      const QDate &to);

} // namespace quill
