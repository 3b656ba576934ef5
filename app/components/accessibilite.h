#pragma once

namespace zolt {

// Gives the screen readers' bridge answers that stay sound whatever a reader asks, and however
// fast. Called once, after the application object is made (the last factory installed is asked
// first, before Qt's own).
//
// Qt 6.4's interface for scroll areas answers "child number i" from a list it builds again at
// each call, without checking i: a reader that counted three children (the view and two scroll
// bars) and asks for the third after a scroll bar hid reads past the list's end, and the
// program dies inside the accessibility cache. Every QScrollArea, QAbstractScrollArea and
// class that Qt gives that interface gets ours instead: the same children, checked.
//
// Qt's bridge itself (the object that answers the bus) trusts what it is asked: a cell, an
// extent or a selection out of an item view's range is a null pointer it reads through; a text
// offset past the end or a range to INT_MAX spins its loops for minutes; a call with too few
// arguments reads past their list. Every call on the bus first meets a gate of ours that answers
// what is out of range (nothing, false, 0), brings offsets and ranges within the text, and
// hands the rest to Qt's bridge unchanged; it also answers "bounded ranges", which Qt's bridge
// never can (it replies with a type it never registered, and the reply is dropped).
//
// A combo box is read as its label, its role and its value: Qt names it by its current item
// (so a label set as its name is lost) and gives it no text, where a screen reader looks for the
// value. Ours keeps the name it was given and shows its current item as its text and value.
//
// A stack of pages is a plain container, as its user sees it: Orca says "layered pane", Qt's
// role for it, before every control it enters.
void installerAccessibilite();
}
