#pragma once
#include "components/navigateur.h"
#include <memory>

namespace zolt {
// The main window as a screen under test sees it: a navigator shown at 1366x800 over an empty
// first screen, so that the screen can be pushed, popped and replaced.
std::unique_ptr<Navigateur> navigateurAffiche();
// Deletes the dialogs a test left open, so the next test starts with none.
void supprimerDialoguesOuverts();
}
