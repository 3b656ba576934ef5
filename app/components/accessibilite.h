#pragma once

namespace zolt {

// Gives the screen readers' bridge interfaces that stay sound while a reader walks the tree
// without pause. Called once, after the application object is made (the last factory installed
// is asked first, before Qt's own).
//
// Qt 6.4's interface for scroll areas answers "child number i" from a list it builds again at
// each call, without checking i: a reader that counted three children (the view and two scroll
// bars) and asks for the third after a scroll bar hid reads past the list's end, and the
// program dies inside the accessibility cache. Every QScrollArea, QAbstractScrollArea and
// class that Qt gives that interface gets ours instead: the same children, checked.
void installerAccessibilite();
}
