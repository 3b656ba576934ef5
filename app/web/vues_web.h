#pragma once

namespace zolt::web {
// To call before the first page is made: run as root, the web engine cannot use its sandbox.
void preparerMoteur();
}
