#pragma once
// The benchmark program's sections. Each bench_*.cpp registers one or more with
// QUILL_BENCH_SECTION; bench.cpp builds the large sample database once and runs them.
#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <vector>

namespace quill::bench {

struct Context {
    QString workDir;      // a scratch folder for copies
    QString largeDb;      // the large sample database (do not change it; copy it first)
    QString templatePath; // empty.mdb
    int donors = 0;
    int donations = 0;
};

struct Section {
    const char *name;
    std::function<void(Context &)> run;
};

std::vector<Section> &Sections();

struct Registrar {
    Registrar(const char *name, std::function<void(Context &)> fn) { Sections().push_back({name, std::move(fn)}); }
};

// Runs fn `repeats` times and returns the best time in milliseconds.
double BestOf(int repeats, const std::function<void()> &fn);
// One line of the report: what, our figure, the plain-SQLite baseline, and their ratio.
void Report(const QString &what, double oursMs, double baselineMs);

} // namespace quill::bench

#define QUILL_BENCH_CONCAT2(a, b) a##b
#define QUILL_BENCH_CONCAT(a, b) QUILL_BENCH_CONCAT2(a, b)
#define QUILL_BENCH_SECTION(name, fn) \
    static quill::bench::Registrar QUILL_BENCH_CONCAT(quillBenchRegistrar, __LINE__)(name, fn)
