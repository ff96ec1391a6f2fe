// The buttons and the timer of the issuing loop.
#include "handlers.h"
#include "integer_text.h"
#include "platform_error.h"

namespace cardtool {

void Handlers::Button8Click() {
    // Every card of the run gets the new PSC: it is asked for once more.
    if (!new_psc_confirmed()) return;
    state_.CardDone = 0;
    // A bad interval ends the click here, with the timer untouched.
    const int32_t interval = parse_integer(window_.interval_text());
    if (interval < 0) throw PlatformError("'" + window_.interval_text() + "' is not a valid timer interval");
    loop_.start(interval);
}

void Handlers::Button12Click() { loop_.stop(); }

TickOutcome Handlers::Timer1Timer() { return loop_.tick(); }

}  // namespace cardtool
