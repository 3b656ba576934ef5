#pragma once

namespace zolt {
// Tests: the printing layer as a fresh process has it, with the network side limited to the
// loopback (no interface listed) and the system print dialog in place.
void reinitialiserImpression();
}
