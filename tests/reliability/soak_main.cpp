// A soak of the issuing loop: the loop's core with a headless host runs tick
// after tick against the simulated reader's endless feed of fresh SLE4442
// cards, while faults strike random answers, cards are pulled at random
// moments, the reader is unplugged now and then, the operator sometimes puts
// in a card the loop must refuse, and swaps a finished card for the next one
// at every other status answer that is lost (an unplugged reader also powers
// the card down). Every card is followed from going in to coming out; at the
// end each card the loop saw must be issued (the new PSC on the card,
// verified and logged) or reported by a message; none may be skipped, have
// its old PSC presented in two ticks, use more than one PSC
// attempt in one insertion, or lose an attempt after it was issued. Memory
// must stay flat. It prints its figures and also writes them to a file.
//
//   reliability_soak [--link usb|serial] [--cards N] [--seconds S] [--seed N]
//                    [--figures FILE]
//
// Bounded by cards or seconds, whichever comes first (20000 cards or 120 s
// by default); a longer run is a matter of the two options.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "allocation_count.h"
#include "card_ledger.h"
#include "counting_host.h"
#include "issuing_loop.h"
#include "program_state.h"
#include "shared_support.h"

using namespace pexan::reliability;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
    Link link = Link::Usb;
    uint64_t cards = 20000;
    double seconds = 120;
    uint32_t seed = 20240601;
    std::string figures;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return false;
        const std::string v = argv[++i];
        if (a == "--link" && (v == "usb" || v == "serial")) o.link = v == "usb" ? Link::Usb : Link::Serial;
        else if (a == "--cards") o.cards = std::strtoull(v.c_str(), nullptr, 10);
        else if (a == "--seconds") o.seconds = std::strtod(v.c_str(), nullptr);
        else if (a == "--seed") o.seed = static_cast<uint32_t>(std::strtoul(v.c_str(), nullptr, 10));
        else if (a == "--figures") o.figures = v;
        else return false;
    }
    return o.cards > 0 && o.seconds > 0;
}

long rss_kb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Per tick, with these chances: one fault on a random answer of the tick,
// the card pulled at a random request, or the reader unplugged at one; and,
// when a fresh card has just gone in, the operator swapping it for another
// before the loop looks. The simulator's own operator swaps a finished card
// at every other status answer that is lost.
constexpr double kFaultChance = 0.10;
constexpr double kPullChance = 0.03;
constexpr double kUnplugChance = 0.005;
// Unplugs, which may cost the serial side a time-out, may take this share.
constexpr double kUnplugShare = 0.15;
constexpr double kSwapChance = 0.06;
// Faults that cost a time-out may take this share of the run's time.
constexpr double kSlowShare = 0.25;
// The requests of a tick that issues a card.
constexpr uint32_t kTickRequests = 9;
// The old PSC's presentation, as the simulator records it.
constexpr const char* kOldPscRequest = "7A:25000003FFFFFF";
constexpr const char* kNewPscRequest = "7A:2500000312AB56";

const char* const kForeignCards[] = {
    "sle4442:psc=123456", "sle4442:psc=123456:attempts=1", "sle4442:locked", "24c02", "sle4428", "at45d041",
};

struct Slot {
    uint64_t number = 0;
    bool present = false;
};

