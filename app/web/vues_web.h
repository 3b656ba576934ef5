#pragma once

namespace zolt::web {
// To call before the application object exists: the web engine shares OpenGL contexts and,
// run as root, cannot use its sandbox.
void preparerAvantApplication();
// Registers the web page screen with the application library.
void enregistrer();
}
