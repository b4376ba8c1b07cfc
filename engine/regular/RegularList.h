#pragma once
#include <QString>

class QObject;

namespace quill {

class PrintSurface;
struct Session;

namespace RegularListText {
inline const QString Abandoned = QStringLiteral("Operation abandoned");
inline const QString NothingToPrint = QStringLiteral("Nothing to print");
inline const QString Title = QStringLiteral("List of regular donations");
} // namespace RegularListText

// The Print button of the processing window: the print dialog, then every plan, one line each,
// in order of next payment, whatever frequencies the window shows. Cancelling the dialog, or
// a failure part-way, says "Operation abandoned"; a job that fails is given up whole.
void PrintPlanList(Session &s, QObject *window);

// The Preview button beside it: the same list in the print preview, from where it can be
// printed. No plan: "Nothing to print", and no preview opens. Failures as for Print.
void PreviewPlanList(Session &s, QObject *window);

// The pages on a surface already chosen, ended by EndDoc. False, with nothing drawn, when
// there is no plan. A failure gives up the document and is thrown on.
bool PrintPlanListPages(Session &s, PrintSurface &p);

// The title block of the first page and the column headings of every page.
void PrintListTitle(Session &s, PrintSurface &p);
void PrintPageHeader(PrintSurface &p);

} // namespace quill
