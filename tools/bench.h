#pragma once
// The benchmark program's sections. Each bench_*.cpp registers one or more with
// QUILL_BENCH_SECTION; bench.cpp builds the large sample database once and runs them.
//
// A figure never flatters: the program's work and a plain baseline of the same work run in
// turn (so a burst of load from elsewhere falls on both), at least five times each, and the
// median is reported with the fastest and slowest run; the ratio is of the medians.
#include "engine/core/Prompter.h"
#include "engine/core/Seams.h"
#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <vector>

class QApplication;

namespace quill::bench {

// A prompter that answers OK to everything and remembers nothing (the warnings of a big export).
struct Quiet : Prompter {
    Answer ask(const QString &, Buttons, Icon, const QString &) override { return Answer::Ok; }
};

// A file chooser that always gives the same path to save to.
struct FixedFile : FileChooser {
    QString path;
    std::optional<QString> chooseSaveFile(const SaveFileRequest &) override { return path; }
};

struct Context {
    QString workDir;      // a scratch folder for copies
    QString largeDb;      // the large sample database (do not change it; copy it first)
    QString templatePath; // empty.mdb
    int donors = 0;
    int donations = 0;
    int runs = 5;          // runs of each measured side (--runs, never fewer than 5)
    bool oneByOne = false; // --one-by-one: also time inserts committed one at a time
};

struct Section {
    const char *name;
    std::function<void(Context &)> run;
};

std::vector<Section> &Sections();

struct Registrar {
    Registrar(const char *name, std::function<void(Context &)> fn) { Sections().push_back({name, std::move(fn)}); }
};

// A writable copy of the large database in the scratch folder, under the given name (a section
// that changes the file works on its own copy).
QString CopyOfLarge(const Context &c, const QString &name);

// A register made from the template: `donors` one-off donors, each giving once in the year ended
// 5 April 2026, every row a claim row that passes the schedule's checks (the claim exports).
QString ClaimRegister(Context &c, int donors);

// Milliseconds of several runs.
struct Stats {
    double median = 0, min = 0, max = 0;
    int runs = 0;
};
Stats StatsOf(std::vector<double> ms);

struct Timed {
    Stats ours, base;
    Stats ratio; // ours over the baseline, round by round (each round runs both sides)
};
// The figures of rounds timed elsewhere: a[i] and b[i] are one round's two sides.
Timed FromRounds(const std::vector<double> &a, const std::vector<double> &b);
// Runs ours and base in turn, runs times each, each side first in every other round. prepare, when
// given, runs untimed before each run of either side (a fresh copy of a file, say).
Timed Alternate(int runs, const std::function<void()> &ours, const std::function<void()> &base,
                const std::function<void()> &prepare = {});

// What a figure should reach: at most maxMs milliseconds, at most maxRatio times the baseline
// (each compared with the median; 0 = no such bound). Empty when there is no goal.
struct Goal {
    double maxMs = 0;
    double maxRatio = 0;
    bool any() const { return maxMs > 0 || maxRatio > 0; }
};

// One line of the report: what, our median (min–max), the baseline's, the ratio, the goal and
// whether it is met. baseline names what the baseline did.
void Report(const QString &what, const Timed &t, const QString &baseline, const Goal &goal = {});
// A figure with no baseline of its own (a part of another, or a cost per row).
void Note(const QString &what, const Stats &s, const QString &unit = QStringLiteral("ms"));

// The best of `repeats` runs: only for what happens once by nature (a first start that repairs
// the file), reported as a Note; a figure beside a baseline goes through Alternate.
double BestOf(int repeats, const std::function<void()> &fn);

// A copy of the large database as quillbook.mdb in a folder of its own under the work folder;
// the folder's path.
QString CopyInFolder(const Context &c, const QString &name);

// The benchmark run as a child process, for the start from a process of its own: mode
// "program" starts Quillmere in dir, "plain" shows the same list with plain Qt and SQLite;
// either prints "shown" once its window has drawn the list.
int StartChild(QApplication &app, const QString &mode, const QString &dir);
// The child of the claim window's first opening: mode "program" opens the claim window of the
// database at path, "plain" does the same reads and shows them with plain Qt and SQLite; either
// prints the milliseconds from the command to the window drawn.
int ClaimChild(QApplication &app, const QString &mode, const QString &path);

} // namespace quill::bench

#define QUILL_BENCH_CONCAT2(a, b) a##b
#define QUILL_BENCH_CONCAT(a, b) QUILL_BENCH_CONCAT2(a, b)
#define QUILL_BENCH_SECTION(name, fn)                                                                                  \
    static quill::bench::Registrar QUILL_BENCH_CONCAT(quillBenchRegistrar, __LINE__)(name, fn)
