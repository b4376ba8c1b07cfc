// Runs the fuzz checks (fuzz_values.cpp) on a fixed, seeded stream of inputs made from typical
// typed text, so the checks run in every test run with the normal compiler and a check that no
// longer holds, or no longer builds, fails at once. The same seed gives the same inputs.
// Usage: quill_fuzz_seeded [executions]
#include <QElapsedTimer>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

std::string g_current; // the input being checked, shown when a check fails

void ShowFailingInput(int)
{
    std::fprintf(stderr, "A fuzz check failed on the input (hex):");
    for (unsigned char c : g_current)
        std::fprintf(stderr, " %02x", c);
    std::fprintf(stderr, "\n");
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

const std::vector<std::string> kSeeds = {
    "1,234.50",
    "-0.005",
    "£12.3456",
    "  £1,000,000.00 ",
    "999,999,999,999.9999",
    "0.01",
    "-£5",
    "31-Jan-2005",
    "29/02/2004",
    "1/4/05",
    "5 April 2006",
    "31 Sept 2004",
    "06/04/2000",
    "2199-12-31",
    "The \"Old\" Mill",
    "Smith|John|1 High St, Leeds|LS1 1AA",
    "Zoë|Siân|Łukasz|\"Paddy\"",
    "a\r\nb|c",
};

// Pieces that make inputs interesting to the readers: digits, signs, separators, month names.
const std::vector<std::string> kPieces = {
    "0",
    "1",
    "9",
    "99",
    ",",
    ".",
    "-",
    "+",
    "£",
    " ",
    "/",
    "-",
    ":",
    "\"",
    "|",
    "\r\n",
    "\t",
    "e",
    "Jan",
    "Feb",
    "Sept",
    "December",
    "2004",
    "1999",
    "0000",
    "12",
    "31",
    "ü",
    "\xF0\x9F\x98\x80",
    "\xFF",
};

std::string Mutate(std::mt19937_64 &rng, std::string s)
{
    // Mostly a few changes; one input in eight is grown long.
    const int steps = rng() % 8 ? 1 + int(rng() % 6) : 20 + int(rng() % 60);
    for (int i = 0; i < steps; ++i) {
        const size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
        switch (rng() % 5) {
        case 0: // insert a piece
            s.insert(at, kPieces[rng() % kPieces.size()]);
            break;
        case 1: // insert a random byte
            s.insert(at, 1, char(rng() % 256));
            break;
        case 2: // delete a run
            if (!s.empty() && at < s.size())
                s.erase(at, 1 + rng() % 4);
            break;
        case 3: // repeat a run: long inputs, far past 64 bytes
            if (!s.empty() && at < s.size())
                s.insert(at, s.substr(at, 1 + rng() % 16));
            break;
        default: // join another seed
            s += kSeeds[rng() % kSeeds.size()];
            break;
        }
    }
    if (s.size() > 4096)
        s.resize(4096);
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    const long executions = argc > 1 ? std::atol(argv[1]) : 200000;
    std::signal(SIGABRT, ShowFailingInput);
    std::mt19937_64 rng(20041231);
    QElapsedTimer timer;
    timer.start();
    size_t longest = 0, over64 = 0;
    for (const std::string &seed : kSeeds) {
        g_current = seed;
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(seed.data()), seed.size());
    }
    for (long n = 0; n < executions; ++n) {
        g_current = Mutate(rng, kSeeds[rng() % kSeeds.size()]);
        longest = std::max(longest, g_current.size());
        over64 += g_current.size() > 64 ? 1 : 0;
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(g_current.data()), g_current.size());
    }
    std::printf("%ld fuzz executions (%zu inputs longer than 64 bytes, longest %zu) in %lld ms: every check held\n",
                executions + long(kSeeds.size()), over64, longest, timer.elapsed());
    return 0;
}
