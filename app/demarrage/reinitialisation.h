#pragma once

namespace zolt {
// Puts every process-wide service back to its first-use state (tests and the retry paths that
// point the program at new folders).
void reinitialiserServices();
}