Slot slot(SimReader& reader) {
    std::istringstream in(reader.sim().ok("status"));
    Slot s;
    for (std::string word; in >> word;) {
        if (word.rfind("handed_in=", 0) == 0) s.number = std::strtoull(word.c_str() + 10, nullptr, 10);
        if (word.rfind("card=", 0) == 0) s.present = word != "card=none";
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: reliability_soak [--link usb|serial] [--cards N] [--seconds S] [--seed N] [--figures FILE]\n");
        return 2;
    }
    if (o.figures.empty()) o.figures = std::string(PEXAN_SOAK_FIGURES_DIR) + "/soak-" + link_name(o.link) + ".txt";

    SimReader reader(o.link, {"--feed-endless", "sle4442", "--swap-during-faults"});
    CountingHost host("FFFFFF", "12ab56");  // as kOldPscRequest and kNewPscRequest
    cardtool::ProgramState state;
    cardtool::IssuingLoop loop(state, host, host, host, host, host);
    loop.start(700);
    CardLedger ledger({0x12, 0xAB, 0x56});
    // The faults that cost this side a time-out, and the others; pulls and
    // unplugs are drawn on their own.
    std::vector<std::string> fast, slow;
    for (const FaultCase& f : fault_cases()) {
        if (std::string(f.name) == "card_pulled" || std::string(f.name) == "unplugged") continue;
        (f.on(o.link).wait_ms > 0 ? slow : fast).push_back(f.name);
    }
    std::mt19937 rng(o.seed);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };

    std::map<uint64_t, std::string> descriptions;  // insertions that were not the feed's fresh card
    std::map<std::string, uint64_t> struck;        // faults that hit an answer, by kind
    uint64_t faults_struck = 0, pulls = 0, swaps = 0, unplugs = 0, ticks = 0, timer_problems = 0;
    uint64_t swaps_unseen = 0;  // a finished card swapped while the status answer was lost
    // Allocations the ticks (the loop and the library under it) kept: what
    // one allocates must be freed by its end, once whatever is made on first
    // use has been made in the first quarter.
    long kept_while_settling = 0, kept_by_ticks = 0;
    double slow_seconds = 0, unplug_seconds = 0;
    struct Sample {
        uint64_t cards;
        long rss_kb;
        long allocations;  // alive in the whole process
    };
    std::vector<Sample> memory;
    uint64_t next_sample = 100;
    bool fresh_in_slot = false;  // a card went in since the loop last looked

    const auto start = Clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    for (;;) {
        Slot before = slot(reader);
        if (before.present && fresh_in_slot && chance(rng) < kSwapChance) {
            const std::string foreign = kForeignCards[pick(std::size(kForeignCards))];
            reader.sim().ok("insert " + foreign);
            before = slot(reader);
            descriptions[before.number] = foreign;
            ++swaps;
        }
        if (before.present) {
            const auto d = descriptions.find(before.number);
            ledger.present(before.number, d == descriptions.end() ? "sle4442" : d->second);
            descriptions.erase(descriptions.begin(), descriptions.lower_bound(before.number));
        } else {
            ledger.gone();
        }
        if (ledger.totals().handed_in >= o.cards || elapsed() >= o.seconds) break;

        // At most one fault a tick: on one of the answers of a tick that
        // takes a card up, else on the status poll.
        std::string planned;
        const bool takes_up = before.present && state.CardDone == 0;
        const auto at = static_cast<uint32_t>(takes_up ? pick(kTickRequests) : 0);
        const double roll = chance(rng);
        if (roll < kPullChance) {
            planned = "card_pulled";
        } else if (roll < kPullChance + kUnplugChance) {
            if (unplug_seconds < kUnplugShare * elapsed()) planned = "unplugged";
        } else if (roll < kPullChance + kUnplugChance + kFaultChance) {
            const bool slow_allowed = slow_seconds < kSlowShare * elapsed();
            planned = slow_allowed && chance(rng) < 0.2 ? slow[pick(slow.size())] : fast[pick(fast.size())];
        }
        if (!planned.empty()) reader.sim().ok(fault_line(fault_named(planned), o.link, at));

        const uint64_t boxes = host.boxes, logs = host.log_lines;
        const auto tick_start = Clock::now();
        const long alive_before = live_allocations();
        const cardtool::TickOutcome outcome = loop.tick();
        const long kept = live_allocations() - alive_before;
        (ledger.totals().handed_in * 4 < o.cards ? kept_while_settling : kept_by_ticks) += kept;
        ++ticks;
        const auto requests = reader.requests();
        reader.sim().ok("clearfaults");
        if (!host.enabled() || host.boxes_with_timer_on) ++timer_problems;

        const FaultCase* fault = planned.empty() ? nullptr : &fault_named(planned);
        if (fault && requests.size() > at) {
            ++faults_struck;
            ++struck[planned];
            if (planned == "card_pulled") ++pulls;
            const SideEffect& side = fault->on(o.link);
            // As the operator would: plug the reader back in; and let a late
            // answer pass before the next tick, as the timer's interval does.
            if (side.recovery == Recovery::Reopen) {
                if (planned == "unplugged") ++unplugs;
                if (reader.reopen() != 0) {
                    std::fprintf(stderr, "soak: the reader could not be opened again\n");
                    return 1;
                }
            }
            const double took = std::chrono::duration<double>(Clock::now() - tick_start).count();
            if (planned == "unplugged") unplug_seconds += took;
            else if (side.wait_ms > 0) slow_seconds += took;
            if (side.recovery == Recovery::WaitForLateAnswer)
                std::this_thread::sleep_until(tick_start + std::chrono::milliseconds(side.late_ms + 200));
        }

        CardLedger::Tick facts;
        facts.outcome = outcome;
        facts.worked_on = requests.size() > 1;
        // The old PSC: the new one may be presented again to tell an issued
        // card that lost its power, which costs it nothing.
        const auto old_psc = std::find(requests.begin(), requests.end(), kOldPscRequest);
        const auto new_psc = std::find(requests.begin(), requests.end(), kNewPscRequest);
        facts.presented = old_psc != requests.end();
        facts.probed = new_psc < old_psc;
        // Any box, or a log line other than the empty slot's and the success's.
        facts.reported = host.boxes > boxes ||
                         (host.log_lines > logs && host.last_log() != "请插入卡片" && host.last_log() != "修改密码成功");
        facts.logged_success = host.log_lines > logs && host.last_log() == "修改密码成功";
        const Slot after = slot(reader);
        fresh_in_slot = after.present && after.number != before.number;
        if (outcome == cardtool::TickOutcome::NoCard && state.LastStatus != 0 && before.present && fresh_in_slot) ++swaps_unseen;
        // Only an SLE4442's image is looked at.
        if (after.present && after.number == before.number && !descriptions.count(before.number)) facts.image = reader.card_image();
        if (const auto d = descriptions.find(before.number); after.present && after.number == before.number &&
                                                             d != descriptions.end() && d->second.rfind("sle4442", 0) == 0)
            facts.image = reader.card_image();
        if (before.present) ledger.tick(facts);

        if (ledger.totals().handed_in >= next_sample) {
            memory.push_back({ledger.totals().handed_in, rss_kb(), live_allocations()});
            next_sample += 100;
        }
    }
    ledger.gone();
    const double seconds = elapsed();

    const CardTotals& t = ledger.totals();
    std::ostringstream out;
    out << "soak of the issuing loop over " << link_name(o.link) << " (seed " << o.seed << "): " << t.handed_in
        << " cards handed in, " << ticks << " ticks in " << static_cast<long>(seconds) << " s\n";
    out << "  seen by the loop " << t.seen << ": issued and verified " << t.issued << ", reported by a message "
        << t.reported << " (" << t.left_unclear
        << " of them only by a log line that it could not be read or told apart from the card before), lost "
        << t.lost << ", skipped " << t.skipped
        << "; never seen (taken out or swapped before the loop looked) " << t.never_seen << "\n";
    out << "  faults struck " << faults_struck << " (";
    for (auto it = struck.begin(); it != struck.end(); ++it) out << (it == struck.begin() ? "" : ", ") << it->first << " " << it->second;
    out << "); cards pulled mid-tick " << pulls << ", reader unplugged " << unplugs << ", cards swapped by the operator "
        << swaps << " before the loop looked and " << swaps_unseen << " while a status answer was lost\n";
    out << "  outcomes:";
    for (const auto& [name, count] : t.outcomes) out << " " << name << " " << count;
    out << "\n  PSC attempts: one used in " << t.one_attempt_used << " insertions, more than one in "
        << t.attempts_overused << " (and two, one left, in " << t.two_attempts_to_tell_apart
        << " of a card holding neither PSC that read like the card issued before it: the new PSC told it apart,"
           " then the old one was refused), used on cards already issued " << t.attempts_on_issued
        << "; old PSC presented again after it was refused " << t.handled_again
        << "; success logged without the new PSC " << t.false_success << "; boxes shown with the timer on or loop stopped "
        << timer_problems << "\n";
    out << "  memory by cards handed in (VmRSS kB / allocations alive):";
    const std::size_t step = std::max<std::size_t>(1, memory.size() / 8);
    for (std::size_t i = 0; i < memory.size(); i += step) {
        const std::size_t at = i + step >= memory.size() ? memory.size() - 1 : i;  // the last one closes the row
        out << " " << memory[at].cards << ":" << memory[at].rss_kb << "/" << memory[at].allocations;
    }
    out << "\n";

    // The whole process also keeps the test harness's record of the
    // simulator's events (one allocation a card), so its figures are shown,
    // not judged.
    out << "  allocations kept by ticks: " << kept_while_settling << " in the first quarter, " << kept_by_ticks
        << " after it";
    bool memory_flat = true;
    memory_flat = kept_by_ticks <= 0;
    out << "\n";
    for (const auto& p : ledger.problems()) out << "  problem: " << p << "\n";
    for (const auto& n : ledger.notes()) out << "  note: " << n << "\n";

    std::fputs(out.str().c_str(), stdout);
    std::ofstream(o.figures) << out.str();
    const bool ok = t.lost == 0 && t.skipped == 0 && t.attempts_on_issued == 0 && t.false_success == 0 &&
                    t.attempts_overused == 0 && t.handled_again == 0 && timer_problems == 0 && memory_flat &&
                    t.issued > 0;
    return ok ? 0 : 1;
}
