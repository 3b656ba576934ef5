#pragma once

namespace zolt {
// The gate that file writers ask before saving; on this platform it grants at once.
inline bool ensureStoragePermission() { return true; }
}
